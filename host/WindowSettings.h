#pragma once

#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <expected>
#include <optional>

namespace host {

// The host's window record: the main window's configuration, and what the interface passes to
// open a window (module "Window", command "createWebview"). A key that the JSON leaves out
// takes the default below. Keys that only a web view or macOS uses (fileDropEnabled,
// userAgent, additionalBrowserArgs, titleBarStyle, hiddenTitle, acceptFirstMouse,
// tabbingIdentifier) are accepted and have no effect; so are theme (the frame follows the
// system), skipTaskbar and contentProtected, which this platform cannot honour.
struct WindowSettings {
    QString label = QStringLiteral("main");     // unique among open windows: letters, digits, - / : _
    QString url = QStringLiteral("index.html"); // a path of the interface, or an absolute address
    QString title = QStringLiteral("Lumbra");
    double width = 800;
    double height = 600;
    std::optional<double> x, y; // both, or the system places the window
    std::optional<double> minWidth, minHeight, maxWidth, maxHeight;
    bool maximized = false;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool decorations = true;
    bool visible = true;
    bool focus = true;
    bool center = false;
    bool fullscreen = false;
    bool transparent = false;
    bool alwaysOnTop = false;
    bool skipTaskbar = false;
    bool contentProtected = false;
    bool fileDropEnabled = true;
    std::optional<QString> theme; // "light" or "dark"
    std::optional<QString> userAgent;
    std::optional<QString> additionalBrowserArgs;
    QString titleBarStyle = QStringLiteral("Visible"); // "Visible", "Transparent" or "Overlay"
    bool hiddenTitle = false;
    bool acceptFirstMouse = false;
    std::optional<QString> tabbingIdentifier;

    // Reads a record; a wrong type, an unknown key or a refused label gives an error text.
    static std::expected<WindowSettings, QString> fromJson(const QJsonObject& json);
    // Every key that is set (absent optional keys are left out).
    QJsonObject toJson() const;

    // The address the window loads: `url` joined to the interface's origin.
    QUrl address() const;

    bool operator==(const WindowSettings&) const = default;
};

// A label is refused unless it is non-empty and holds only letters, digits, "-", "/", ":" and "_".
std::expected<void, QString> checkWindowLabel(const QString& label);

// "index.html" names the interface's root, "http://lumbra.localhost/"; another path is joined
// to the origin with its query ("/pdfview?url=..."); an absolute address stays as it is.
QUrl windowAddress(const QString& url);

} // namespace host
