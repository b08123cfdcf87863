// A failure that escapes (an exception that nothing catches) ends the process with status 101
// and its report on the standard error stream.

#include "host/StartFailure.h"

#include <QProcess>
#include <QTest>

#include <stdexcept>
#include <thread>

using namespace Qt::StringLiterals;

// Each row of reported() runs this same test binary again as a child that runs failInChild() only.
// The parent then checks how the child ended and what it wrote to standard error.
class TestEscapedFailure : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reported_data();
    void reported();
    // Run by reported() in a child process: fails the way its environment says.
    void failInChild();
};

// `how` reaches the child through an environment variable, and `report` is a prefix that the
// child's standard error must start with. The rows compare the thread name shown for the main
// thread with the one shown for an unnamed std::thread. They also cover the text used when the
// thrown value is not a std::exception.
void TestEscapedFailure::reported_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("report");
    QTest::newRow("main thread") << u"main"_s
                                 << u"thread 'main' failed with an uncaught exception:\n"
                                    u"running the application failed: disk full\n"
                                    u"note: for a backtrace, run it under gdb"_s;
    QTest::newRow("worker thread") << u"worker"_s
                                   << u"thread '<unnamed>' failed with an uncaught exception:\n"
                                      u"running the application failed: disk full\n"_s;
    QTest::newRow("not a standard exception")
        << u"other"_s
        << u"thread 'main' failed with an uncaught exception:\n"
           u"running the application failed: an exception that nothing caught\n"_s;
}

void TestEscapedFailure::reported() {
    QFETCH(QString, how);
    QFETCH(QString, report);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"LUMBRA_TEST_FAIL"_s, how);
    child.setProcessEnvironment(env);
    // Passing the slot name as the only argument makes QtTest run failInChild() and nothing else
    // in the child.
    child.start(QCoreApplication::applicationFilePath(), {u"failInChild"_s});
    QVERIFY(child.waitForFinished(10000));
    // NormalExit rules out a death by signal, so 101 has to come from an ordinary exit of the
    // child.
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 101);
    const QString written = QString::fromLocal8Bit(child.readAllStandardError());
    QVERIFY2(written.startsWith(report), qPrintable(written));
}

void TestEscapedFailure::failInChild() {
    const QByteArray how = qgetenv("LUMBRA_TEST_FAIL");
    // In the ordinary test run the variable is unset, so the slot is skipped and never throws.
    if (how.isEmpty())
        QSKIP("runs in the child process of reported()");
    // It is installed before any throw, because whatever handles the escaping exception must
    // already be in place.
    host::reportEscapedFailures();
    if (how == "worker")
        std::thread([] { throw std::runtime_error("disk full"); }).join();
    try {
        if (how == "main")
            throw std::runtime_error("disk full");
        // `how` is "other" here, so a plain int gives that row a thrown value that is not a
        // std::exception.
        throw 42;
    } catch (...) {
        // Calling it inside the catch block keeps the thrown value as the current exception while
        // std::terminate runs.
        std::terminate(); // what the runtime does when nothing catches it
    }
}

QTEST_GUILESS_MAIN(TestEscapedFailure)
#include "tst_escapedfailure.moc"
