// The real lumbra program: on a virtual X display (Xvfb), and without any display.

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/XClient.h"

using namespace Qt::StringLiterals;

using testsupport::XClient;

// Starts one virtual X display for the whole class and runs the real program binary against it, or
// without any display, in an environment reduced by environment(). The XClient looks up the
// program's windows and their properties from outside.
class TestProgram : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void mainWindowOpensAndClosing_ItEndsTheProcess();
    void withoutDisplay_data();
    void withoutDisplay();
    void qtOptionsAreNotRead();
    void dataFolderThatCannotBeMade();

private:
    // The display and XDG variables are removed so the program can reach neither the user's
    // session nor their real data and settings. HOME and the runtime folder point to the temporary
    // folder, the platform is forced to xcb, and DISPLAY is set only when withDisplay is true.
    QProcessEnvironment environment(bool withDisplay) const;
    void startProgram(QProcess& program, const QProcessEnvironment& env, const QStringList& arguments = {});

    // All tests share this folder as HOME. Files made in it, such as the blocker, stay until the
    // class ends.
    QTemporaryDir m_home;
    QProcess m_xvfb;
    QByteArray m_display;
};

void TestProgram::initTestCase() {
    QVERIFY(m_home.isValid());
    // An empty result means the virtual display did not start, and its standard error becomes the
    // failure message.
    m_display = testsupport::startVirtualDisplay(m_xvfb);
    QVERIFY2(!m_display.isEmpty(), m_xvfb.readAllStandardError().constData());
}

void TestProgram::cleanupTestCase() {
    testsupport::stopProcess(m_xvfb);
}

QProcessEnvironment TestProgram::environment(bool withDisplay) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"XDG_DATA_HOME"_s, u"XDG_CONFIG_HOME"_s,
                                u"XAUTHORITY"_s, u"QT_QPA_PLATFORMTHEME"_s})
        env.remove(name);
    env.insert(u"HOME"_s, m_home.path());
    env.insert(u"XDG_RUNTIME_DIR"_s, m_home.path());
    env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    if (withDisplay)
        env.insert(u"DISPLAY"_s, QString::fromLatin1(m_display));
    return env;
}

void TestProgram::startProgram(QProcess& program, const QProcessEnvironment& env,
                               const QStringList& arguments) {
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(LUMBRA_BINARY), arguments);
    QVERIFY(program.waitForStarted(5000));
}

void TestProgram::mainWindowOpensAndClosing_ItEndsTheProcess() {
    QProcess program;
    startProgram(program, environment(true));
    XClient x(m_display);
    QVERIFY(x.ok());

    std::vector<xcb_window_t> windows;
    // Finding the window is retried for up to 10 seconds while the program starts. The assignment
    // inside the condition keeps the last list found for the checks below.
    QTRY_VERIFY_WITH_TIMEOUT(!(windows = x.windowsTitled(u"VELQO Lumbra"_s)).empty(), 10000);
    QCOMPARE(windows.size(), 1u);
    const xcb_window_t main = windows.front();

    // Asked for maximized; with no window manager to grant it, it keeps its restored size.
    const std::vector<uint32_t> state = x.property(main, x.atom("_NET_WM_STATE"), XCB_ATOM_ATOM);
    // Both maximized hints must be set in _NET_WM_STATE even though nothing acts on them, and the
    // window keeps its 800 by 600 size.
    QVERIFY(std::find(state.begin(), state.end(), x.atom("_NET_WM_STATE_MAXIMIZED_VERT")) != state.end());
    QVERIFY(std::find(state.begin(), state.end(), x.atom("_NET_WM_STATE_MAXIMIZED_HORZ")) != state.end());
    QCOMPARE(x.size(main), QSize(800, 600));
    // The window icon: 32 by 32, opaque.
    const std::vector<uint32_t> icon = x.property(main, x.atom("_NET_WM_ICON"), XCB_ATOM_CARDINAL);
    // _NET_WM_ICON holds a width, a height and then width times height ARGB pixels. So at least 2
    // + 1024 values are needed, and icon[2] is the top-left pixel.
    QVERIFY(icon.size() >= 2 + 32 * 32);
    QCOMPARE(icon[0], 32u);
    QCOMPARE(icon[1], 32u);
    QCOMPARE(icon[2], 0xFFFFFFFFu); // a white corner

    QCOMPARE(program.state(), QProcess::Running);
    // Closing through X must end the process with status 0 and leave no window with that title.
    x.close(main);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY(x.windowsTitled(u"VELQO Lumbra"_s).empty());
}

void TestProgram::withoutDisplay_data() {
    QTest::addColumn<QString>("platform");
    QTest::newRow("xcb without DISPLAY") << u"xcb"_s;
    QTest::newRow("no platform given") << QString();
}

// Both rows fail the same way: status 101, nothing on standard output, and a report on standard
// error that names the source location.
void TestProgram::withoutDisplay() {
    QFETCH(QString, platform);
    QProcessEnvironment env = environment(false);
    // Removing QT_QPA_PLATFORM leaves the platform to Qt's default choice, with no display
    // available either.
    if (platform.isEmpty())
        env.remove(u"QT_QPA_PLATFORM"_s);
    QProcess program;
    startProgram(program, env);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 101);
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
    const QString report = QString::fromLocal8Bit(program.readAllStandardError());
    QVERIFY2(report.contains(u"thread 'main' failed at host/gui/Application.cpp:"_s), qPrintable(report));
    QVERIFY2(report.contains(u"\nrunning the application failed: This application failed to start"_s),
             qPrintable(report));
    QVERIFY2(report.contains(u"\nnote: for a backtrace, run it under gdb"_s), qPrintable(report));
}

// Qt's own options on the command line are not taken: "-platform offscreen" would start the
// program without a display.
void TestProgram::qtOptionsAreNotRead() {
    QProcess program;
    // There is no DISPLAY here. If "-platform offscreen" were obeyed, the program would start and
    // not exit with 101, so this failure shows the options were ignored.
    startProgram(program, environment(false),
                 {u"-platform"_s, u"offscreen"_s, u"-reverse"_s, u"-style"_s, u"windows"_s});
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 101);
    const QString report = QString::fromLocal8Bit(program.readAllStandardError());
    QVERIFY2(report.contains(u"\nrunning the application failed: This application failed to start"_s),
             qPrintable(report));
}

void TestProgram::dataFolderThatCannotBeMade() {
    // An ordinary file where the data folder's parent should be, so the folder beneath it cannot
    // be created.
    QFile blocker(m_home.filePath(u"blocker"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A display is given, so the failure can only come from the folder, and the check at the end
    // shows that no window was opened first.
    QProcessEnvironment env = environment(true);
    env.insert(u"XDG_DATA_HOME"_s, blocker.fileName());
    QProcess program;
    startProgram(program, env);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 101);
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
    const QString report = QString::fromLocal8Bit(program.readAllStandardError());
    QVERIFY2(
        report.contains(u"running the application failed: unable to create the application data folder "_s +
                        blocker.fileName() + u"/com.velqo.lumbra\n"_s),
        qPrintable(report));
    XClient x(m_display);
    QVERIFY(x.windowsTitled(u"VELQO Lumbra"_s).empty());
}

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
