// The real lumbra program: on a virtual X display (Xvfb), and without any display.

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

// A client connection to the virtual display, enough to find and close the program's windows.
class XClient {
public:
    explicit XClient(const QByteArray& display) : m_conn(xcb_connect(display.constData(), nullptr)) {}
    ~XClient() { xcb_disconnect(m_conn); }
    bool ok() const { return xcb_connection_has_error(m_conn) == 0; }

    xcb_atom_t atom(const char* name) {
        Reply<xcb_intern_atom_reply_t> r(
            xcb_intern_atom_reply(m_conn, xcb_intern_atom(m_conn, 0, uint16_t(strlen(name)), name), nullptr),
            &std::free);
        return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    std::vector<uint32_t> property(xcb_window_t w, xcb_atom_t prop, xcb_atom_t type, uint32_t longs = 4096) {
        Reply<xcb_get_property_reply_t> r(
            xcb_get_property_reply(m_conn, xcb_get_property(m_conn, 0, w, prop, type, 0, longs), nullptr),
            &std::free);
        if (!r || r->format != 32)
            return {};
        const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r.get()));
        return std::vector<uint32_t>(v, v + xcb_get_property_value_length(r.get()) / 4);
    }

    QString title(xcb_window_t w) {
        Reply<xcb_get_property_reply_t> r(
            xcb_get_property_reply(
                m_conn, xcb_get_property(m_conn, 0, w, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 0, 256),
                nullptr),
            &std::free);
        if (!r)
            return {};
        return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(r.get())),
                                 xcb_get_property_value_length(r.get()));
    }

    // The mapped top-level windows with this title.
    std::vector<xcb_window_t> windowsTitled(const QString& wanted) {
        std::vector<xcb_window_t> found;
        xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
        Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, root), nullptr), &std::free);
        if (!tree)
            return found;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            Reply<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(m_conn, xcb_get_window_attributes(m_conn, children[i]),
                                                nullptr),
                &std::free);
            if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE && title(children[i]) == wanted)
                found.push_back(children[i]);
        }
        return found;
    }

    QSize size(xcb_window_t w) {
        Reply<xcb_get_geometry_reply_t> g(
            xcb_get_geometry_reply(m_conn, xcb_get_geometry(m_conn, w), nullptr), &std::free);
        return g ? QSize(g->width, g->height) : QSize();
    }

    // What the window manager sends when the user closes a window.
    void close(xcb_window_t w) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = w;
        event.type = atom("WM_PROTOCOLS");
        event.data.data32[0] = atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_conn, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        xcb_flush(m_conn);
    }

private:
    xcb_connection_t* m_conn;
};

} // namespace

class TestProgram : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void mainWindowOpensAndClosing_ItEndsTheProcess();
    void withoutDisplay_data();
    void withoutDisplay();
    void dataFolderThatCannotBeMade();

private:
    QProcessEnvironment environment(bool withDisplay) const;
    void startProgram(QProcess& program, const QProcessEnvironment& env);

    QTemporaryDir m_home;
    QProcess m_xvfb;
    QByteArray m_display;
};

void TestProgram::initTestCase() {
    QVERIFY(m_home.isValid());
    // Xvfb picks a free display itself and writes its number to our pipe.
    m_xvfb.setProcessChannelMode(QProcess::SeparateChannels);
    m_xvfb.start(u"Xvfb"_s,
                 {u"-displayfd"_s, u"1"_s, u"-nolisten"_s, u"tcp"_s, u"-screen"_s, u"0"_s, u"1280x800x24"_s});
    QVERIFY2(m_xvfb.waitForStarted(5000), "Xvfb cannot be started (Debian package xvfb)");
    QTRY_VERIFY_WITH_TIMEOUT(m_xvfb.canReadLine() || m_xvfb.state() != QProcess::Running, 10000);
    const QByteArray number = m_xvfb.readLine().trimmed();
    QVERIFY2(!number.isEmpty(), m_xvfb.readAllStandardError().constData());
    m_display = ':' + number;
}

void TestProgram::cleanupTestCase() {
    m_xvfb.terminate();
    if (!m_xvfb.waitForFinished(5000))
        m_xvfb.kill();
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

void TestProgram::startProgram(QProcess& program, const QProcessEnvironment& env) {
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(LUMBRA_BINARY), {});
    QVERIFY(program.waitForStarted(5000));
}

void TestProgram::mainWindowOpensAndClosing_ItEndsTheProcess() {
    QProcess program;
    startProgram(program, environment(true));
    XClient x(m_display);
    QVERIFY(x.ok());

    std::vector<xcb_window_t> windows;
    QTRY_VERIFY_WITH_TIMEOUT(!(windows = x.windowsTitled(u"VELQO Lumbra"_s)).empty(), 10000);
    QCOMPARE(windows.size(), 1u);
    const xcb_window_t main = windows.front();

    // Asked for maximized; with no window manager to grant it, it keeps its restored size.
    const std::vector<uint32_t> state = x.property(main, x.atom("_NET_WM_STATE"), XCB_ATOM_ATOM);
    QVERIFY(std::find(state.begin(), state.end(), x.atom("_NET_WM_STATE_MAXIMIZED_VERT")) != state.end());
    QVERIFY(std::find(state.begin(), state.end(), x.atom("_NET_WM_STATE_MAXIMIZED_HORZ")) != state.end());
    QCOMPARE(x.size(main), QSize(800, 600));
    // The window icon: 32 by 32, opaque.
    const std::vector<uint32_t> icon = x.property(main, x.atom("_NET_WM_ICON"), XCB_ATOM_CARDINAL);
    QVERIFY(icon.size() >= 2 + 32 * 32);
    QCOMPARE(icon[0], 32u);
    QCOMPARE(icon[1], 32u);
    QCOMPARE(icon[2], 0xFFFFFFFFu); // a white corner

    QCOMPARE(program.state(), QProcess::Running);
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

void TestProgram::withoutDisplay() {
    QFETCH(QString, platform);
    QProcessEnvironment env = environment(false);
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

void TestProgram::dataFolderThatCannotBeMade() {
    QFile blocker(m_home.filePath(u"blocker"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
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
