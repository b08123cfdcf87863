/*
 * Starts a virtual X display and gives tests an X client for the real program's windows.
 * startVirtualDisplay runs Xvfb and returns the display name that Xvfb reports. XClient connects
 * to that name and makes blocking request-and-reply calls: it looks up atoms, reads properties and
 * geometry, lists the visible top-level windows with a given title, and sends them the close
 * message.
 */
#pragma once

// Test support: a virtual X display (Xvfb) for the real program, and an X client that finds,
// looks at and closes its windows.

#include "tests/support/Process.h"

#include <QByteArray>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace testsupport {

// Starts Xvfb on a display that it picks itself; the display's name (":5"), empty on failure.
inline QByteArray startVirtualDisplay(QProcess& xvfb) {
    // Keeps stderr apart so that the line read from stdout holds only the display number.
    xvfb.setProcessChannelMode(QProcess::SeparateChannels);
    // With -displayfd 1, Xvfb picks a free display itself and writes its number to stdout.
    xvfb.start(QStringLiteral("Xvfb"),
               {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                QStringLiteral("1280x800x24")});
    if (!xvfb.waitForStarted(5000))
        return {};
    // The line that it writes, or its end.
    (void)QTest::qWaitFor([&] { return xvfb.canReadLine() || xvfb.state() != QProcess::Running; }, 10000);
    const QByteArray number = xvfb.readLine().trimmed();
    // A line "5" gives ":5"; no line, because Xvfb ended or the wait ran out, gives an empty name.
    return number.isEmpty() ? QByteArray() : ':' + number;
}

// xcb replies are allocated with malloc, so this frees each one with free on every return path.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

// A client connection to the virtual display, enough to find and close the program's windows.
class XClient {
public:
    // The constructor does not report a failed connection; call ok() before using the client.
    explicit XClient(const QByteArray& display) : m_conn(xcb_connect(display.constData(), nullptr)) {}
    ~XClient() { xcb_disconnect(m_conn); }
    bool ok() const { return xcb_connection_has_error(m_conn) == 0; }

    // Passing 0 for only_if_exists makes the server create the atom if it is missing. A missing
    // reply gives XCB_ATOM_NONE.
    xcb_atom_t atom(const char* name) {
        Reply<xcb_intern_atom_reply_t> r(
            xcb_intern_atom_reply(m_conn, xcb_intern_atom(m_conn, 0, uint16_t(strlen(name)), name), nullptr),
            &std::free);
        return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // longs counts 32-bit units. A value of any other format comes back empty, and the byte length
    // is divided by 4 to get the element count.
    std::vector<uint32_t> property(xcb_window_t w, xcb_atom_t prop, xcb_atom_t type, uint32_t longs = 4096) {
        Reply<xcb_get_property_reply_t> r(
            xcb_get_property_reply(m_conn, xcb_get_property(m_conn, 0, w, prop, type, 0, longs), nullptr),
            &std::free);
        if (!r || r->format != 32)
            return {};
        const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r.get()));
        return std::vector<uint32_t>(v, v + xcb_get_property_value_length(r.get()) / 4);
    }

    // Reads up to 256 longs of UTF8_STRING; a window without that property gives an empty title.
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
        // Looks only at the direct children of the first screen's root window.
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
            // Each child costs a round trip for its attributes, and visible ones two more for the
            // title's atoms plus the property itself.
            if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE && title(children[i]) == wanted)
                found.push_back(children[i]);
        }
        return found;
    }

    QSize size(xcb_window_t w) {
        Reply<xcb_get_geometry_reply_t> g(
            xcb_get_geometry_reply(m_conn, xcb_get_geometry(m_conn, w), nullptr), &std::free);
        // A missing reply, for example for a window that has gone, gives an invalid QSize.
        return g ? QSize(g->width, g->height) : QSize();
    }

    // What the window manager sends when the user closes a window.
    void close(xcb_window_t w) {
        // Zero-filled so that the unused data words go out as zeros.
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = w;
        event.type = atom("WM_PROTOCOLS");
        event.data.data32[0] = atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        // With an empty event mask, the server delivers the event to the client that created the
        // window. The flush is needed because xcb buffers requests until then.
        xcb_send_event(m_conn, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        xcb_flush(m_conn);
    }

    // The connection stays owned by XClient and is closed in its destructor.
    xcb_connection_t* connection() const { return m_conn; }

private:
    xcb_connection_t* m_conn;
};

} // namespace testsupport
