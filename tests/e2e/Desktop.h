/*
 * Drives a real program as a user would: Desktop::start launches Xvfb, letting it pick a free
 * display and print its number, then a session bus printing its address, and keeps both processes
 * and an X connection until destruction. environment() builds the child program's variables from
 * those two answers, so it needs start() first; connectAccessibility() then asks the session bus
 * where the accessibility bus is, and application() finds the program among the registry's
 * children there. Each Accessible is only a bus, a service and a path; every question it answers
 * is a fresh blocking D-Bus call with a 5 second limit, with nothing cached. The X connection is
 * used directly for closing windows and for screenshots, and xdotool for the mouse and keyboard.
 */
#pragma once

// Test support for driving the real program as a user: a virtual X display (Xvfb) with a session
// bus and its accessibility bus, the program's widgets found through the accessibility tree that
// Qt publishes there, the mouse and keyboard moved with xdotool, and pictures of the screen.
//
//     e2e::Desktop desktop;                       // Xvfb, a session bus
//     QVERIFY2(desktop.start(), qPrintable(desktop.failure()));
//     program.setProcessEnvironment(desktop.environment(home));
//     e2e::Accessible app = desktop.application(u"lumbra"_s);
//     e2e::Accessible button = app.find(e2e::byRoleAndName(u"push button"_s, u"Mettre à jour"_s));
//     desktop.click(button.extents().center());

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>

namespace e2e {

// One object of a program's accessibility tree.
class Accessible {
public:
    // A null object: its service is empty, so isNull() holds, and its bus is an unconnected one
    // with an empty name.
    Accessible() = default;
    Accessible(QDBusConnection bus, QString service, QString path)
        : m_bus(std::move(bus)), m_service(std::move(service)), m_path(std::move(path)) {}

    bool isNull() const { return m_service.isEmpty(); }
    // Read through org.freedesktop.DBus.Properties; a failed call gives an empty name.
    QString name() const { return property(QStringLiteral("Name")).toString(); }
    // The role as text, such as "push button", which byRole and byRoleAndName compare against.
    QString role() const {
        return call(QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetRoleName")).toString();
    }
    // On screen, in root window coordinates; empty when not shown.
    QRect extents() const {
        // The reply is one structure of four integers; an error or an empty reply gives an empty
        // QRect, so isShown() treats an unanswered object as not shown.
        const QDBusMessage reply = message(QStringLiteral("org.a11y.atspi.Component"),
                                           QStringLiteral("GetExtents"), {QVariant::fromValue(uint(0))});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        const QDBusArgument argument = reply.arguments().first().value<QDBusArgument>();
        int x = 0, y = 0, w = 0, h = 0;
        argument.beginStructure();
        argument >> x >> y >> w >> h;
        argument.endStructure();
        return QRect(x, y, w, h);
    }
    bool isShown() const { return !extents().isEmpty(); }
    // The whole text of a text field or label.
    QString text() const {
        // A failed call gives an invalid QVariant, and so an empty string.
        return call(QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("GetText"), {0, -1}).toString();
    }
    // The state bits (AT-SPI's StateType numbers).
    bool hasState(int state) const {
        const QDBusMessage reply =
            message(QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetState"));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return false;
        const QDBusArgument argument = reply.arguments().first().value<QDBusArgument>();
        QList<uint> words;
        argument >> words;
        // The reply is a list of 32-bit words; state n is bit n % 32 of word n / 32, so
        // `sensitive` (24) is bit 24 of the first word; a shorter list or a failed call gives
        // false.
        return words.size() > state / 32 && (words[state / 32] >> (state % 32)) & 1;
    }
    // The state numbers these tests pass to hasState.
    static constexpr int checked = 4;
    static constexpr int focused = 12;
    static constexpr int sensitive = 24;

    // Each child is a (service, path) structure; children are reached over this object's bus, and
    // a failed call gives no children.
    QList<Accessible> children() const {
        QList<Accessible> out;
        const QDBusMessage reply =
            message(QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetChildren"));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return out;
        const QDBusArgument argument = reply.arguments().first().value<QDBusArgument>();
        argument.beginArray();
        while (!argument.atEnd()) {
            QString service;
            QDBusObjectPath path;
            argument.beginStructure();
            argument >> service >> path;
            argument.endStructure();
            out.append(Accessible(m_bus, service, path.path()));
        }
        argument.endArray();
        return out;
    }

    // The first object below this one, breadth first, for which `wanted` holds. Objects that are
    // not shown are passed over with all they hold, and so are the cells of tables and the items
    // of lists below this one: look for those from their table or list.
    Accessible find(const std::function<bool(const Accessible&)>& wanted) const {
        // Asks findAll to stop after one match; no match gives a null object.
        const QList<Accessible> found = findAll(wanted, 1);
        return found.isEmpty() ? Accessible() : found.first();
    }
    // With the default `most` of -1 the loop never stops on count, as found.size() is never -1;
    // with 1 it stops at the first match.
    QList<Accessible> findAll(const std::function<bool(const Accessible&)>& wanted,
                              qsizetype most = -1) const {
        QList<Accessible> found;
        std::deque<Accessible> queue{*this};
        while (!queue.empty() && found.size() != most) {
            const Accessible next = queue.front();
            queue.pop_front();
            // The starting object is never tested itself, and its own role does not stop the
            // search, so a search started from a table or list does reach its cells or items.
            const bool self = next.m_path == m_path && next.m_service == m_service;
            if (!self && wanted(next))
                found.append(next);
            // A table or list below the start can still match `wanted` before its contents are
            // passed over.
            if (!self && (next.role() == QStringLiteral("table") || next.role() == QStringLiteral("list")))
                continue;
            // Only shown children are queued, so an object with empty extents is skipped along
            // with everything under it.
            for (const Accessible& child : next.children())
                if (child.isShown())
                    queue.push_back(child);
        }
        return found;
    }

    // The tree below, one object a line, for a failure's report.
    QString dump(int depth = 0) const {
        // Two spaces of indent for each level below the start, e.g. `  push button "OK" (10,20
        // 80x30)`; hidden children are left out as in findAll.
        QString out =
            QString(depth * 2, u' ') + role() + QStringLiteral(" \"") + name() + QStringLiteral("\" ");
        const QRect r = extents();
        out += QStringLiteral("(%1,%2 %3x%4)\n").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        for (const Accessible& child : children())
            if (child.isShown())
                out += child.dump(depth + 1);
        return out;
    }

private:
    QDBusMessage message(const QString& interface, const QString& method,
                         const QVariantList& args = {}) const {
        QDBusMessage call = QDBusMessage::createMethodCall(m_service, m_path, interface, method);
        call.setArguments(args);
        // Blocks for up to 5 seconds; a failure comes back as an error message, which each caller
        // checks by its type.
        return m_bus.call(call, QDBus::Block, 5000);
    }
    QVariant call(const QString& interface, const QString& method, const QVariantList& args = {}) const {
        const QDBusMessage reply = message(interface, method, args);
        // The first argument of the reply, or an invalid QVariant when the call failed or returned
        // nothing.
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                   ? reply.arguments().first()
                   : QVariant();
    }
    QVariant property(const QString& name) const {
        const QVariant value = [&] {
            QDBusMessage call = QDBusMessage::createMethodCall(
                m_service, m_path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
            // Properties.Get takes the interface and the property name, and answers with the value
            // wrapped in a D-Bus variant.
            call.setArguments({QStringLiteral("org.a11y.atspi.Accessible"), name});
            const QDBusMessage reply = m_bus.call(call, QDBus::Block, 5000);
            return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                       ? reply.arguments().first()
                       : QVariant();
        }();
        // Unwraps that variant; an invalid value gives an invalid QVariant as well.
        return value.value<QDBusVariant>().variant();
    }

    QDBusConnection m_bus{QString()};
    QString m_service;
    QString m_path;
};

inline std::function<bool(const Accessible&)> byRoleAndName(const QString& role, const QString& name) {
    // Both the role and the name must match exactly, at the cost of two bus calls for each object
    // tested.
    return [role, name](const Accessible& a) { return a.role() == role && a.name() == name; };
}
inline std::function<bool(const Accessible&)> byRole(const QString& role) {
    return [role](const Accessible& a) { return a.role() == role; };
}

// The X display, the buses, and the user's hands.
class Desktop {
public:
    // Disconnects from X before stopping the processes, then stops the bus and Xvfb in that order,
    // giving each 5 seconds to end before killing it.
    ~Desktop() {
        if (m_x)
            xcb_disconnect(m_x);
        for (QProcess* p : {&m_bus, &m_xvfb}) {
            p->terminate();
            if (!p->waitForFinished(5000))
                p->kill();
        }
    }

    QString failure() const { return m_failure; }

    // Xvfb on a free display, and a session bus; false (see failure()) when Xvfb cannot start.
    bool start(const QSize& screen = QSize(1280, 800)) {
        m_screen = screen;
        // `-displayfd 1` has Xvfb choose a free display and write its number on standard output;
        // `-nolisten tcp` keeps it to local connections; the depth of 24 matches the RGB32 pixels
        // screenshot() reads.
        m_xvfb.start(QStringLiteral("Xvfb"),
                     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                      QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                      QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height())});
        if (!m_xvfb.waitForStarted(5000))
            return fail(QStringLiteral("Xvfb cannot be started (Debian package xvfb)"));
        // Waits up to 15 seconds for either the display number or Xvfb ending; if it ended without
        // a line, its error output becomes the failure.
        if (!QTest::qWaitFor([&] { return m_xvfb.canReadLine() || m_xvfb.state() != QProcess::Running; },
                             15000) ||
            !m_xvfb.canReadLine())
            return fail(QStringLiteral("Xvfb did not start: ") +
                        QString::fromLocal8Bit(m_xvfb.readAllStandardError()));
        // The line holds only the number, e.g. "1", giving the display ":1".
        m_display = QStringLiteral(":") + QString::fromLatin1(m_xvfb.readLine().trimmed());
        // xcb_connect returns a connection even on error, so the error is tested separately; m_x
        // is set either way, and the destructor disconnects it.
        m_x = xcb_connect(m_display.toLatin1().constData(), nullptr);
        if (xcb_connection_has_error(m_x))
            return fail(QStringLiteral("cannot connect to ") + m_display);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        // The bus gets the virtual display too, so programs it starts see the same screen.
        m_bus.setProcessEnvironment(env);
        // `--print-address=1` writes the bus address on standard output; its first line is kept
        // for environment() and connectAccessibility().
        m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                    QStringLiteral("--print-address=1")});
        if (!m_bus.waitForStarted(5000) ||
            !QTest::qWaitFor([&] { return m_bus.canReadLine() || m_bus.state() != QProcess::Running; },
                             15000) ||
            !m_bus.canReadLine())
            return fail(QStringLiteral("no session bus (Debian package dbus-daemon)"));
        m_busAddress = QString::fromLatin1(m_bus.readLine().trimmed());
        return true;
    }

    QString display() const { return m_display; }

    // The environment of a program on this desktop, with `home` as its home folder.
    QProcessEnvironment environment(const QString& home) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Removes the variables that could point the program at the caller's own display, bus,
        // settings or theme before the virtual ones are set.
        for (const char* name :
             {"DISPLAY", "WAYLAND_DISPLAY", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XAUTHORITY",
              "QT_QPA_PLATFORMTHEME", "XDG_CURRENT_DESKTOP", "DBUS_SESSION_BUS_ADDRESS"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("HOME"), home);
        // The runtime folder is the home folder as well, so sockets and runtime files stay in the
        // test's folder.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), m_display);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
        // Qt publishes its widgets on the accessibility bus, as for a screen reader.
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        return env;
    }

    // The accessibility bus, reached through the session bus.
    bool connectAccessibility() {
        // A named connection; asking again with the same name gives back the existing connection
        // rather than a second one.
        QDBusConnection session = QDBusConnection::connectToBus(m_busAddress, QStringLiteral("e2e-session"));
        if (!session.isConnected())
            return fail(QStringLiteral("cannot reach the session bus"));
        QDBusMessage call =
            QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                           QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
        // The session bus answers with the accessibility bus address; with no answer within 10
        // seconds, the error message is kept in failure().
        const QDBusMessage reply = session.call(call, QDBus::Block, 10000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return fail(QStringLiteral("no accessibility bus (Debian package at-spi2-core): ") +
                        reply.errorMessage());
        m_a11y = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(reply.arguments().first().toString(), QStringLiteral("e2e-a11y")));
        // True when connected; otherwise fail() records why and gives false.
        return m_a11y->isConnected() || fail(QStringLiteral("cannot reach the accessibility bus"));
    }

    // The running application of that name; null while it has not shown up.
    Accessible application(const QString& name) const {
        // Null until connectAccessibility() has succeeded.
        if (!m_a11y)
            return {};
        // The registry's root lists one child per application on the accessibility bus; the first
        // whose name matches is returned, so a caller waits by asking again.
        const Accessible registry(*m_a11y, QStringLiteral("org.a11y.atspi.Registry"),
                                  QStringLiteral("/org/a11y/atspi/accessible/root"));
        for (const Accessible& app : registry.children())
            if (app.name() == name)
                return app;
        return {};
    }

    // --- The user's hands ---
    bool xdotool(const QStringList& args) const {
        // Runs xdotool against the virtual display; true only when it ends within 20 seconds with
        // exit code 0.
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral("xdotool"), args);
        return tool.waitForFinished(20000) && tool.exitCode() == 0;
    }
    bool click(const QPoint& at) const {
        // `--sync` makes xdotool wait until the pointer has moved before pressing button 1.
        return xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                        QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
    }
    bool click(const Accessible& target) const {
        // A null target gives false without moving the mouse.
        return !target.isNull() && click(target.extents().center());
    }
    bool type(const QString& text) const {
        // Waits 40 ms between keys; `--` keeps text that starts with "-" from being read as an
        // option.
        return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"),
                        QStringLiteral("--"), text});
    }
    bool key(const QString& keys) const {
        return xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40"), keys});
    }

    // Asks the top-level windows with this title to close, as a window manager does when the
    // user closes them. Gives how many there were.
    int closeWindows(const QString& title) const {
        // Only the root window's direct children are looked at, and only those that are viewable
        // and whose title matches.
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_x)).data->root;
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(m_x, xcb_query_tree(m_x, root), nullptr), &std::free);
        if (!tree)
            return 0;
        int closed = 0;
        const xcb_window_t* windows = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
                xcb_get_window_attributes_reply(m_x, xcb_get_window_attributes(m_x, windows[i]), nullptr),
                &std::free);
            if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
                windowTitle(windows[i]) != title)
                continue;
            // A WM_PROTOCOLS client message asking for WM_DELETE_WINDOW, as a window manager
            // sends; with no event mask it goes to the client that created the window.
            xcb_client_message_event_t event{};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = windows[i];
            event.type = atom("WM_PROTOCOLS");
            event.data.data32[0] = atom("WM_DELETE_WINDOW");
            event.data.data32[1] = XCB_CURRENT_TIME;
            xcb_send_event(m_x, 0, windows[i], XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char*>(&event));
            ++closed;
        }
        // X requests are buffered, so the flush sends the close requests before returning.
        xcb_flush(m_x);
        return closed;
    }

    // A picture of the whole screen, saved under `folder`.
    bool screenshot(const QString& folder, const QString& name) const {
        // Reads the whole root window at the size given to start(), all planes, in Z pixmap
        // layout.
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_x)).data->root;
        std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
            xcb_get_image_reply(m_x,
                                xcb_get_image(m_x, XCB_IMAGE_FORMAT_Z_PIXMAP, root, 0, 0,
                                              uint16_t(m_screen.width()), uint16_t(m_screen.height()), ~0u),
                                nullptr),
            &std::free);
        if (!image)
            return false;
        // The QImage reads the reply's pixel bytes as RGB32; copy() gives it its own pixels before
        // saving.
        const QImage picture(xcb_get_image_data(image.get()), m_screen.width(), m_screen.height(),
                             QImage::Format_RGB32);
        QDir().mkpath(folder);
        // The format follows the extension of `name`; the folder is created first when it does not
        // exist.
        return picture.copy().save(folder + QLatin1Char('/') + name);
    }

private:
    xcb_atom_t atom(const char* name) const {
        // Creates the atom when it does not exist yet; a failed reply gives XCB_ATOM_NONE, and
        // each call is one round trip to the server.
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> r(
            xcb_intern_atom_reply(m_x, xcb_intern_atom(m_x, 0, uint16_t(strlen(name)), name), nullptr),
            &std::free);
        return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    QString windowTitle(xcb_window_t w) const {
        // Reads at most 256 four-byte units of _NET_WM_NAME, so a longer title is cut and will not
        // equal the one asked for; a window without the property gives an empty title.
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> r(
            xcb_get_property_reply(
                m_x, xcb_get_property(m_x, 0, w, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 0, 256), nullptr),
            &std::free);
        return r ? QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(r.get())),
                                     xcb_get_property_value_length(r.get()))
                 : QString();
    }
    // Records the reason and gives false, so callers can end with `return fail(...)`.
    bool fail(const QString& why) {
        m_failure = why;
        return false;
    }

    QProcess m_xvfb;
    QProcess m_bus;
    // Null until start() has run; closeWindows() and screenshot() need it.
    xcb_connection_t* m_x = nullptr;
    // The size given to start(), used again by screenshot() for the image size.
    QSize m_screen;
    QString m_display;
    QString m_busAddress;
    QString m_failure;
    // Null until connectAccessibility() succeeds, which is what application() tests.
    std::unique_ptr<QDBusConnection> m_a11y;
};

} // namespace e2e
