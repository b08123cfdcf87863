/*
 * Exercises the shared command Channel, which routes a request named by module and command to a
 * handler and hands back a Reply future that holds either a JSON value or an error text.
 * initTestCase() registers the host services once on the singleton. Some tests add their own
 * "Test" commands with Direct dispatch, which answer inside request() itself. The save-dialog and
 * default-app hooks are replaced inside single tests and emptied by cleanup() after every row.
 * Other tests check which thread an answer reaches and when: through a continuation with a context
 * object, by polling on a thread with no event loop, after the context is deleted, and through a
 * plain callback.
 */
#include "host/Channel.h"
#include "host/Services.h"

#include "Await.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPromise>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

namespace {
// If the file can't be opened, this returns a marker instead of an empty array. That way a missing
// file can't pass as the expected empty contents, since QByteArray() and "" compare equal.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}
} // namespace

class TestHostServices : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void answersAndRefusals_data();
    void answersAndRefusals();
    void answersComeFromTheEventLoop_data();
    void answersComeFromTheEventLoop();
    void answersReachAThreadWithoutEventLoop();
    void aContextGoneWhileAWorkerAnswers();
    void answersReachTheCallbackOfAWorker_data();
    void answersReachTheCallbackOfAWorker();
    void writeFile_data();
    void writeFile();
    void writeFileErrors_data();
    void writeFileErrors();
    void saveDialogThroughTheStandIn();
    void saveDialogWithoutAnyDialog();
    void openWithDefaultApp_data();
    void openWithDefaultApp();
    void openerFailure();

private:
    // Holds the files written by writeFile, one per data tag, and gives writeFileErrors a real
    // folder to point into.
    QTemporaryDir m_dir;
};

void TestHostServices::initTestCase() {
    QVERIFY(m_dir.isValid());
    // Registration happens once for the whole run. Commands the tests register later go onto the
    // same singleton alongside the host services.
    host::registerHostServices(host::Channel::instance());
}

// These run after every row, so each test starts with no dialog provider and no opener, whatever
// ran before it. saveDialogWithoutAnyDialog and the first check of openerFailure rely on this.
void TestHostServices::cleanup() {
    host::setSaveDialogProvider({});
    host::setDefaultAppOpener({});
}

// `value` holds a JSON array because QJsonDocument::fromJson accepts only an object or an array at
// top level. The test then compares the reply with the array's first element.
void TestHostServices::answersAndRefusals_data() {
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("args");
    QTest::addColumn<QString>("error"); // empty: answered with `value`
    QTest::addColumn<QByteArray>("value");

    const QByteArray none = "{}";
    QTest::newRow("app name") << u"App"_s << u"name"_s << none << QString() << QByteArray(R"(["lumbra"])");
    QTest::newRow("app version") << u"App"_s << u"version"_s << none << QString()
                                 << QByteArray(R"(["0.1.0"])");
    QTest::newRow("app show") << u"App"_s << u"show"_s << none
                              << u"showing or hiding the application is not supported"_s << QByteArray();
    QTest::newRow("app hide") << u"App"_s << u"hide"_s << none
                              << u"showing or hiding the application is not supported"_s << QByteArray();
    QTest::newRow("notification") << u"Notification"_s << u"notify"_s << QByteArray(R"({"title": "x"})")
                                  << u"system notifications are not supported"_s << QByteArray();
    QTest::newRow("notification permission")
        << u"Notification"_s << u"requestPermission"_s << none << QString() << QByteArray(R"(["denied"])");
    QTest::newRow("shell execute") << u"Shell"_s << u"execute"_s << QByteArray(R"({"program": "sh"})")
                                   << u"program not allowed: no program is configured for the shell (`sh`)"_s
                                   << QByteArray();
    QTest::newRow("shell spawn") << u"Shell"_s << u"spawn"_s << QByteArray(R"({"program": "cmd"})")
                                 << u"program not allowed: no program is configured for the shell (`cmd`)"_s
                                 << QByteArray();
    // There is one row per module that has to be refused as a whole. The command name "any" shows
    // that the command does not matter for these modules.
    for (const char* module : {"Os", "Process", "Http", "Cli", "GlobalShortcut", "Clipboard", "Updater"})
        QTest::addRow("module %s", module)
            << QString::fromLatin1(module) << u"any"_s << none
            << u"The `%1` module is not enabled"_s.arg(QLatin1StringView(module)) << QByteArray();
    // The Fs module itself is registered, since writeFile is answered elsewhere, but this command
    // is refused and named as module.command.
    QTest::newRow("unknown command of a module")
        << u"Fs"_s << u"removeDir"_s << none << u"Fs.removeDir not allowed"_s << QByteArray();
    QTest::newRow("unsupported folder")
        << u"Path"_s << u"resolvePath"_s << QByteArray(R"({"directory": "Temp"})")
        << u"unsupported directory: Temp"_s << QByteArray();
}

void TestHostServices::answersAndRefusals() {
    QFETCH(QString, module);
    QFETCH(QString, command);
    QFETCH(QByteArray, args);
    QFETCH(QString, error);
    QFETCH(QByteArray, value);

    QFuture<host::Reply> future =
        host::Channel::instance().request(module, command, QJsonDocument::fromJson(args).object());
    const host::Reply reply = await(future);
    // For an error row only the refusal and its exact text are checked. A Reply converts to false
    // when it carries an error.
    if (!error.isEmpty()) {
        QVERIFY(!reply);
        QCOMPARE(reply.error(), error);
        return;
    }
    // reply.error() is read only when the reply is false, so the message shows the error text on
    // failure and nothing on success.
    QVERIFY2(reply, qPrintable(reply ? QString() : reply.error()));
    QCOMPARE(*reply, QJsonDocument::fromJson(value).array().first());
}

// Each row gets its answer a different way: from a worker thread, from inside request() through
// Direct dispatch, on the GUI thread through the save-dialog provider, or as a refusal.
void TestHostServices::answersComeFromTheEventLoop_data() {
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("command");
    QTest::newRow("off the GUI thread") << u"App"_s << u"version"_s;
    QTest::newRow("on the requesting thread, at once") << u"Test"_s << u"direct"_s;
    QTest::newRow("on the GUI thread") << u"Dialog"_s << u"saveDialog"_s;
    QTest::newRow("refused") << u"Clipboard"_s << u"readText"_s;
}

// A window's continuation never runs inside its own call, however fast the answer is.
void TestHostServices::answersComeFromTheEventLoop() {
    QFETCH(QString, module);
    QFETCH(QString, command);
    host::Channel::instance().registerCommand(u"Test"_s, u"direct"_s, host::Dispatch::Direct,
                                              [](const QJsonObject&, const host::Responder& r) { r.ok(1); });
    // The provider answers at once with no path, so the dialog row is settled on the GUI thread
    // without any waiting.
    host::setSaveDialogProvider([](const host::SaveDialogRequest&, host::SaveDialogDone done) { done({}); });

    QFuture<host::Reply> future = host::Channel::instance().request(module, command, {});
    // This gives the answer time to be ready before then() is attached, which is the case where
    // running the continuation straight away would be most tempting.
    QThread::msleep(100); // time enough for a worker to answer
    QObject window;
    bool inCall = true, ran = false, ranInCall = false;
    // inCall is true only during this then() call. If the continuation ran inside it, ranInCall
    // would be set and the check below fails.
    future.then(&window, [&](const host::Reply&) {
        ran = true;
        ranInCall = inCall;
    });
    inCall = false;
    // QTRY_VERIFY turns the event loop until `ran` is set, so a continuation delivered through the
    // loop can run here.
    QTRY_VERIFY(ran);
    QVERIFY(!ranInCall);
}

void TestHostServices::answersReachAThreadWithoutEventLoop() {
    std::optional<host::Reply> answer, refusal;
    // The thread never starts an event loop, so polling isFinished() is its only way to see an
    // answer. The answer has to be completed by some other thread.
    QThread* thread = QThread::create([&] {
        const auto ask = [](const QString& module, const QString& command) -> std::optional<host::Reply> {
            QFuture<host::Reply> future = host::Channel::instance().request(module, command, {});
            QDeadlineTimer deadline(5000);
            while (!future.isFinished() && !deadline.hasExpired())
                QThread::msleep(5);
            // After 5 seconds without an answer this gives nullopt, and the check after the join
            // then fails for that request.
            return future.isFinished() ? std::optional(future.result()) : std::nullopt;
        };
        answer = ask(u"App"_s, u"name"_s);
        refusal = ask(u"Clipboard"_s, u"readText"_s);
    });
    thread->start();
    QVERIFY(thread->wait(20000));
    // A thread made by QThread::create is not deleted for us. It is deleted here, once wait() has
    // seen it end.
    delete thread;
    QVERIFY(answer && refusal);
    QCOMPARE(answer->value(), QJsonValue(u"lumbra"_s));
    QCOMPARE(refusal->error(), u"The `Clipboard` module is not enabled"_s);
}

// A worker finishing an operation at the moment the window that waits for it goes away: the
// answer is dropped, and nothing touches the window once it is gone.
void TestHostServices::aContextGoneWhileAWorkerAnswers() {
    // The many rounds, with a yield on odd ones only, shift the timing so that the worker
    // finishing sometimes falls before, during and after the deletion of the context.
    constexpr int rounds = 4000;
    std::atomic_int delivered = 0;
    for (int i = 0; i < rounds; ++i) {
        auto* context = new QObject;
        auto promise = std::make_shared<QPromise<int>>();
        promise->start();
        std::atomic_bool go = false;
        // The busy wait holds the worker until whenReady is attached, so the result arrives as
        // close as possible to the delete below.
        std::thread worker([&go, promise] {
            while (!go.load())
                ;
            promise->addResult(1);
            promise->finish();
        });
        // The callback only counts. Any call at all means an answer reached a context that was
        // deleted.
        host::whenReady(promise->future(), context, [&delivered](int) { ++delivered; });
        go = true;
        if (i % 2)
            std::this_thread::yield();
        delete context;
        // The join ends each round, because the worker reads `go`, a local of this round's loop
        // body.
        worker.join();
    }
    // This delivers anything still queued from the rounds, which has to stay at zero calls.
    QCoreApplication::processEvents();
    QCOMPARE(delivered.load(), 0);

    // A context that stays gets its answer, on its own thread.
    QObject context;
    QThread* answeredOn = nullptr;
    // The promise is shared so that the worker's copy keeps it alive while the worker uses it.
    auto promise = std::make_shared<QPromise<int>>();
    promise->start();
    host::whenReady(promise->future(), &context,
                    [&answeredOn](int) { answeredOn = QThread::currentThread(); });
    std::thread([promise] {
        promise->addResult(1);
        promise->finish();
    }).join();
    // The callback runs only when this thread's event loop turns, and the test expects this thread
    // and not the worker's.
    QTRY_COMPARE(answeredOn, QThread::currentThread());
}

// "dropped unanswered" uses a handler that never calls its responder. The caller is still answered
// once, with the error "operation cancelled".
void TestHostServices::answersReachTheCallbackOfAWorker_data() {
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("error"); // empty: answered with "lumbra"
    QTest::newRow("off the requesting thread") << u"App"_s << u"name"_s << QString();
    QTest::newRow("on the requesting thread, at once") << u"Test"_s << u"name"_s << QString();
    QTest::newRow("refused") << u"Clipboard"_s << u"readText"_s << u"The `Clipboard` module is not enabled"_s;
    // Whatever waits on the answer goes on.
    QTest::newRow("dropped unanswered") << u"Test"_s << u"drop"_s << u"operation cancelled"_s;
}

// A worker chaining requests gets each answer once, on the thread that gives it.
void TestHostServices::answersReachTheCallbackOfAWorker() {
    QFETCH(QString, module);
    QFETCH(QString, command);
    QFETCH(QString, error);
    host::Channel& channel = host::Channel::instance();
    channel.registerCommand(u"Test"_s, u"name"_s, host::Dispatch::Direct,
                            [](const QJsonObject&, const host::Responder& r) { r.ok(u"lumbra"_s); });
    channel.registerCommand(u"Test"_s, u"drop"_s, host::Dispatch::Direct,
                            [](const QJsonObject&, const host::Responder&) {});

    // The counter and the reply are shared pointers copied into the callback, because the callback
    // may run after the worker thread has ended.
    auto calls = std::make_shared<std::atomic_int>(0);
    auto reply = std::make_shared<std::optional<host::Reply>>();
    std::thread worker([&, calls, reply] {
        channel.request(module, command, {}, [calls, reply](host::Reply r) {
            // fetch_add returns the count before the increment, so only the first call stores its
            // reply. A second call would only raise the count, and the final check catches that.
            if (calls->fetch_add(1) == 0)
                *reply = std::move(r);
        });
    });
    worker.join();
    QTRY_COMPARE(calls->load(), 1);
    QVERIFY(*reply);
    if (error.isEmpty())
        QCOMPARE((*reply)->value(), QJsonValue(u"lumbra"_s));
    else
        QCOMPARE((*reply)->error(), error);
    // Once only: another request's answer has come in the meantime.
    QCOMPARE(await(channel.request(u"App"_s, u"name"_s, {})).value(), QJsonValue(u"lumbra"_s));
    QCOMPARE(calls->load(), 1);
}

void TestHostServices::writeFile_data() {
    // A null `before` means no file yet. An empty but non-null value, as in "empty contents", is a
    // different case.
    QTest::addColumn<QByteArray>("before"); // null: no file yet
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("new file") << QByteArray() << QByteArray("Code Kit;Designation Kit\nK1;Kit");
    // The old file is 5000 bytes. If it were not emptied first, the result would be "short"
    // followed by 4995 leftover 'x' bytes instead of exactly 5 bytes.
    QTest::newRow("longer file is emptied first") << QByteArray(5000, 'x') << QByteArray("short");
    QTest::newRow("empty contents") << QByteArray("old text") << QByteArray("");
    // The explicit length 9 keeps the embedded NUL and everything after it. Without it the literal
    // would stop at "\0".
    QTest::newRow("bytes kept exactly") << QByteArray() << QByteArray("a\r\nb\0c\xC3\xA9\xFF", 9);
}

void TestHostServices::writeFile() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, contents);
    // The file is named after the data tag with spaces turned into dashes, so every row writes its
    // own file.
    const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
    if (!before.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(before);
    }
    const host::Reply reply = await(host::writeTextFile(path, contents));
    QVERIFY2(reply, qPrintable(reply ? QString() : reply.error()));
    // A successful write answers with a JSON null value and not with an error.
    QVERIFY(reply->isNull());
    QCOMPARE(readAll(path), contents);
}

// "%1" stands for the temporary folder path and is filled in by writeFileErrors(). The first three
// rows give a valid base64 `contents`, so each row fails for one reason only.
void TestHostServices::writeFileErrors_data() {
    QTest::addColumn<QByteArray>("args");
    QTest::addColumn<QString>("error");
    QTest::newRow("missing folder") << QByteArray(
                                           R"({"path": "%1/no/such/folder/f.csv", "contents": "eA=="})")
                                    << u"failed to write %1/no/such/folder/f.csv: "_s;
    QTest::newRow("not base64") << QByteArray(R"({"path": "%1/f.csv", "contents": "***"})")
                                << u"invalid argument `contents`: expected base64 text"_s;
    QTest::newRow("no path") << QByteArray(R"({"contents": "eA=="})")
                             << u"missing or invalid argument `path`: expected a text"_s;
    QTest::newRow("no contents") << QByteArray(R"({"path": "%1/f.csv"})")
                                 << u"missing or invalid argument `contents`: expected a text"_s;
}

void TestHostServices::writeFileErrors() {
    QFETCH(QByteArray, args);
    QFETCH(QString, error);
    // QByteArray::replace changes `args` in place and returns it. Rows without "%1" pass through
    // unchanged.
    const QByteArray filled = args.replace("%1", m_dir.path().toUtf8());
    const host::Reply reply = await(
        host::Channel::instance().request(u"Fs"_s, u"writeFile"_s, QJsonDocument::fromJson(filled).object()));
    QVERIFY(!reply);
    // arg() is called only when the text holds a placeholder, because QString::arg on a text
    // without one prints a warning.
    const QString expected = error.contains(u"%1"_s) ? error.arg(m_dir.path()) : error;
    QVERIFY2(reply.error().startsWith(expected), qPrintable(reply.error()));
    // No failed write may leave f.csv behind, including the rows that fail on their arguments
    // while the path itself is valid.
    QVERIFY(!QFile::exists(m_dir.filePath(u"f.csv"_s)));
}

void TestHostServices::saveDialogThroughTheStandIn() {
    QList<host::SaveDialogRequest> requests;
    QThread* thread = nullptr;
    std::optional<QString> choice = u"/home/u/Documents/commande.csv"_s;
    // The provider records each request and the thread it runs on, then answers at once with
    // whatever `choice` holds at that moment.
    host::setSaveDialogProvider([&](const host::SaveDialogRequest& request, host::SaveDialogDone done) {
        requests.append(request);
        thread = QThread::currentThread();
        done(choice);
    });

    host::Reply reply =
        await(host::saveFileDialog(u"/home/u/Documents/bon-de-commande.csv"_s, u"CSV"_s, {u"csv"_s}));
    QCOMPARE(reply.value(), QJsonValue(u"/home/u/Documents/commande.csv"_s));
    QCOMPARE(thread, qApp->thread()); // dialogs belong to the GUI thread
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].defaultPath, u"/home/u/Documents/bon-de-commande.csv"_s);
    QCOMPARE(requests[0].filters.size(), 1);
    QCOMPARE(requests[0].filters[0].name, u"CSV"_s);
    QCOMPARE(requests[0].filters[0].extensions, QStringList{u"csv"_s});

    // A cancelled dialog is a successful reply whose value is null, not an error.
    choice.reset(); // the user cancels
    reply = await(host::saveFileDialog(u"/x/bon-de-commande.csv"_s, u"CSV"_s, {u"csv"_s}));
    QVERIFY(reply);
    QVERIFY(reply->isNull());
}

void TestHostServices::saveDialogWithoutAnyDialog() {
    // cleanup() emptied the provider, so no dialog exists here and the request is refused.
    const host::Reply reply = await(host::saveFileDialog(u"/x/a.csv"_s, u"CSV"_s, {u"csv"_s}));
    QCOMPARE(reply.error(), u"no save dialog is available"_s);
}

void TestHostServices::openWithDefaultApp_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("address");
    // A local path becomes a file address with its spaces percent-encoded. A web address is passed
    // on unchanged, query included.
    QTest::newRow("file path") << u"/home/u/Documents/bon de commande.csv"_s
                               << u"file:///home/u/Documents/bon%20de%20commande.csv"_s;
    QTest::newRow("web address") << u"https://example.com/a?b=1"_s << u"https://example.com/a?b=1"_s;
}

void TestHostServices::openWithDefaultApp() {
    QFETCH(QString, path);
    QFETCH(QString, address);
    QList<QUrl> opened;
    host::setDefaultAppOpener([&](const QUrl& url) -> std::expected<void, QString> {
        opened.append(url);
        return {};
    });
    const host::Reply reply = await(host::openWithDefaultApp(path));
    QVERIFY(reply);
    QCOMPARE(opened.size(), 1);
    // FullyEncoded makes the spaces show as %20, so the address can be compared as text.
    QCOMPARE(opened[0].toString(QUrl::FullyEncoded), address);
}

void TestHostServices::openerFailure() {
    // No opener has been set at this point, because cleanup() cleared it after the previous test.
    QCOMPARE(await(host::openWithDefaultApp(u"/a.csv"_s)).error(),
             u"no default application opener is available"_s);
    host::setDefaultAppOpener([](const QUrl&) -> std::expected<void, QString> {
        return std::unexpected(u"no application for csv"_s);
    });
    // The opener's own error text becomes the reply's error word for word.
    QCOMPARE(await(host::openWithDefaultApp(u"/a.csv"_s)).error(), u"no application for csv"_s);
}

QTEST_GUILESS_MAIN(TestHostServices)
#include "tst_hostservices.moc"
