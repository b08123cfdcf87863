/*
 * Tests the host's window layer inside one application: a fake interface factory gives each window
 * a label as content and records, in m_made, each label and address it receives, so tests can
 * check which contents were built and with what. The slots run in declaration order and share
 * state: mainWindow opens main, viewerWindow opens pdf-view, and later tests reuse, refuse,
 * navigate, hide and close those windows, until lastWindowClosed empties the table. Requests go
 * through host functions or Channel requests and are awaited while the event loop runs.
 */
#include "host/Channel.h"
#include "host/Config.h"
#include "host/Services.h"
#include "host/gui/Application.h"
#include "host/gui/Windows.h"

#include "../Await.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// One call of the interface factory: the window label, the address asked for, and a guarded
// pointer that turns null once that content is destroyed.
struct Made {
    QString label;
    QUrl address;
    QPointer<QWidget> root;
};

host::WindowSettings viewer(const QString& url = u"/pdfview?url=blob:http://lumbra.localhost/1"_s) {
    host::WindowSettings settings;
    settings.label = u"pdf-view"_s;
    settings.title = u"Bon de commande PDF"_s;
    settings.url = url;
    return settings;
}

} // namespace

class TestWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void failedStartOpensNoWindow();
    void mainWindow();
    void interfaceAssetsLoaded();
    void viewerWindow();
    void nativeSaveDialog_data();
    void nativeSaveDialog();
    void labelInUseIsRefused();
    void refusedLabel();
    void navigateMakesAFreshRoot();
    void manageCommands_data();
    void manageCommands();
    void sizesBeyondTheDesktop();
    void lastWindowClosed();

private:
    // Looks the window up by label in the shared table; null when there is none.
    host::HostWindow* window(const QString& label) { return host::WindowTable::instance().find(label); }

    QTemporaryDir m_dir;
    // Each content root the factory made, in order; tests compare against last() or size().
    QList<Made> m_made;
};

void TestWindows::initTestCase() {
    QVERIFY(m_dir.isValid());
    // Installed before any window exists, so every window's content is a label showing its label
    // and address.
    host::setInterfaceFactory([this](const QString& label, const QUrl& address) {
        auto* root = new QLabel(label + u' ' + address.toString());
        m_made.append({label, address, root});
        return root;
    });
}

void TestWindows::failedStartOpensNoWindow() {
    // A plain file sits where the data folder's parent should be, so the folder cannot be created.
    QFile blocker(m_dir.filePath(u"not-a-folder"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    qputenv("XDG_DATA_HOME", blocker.fileName().toLocal8Bit());
    const auto started = host::startApplication(host::buildConfig());
    QVERIFY(!started);
    QCOMPARE(started.error().diagnostic,
             u"unable to create the application data folder %1/com.velqo.lumbra"_s.arg(blocker.fileName()));
    // A failed start must leave no window labels and no top-level widgets.
    QVERIFY(host::WindowTable::instance().labels().isEmpty());
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

void TestWindows::mainWindow() {
    // Points the data root at a fresh path under the temporary folder.
    qputenv("XDG_DATA_HOME", m_dir.filePath(u"data"_s).toLocal8Bit());
    const auto started = host::startApplication(host::buildConfig());
    QVERIFY2(started, qPrintable(started ? QString() : started.error().diagnostic));
    QVERIFY(QFileInfo(m_dir.filePath(u"data/com.velqo.lumbra"_s)).isDir());

    host::HostWindow* main = window(u"main"_s);
    QVERIFY(main);
    QCOMPARE(host::WindowTable::instance().labels(), QStringList{u"main"_s});
    QVERIFY(main->isVisible());
    QCOMPARE(main->windowTitle(), u"VELQO Lumbra"_s);
    // Opened maximized, while its normal geometry stays 800×600.
    QVERIFY(main->windowState() & Qt::WindowMaximized);
    QCOMPARE(main->normalGeometry().size(), QSize(800, 600));
    QCOMPARE(main->address(), QUrl(u"http://lumbra.localhost/"_s));

    // A single factory call so far, since the failed start made none.
    QCOMPARE(m_made.size(), 1);
    QCOMPARE(m_made[0].label, u"main"_s);
    QCOMPARE(m_made[0].address, QUrl(u"http://lumbra.localhost/"_s));
    QCOMPARE(main->root(), m_made[0].root.data());

    // The icon's corner is white while its centre or a point nearby is not, so something is drawn.
    const QImage icon = main->windowIcon().pixmap(32, 32).toImage();
    QCOMPARE(icon.size(), QSize(32, 32));
    QCOMPARE(icon.pixelColor(0, 0), QColor(Qt::white));
    QVERIFY(icon.pixelColor(16, 16) != QColor(Qt::white) || icon.pixelColor(4, 14) != QColor(Qt::white));
}

void TestWindows::interfaceAssetsLoaded() {
    QFile sheet(QStringLiteral(LUMBRA_SOURCE_DIR "/assets/lumbra.qss"));
    QVERIFY(sheet.open(QIODevice::ReadOnly));
    // The application's style sheet must equal the source file's UTF-8 text exactly.
    QCOMPARE(qApp->styleSheet(), QString::fromUtf8(sheet.readAll()));
    QVERIFY(QFontDatabase::families().contains(u"Roboto"_s));
    const QStringList styles = QFontDatabase::styles(u"Roboto"_s);
    // Each of the four Roboto styles must be registered; the styles found are printed on failure.
    for (const QString& style : {u"Regular"_s, u"Medium"_s, u"Bold"_s, u"Italic"_s})
        QVERIFY2(styles.contains(style), qPrintable(styles.join(u", "_s)));
}

void TestWindows::viewerWindow() {
    // await runs the event loop for up to 5 s while the window opens.
    const host::Reply reply = await(host::openWindow(viewer()));
    QVERIFY2(reply, qPrintable(reply ? QString() : reply.error()));
    host::HostWindow* pdf = window(u"pdf-view"_s);
    QVERIFY(pdf);
    QVERIFY(pdf->isVisible());
    QCOMPARE(pdf->windowTitle(), u"Bon de commande PDF"_s);
    // Unlike main, the viewer is not maximized and has 800×600 as its size.
    QVERIFY(!(pdf->windowState() & Qt::WindowMaximized));
    QCOMPARE(pdf->size(), QSize(800, 600));
    QCOMPARE(pdf->address(), QUrl(u"http://lumbra.localhost/pdfview?url=blob:http://lumbra.localhost/1"_s));
    QCOMPARE(m_made.last().label, u"pdf-view"_s);
    QCOMPARE(pdf->windowIcon().pixmap(32, 32).toImage().pixelColor(0, 0), QColor(Qt::white));
}

void TestWindows::nativeSaveDialog_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("chosen"); // else null, as on cancel
    QTest::newRow("saved") << u"accept"_s << true;
    QTest::newRow("cancelled") << u"reject"_s << false;
    // The dialog is destroyed outright, without accept or reject.
    QTest::newRow("gone with its window") << u"delete"_s << false;
}

// The application's own dialog (not a stand-in): every way it ends answers the request.
void TestWindows::nativeSaveDialog() {
    QFETCH(QString, action);
    QFETCH(bool, chosen);
    const QString path = m_dir.filePath(u"bon-de-commande.csv"_s);
    // Returns a future that is resolved when the dialog ends.
    QFuture<host::Reply> future = host::saveFileDialog(path, u"CSV"_s, {u"csv"_s});
    QPointer<QFileDialog> dialog;
    // Scans all widgets for a visible QFileDialog; the last one found is kept.
    QTRY_VERIFY([&] {
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(widget); d && d->isVisible())
                dialog = d;
        return !dialog.isNull();
    }());
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
    QCOMPARE(dialog->nameFilters(), QStringList{u"CSV (*.csv)"_s});
    if (action == u"accept"_s)
        static_cast<QDialog*>(dialog.data())->accept(); // QFileDialog::accept, as the Save button
    else if (action == u"reject"_s)
        dialog->reject();
    else
        delete dialog.data();
    // The future finishes in every case and is never cancelled; only accept yields the path, the
    // other rows a null JSON value.
    QTRY_VERIFY(future.isFinished());
    QVERIFY(!future.isCanceled());
    QCOMPARE(future.result(), host::Reply(chosen ? QJsonValue(path) : QJsonValue()));
    // In every row, the dialog must end up destroyed.
    QTRY_VERIFY(dialog.isNull());
}

void TestWindows::labelInUseIsRefused() {
    host::HostWindow* pdf = window(u"pdf-view"_s);
    QVERIFY(pdf);
    QWidget* root = pdf->root();
    // Counted so the refused request can be shown to have built no content.
    const qsizetype made = m_made.size();

    host::WindowSettings other = viewer(u"/pdfview?url=blob:http://lumbra.localhost/2"_s);
    other.title = u"Autre"_s;
    // A different title, size and address, none of which may reach the existing window.
    other.width = 300;
    const host::Reply reply = await(host::openWindow(other));
    QVERIFY(!reply);
    QCOMPARE(reply.error(), u"a window with the label `pdf-view` already exists"_s);

    QCOMPARE(window(u"pdf-view"_s), pdf);
    QCOMPARE(pdf->root(), root);
    QCOMPARE(pdf->windowTitle(), u"Bon de commande PDF"_s);
    QCOMPARE(pdf->size(), QSize(800, 600));
    QCOMPARE(pdf->address(), QUrl(u"http://lumbra.localhost/pdfview?url=blob:http://lumbra.localhost/1"_s));
    QCOMPARE(m_made.size(), made);
}

void TestWindows::refusedLabel() {
    // A label with a space and an exclamation mark is refused, and no window is made for it.
    const host::Reply reply = await(host::Channel::instance().request(
        u"Window"_s, u"createWebview"_s, QJsonObject{{u"label"_s, u"pdf view!"_s}}));
    QVERIFY(!reply);
    QVERIFY2(reply.error().startsWith(u"invalid window label `pdf view!`"_s), qPrintable(reply.error()));
    QVERIFY(!window(u"pdf view!"_s));
}

void TestWindows::navigateMakesAFreshRoot() {
    host::HostWindow* pdf = window(u"pdf-view"_s);
    QVERIFY(pdf);
    // QPointer turns null once the old root is destroyed.
    QPointer<QWidget> oldRoot = pdf->root();
    const host::Reply reply =
        await(host::navigateWindow(u"pdf-view"_s, u"/pdfview?url=blob:http://lumbra.localhost/3"_s));
    QVERIFY2(reply, qPrintable(reply ? QString() : reply.error()));
    QCOMPARE(window(u"pdf-view"_s), pdf);
    QCOMPARE(pdf->address(), QUrl(u"http://lumbra.localhost/pdfview?url=blob:http://lumbra.localhost/3"_s));
    QCOMPARE(m_made.last().label, u"pdf-view"_s);
    QCOMPARE(m_made.last().address, pdf->address());
    QCOMPARE(pdf->root(), m_made.last().root.data());
    QVERIFY(pdf->root() != oldRoot);
    QTRY_VERIFY(oldRoot.isNull()); // the old interface is gone
    QCOMPARE(pdf->windowTitle(), u"Bon de commande PDF"_s);
}

// Rows run in order against the same pdf-view window: hide leaves it hidden, show and setFocus
// leave it shown, and the failing rows must leave it shown.
void TestWindows::manageCommands_data() {
    QTest::addColumn<QJsonObject>("args");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("visibleAfter");
    QTest::newRow("hide") << QJsonObject{{u"label"_s, u"pdf-view"_s}, {u"cmd"_s, u"hide"_s}} << QString()
                          << false;
    QTest::newRow("show") << QJsonObject{{u"label"_s, u"pdf-view"_s}, {u"cmd"_s, u"show"_s}} << QString()
                          << true;
    QTest::newRow("focus") << QJsonObject{{u"label"_s, u"pdf-view"_s}, {u"cmd"_s, u"setFocus"_s}} << QString()
                           << true;
    QTest::newRow("unknown label") << QJsonObject{{u"label"_s, u"nowhere"_s}, {u"cmd"_s, u"show"_s}}
                                   << u"no window with the label `nowhere`"_s << true;
    QTest::newRow("unknown command") << QJsonObject{{u"label"_s, u"pdf-view"_s}, {u"cmd"_s, u"fly"_s}}
                                     << u"unknown window command `fly`"_s << true;
    QTest::newRow("navigate without address")
        << QJsonObject{{u"label"_s, u"pdf-view"_s}, {u"cmd"_s, u"navigate"_s}}
        << u"missing or invalid argument `url`: expected a text"_s << true;
}

void TestWindows::manageCommands() {
    QFETCH(QJsonObject, args);
    QFETCH(QString, error);
    QFETCH(bool, visibleAfter);
    const host::Reply reply = await(host::Channel::instance().request(u"Window"_s, u"manage"_s, args));
    if (error.isEmpty())
        QVERIFY2(reply, qPrintable(reply ? QString() : reply.error()));
    else
        QCOMPARE(reply.error(), error);
    // Visibility is checked after every row, whether the request succeeded or failed.
    QCOMPARE(window(u"pdf-view"_s)->isVisible(), visibleAfter);
}

// Sizes are kept within the desktop, as the system does with any window: an absurd size asked
// for must not become a window (and a backing store) of that size.
void TestWindows::sizesBeyondTheDesktop() {
    // virtualSize spans every screen of the desktop.
    const QSize desktop = QGuiApplication::primaryScreen()->virtualSize();
    // Absurd values for every dimension, far beyond any desktop and even beyond int.
    const host::Reply reply = await(host::Channel::instance().request(u"Window"_s, u"createWebview"_s,
                                                                      QJsonObject{{u"label"_s, u"big"_s},
                                                                                  {u"width"_s, 1e12},
                                                                                  {u"height"_s, 3e9},
                                                                                  {u"minWidth"_s, 1e15},
                                                                                  {u"maxHeight"_s, 1e300},
                                                                                  {u"x"_s, -1e300},
                                                                                  {u"y"_s, 1e20}}));
    QVERIFY2(reply, qPrintable(reply ? QString() : reply.error()));
    host::HostWindow* big = window(u"big"_s);
    QVERIFY(big);
    // Width and height are clamped to the desktop, and the minimum width with them; the huge
    // maximum height ends as QWIDGETSIZE_MAX, Qt's no-limit value.
    QCOMPARE(big->size(), desktop);
    QCOMPARE(big->minimumWidth(), desktop.width());
    QCOMPARE(big->maximumHeight(), QWIDGETSIZE_MAX);
    QVERIFY(big->close());

    const host::Reply negative = await(host::Channel::instance().request(
        u"Window"_s, u"createWebview"_s, QJsonObject{{u"label"_s, u"small"_s}, {u"width"_s, -5e12}}));
    // A negative width is no error: the window takes its content's width instead.
    QVERIFY(negative);
    QVERIFY(window(u"small"_s));
    QCOMPARE(window(u"small"_s)->width(), window(u"small"_s)->minimumSizeHint().width()); // its content's
    // With no height given, the window is 600 high.
    QCOMPARE(window(u"small"_s)->height(), 600);
    QVERIFY(window(u"small"_s)->close());
}

void TestWindows::lastWindowClosed() {
    // Both spies are attached before any window closes in this test.
    QSignalSpy last(&host::WindowTable::instance(), &host::WindowTable::lastWindowClosed);
    QSignalSpy closed(&host::WindowTable::instance(), &host::WindowTable::windowClosed);

    // Closing main emits windowClosed with its label, but not lastWindowClosed while pdf-view
    // remains.
    QVERIFY(window(u"main"_s)->close());
    QCOMPARE(closed.size(), 1);
    QCOMPARE(closed[0][0].toString(), u"main"_s);
    QCOMPARE(last.size(), 0); // the viewer keeps the process going
    QCOMPARE(host::WindowTable::instance().labels(), QStringList{u"pdf-view"_s});

    // Closing the viewer through the manage command empties the table and emits lastWindowClosed
    // once.
    QVERIFY(await(host::Channel::instance().request(u"Window"_s, u"manage"_s,
                                                    {{u"label"_s, u"pdf-view"_s}, {u"cmd"_s, u"close"_s}})));
    QCOMPARE(last.size(), 1);
    QVERIFY(host::WindowTable::instance().labels().isEmpty());

    // The label is free again at once.
    QVERIFY(await(host::openWindow(viewer())));
    QVERIFY(window(u"pdf-view"_s));
    // Closed again so that no window remains open after this test.
    window(u"pdf-view"_s)->close();
}

// QTEST_MAIN builds a full QApplication, which the widgets and dialogs need.
QTEST_MAIN(TestWindows)
#include "tst_windows.moc"
