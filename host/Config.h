#pragma once

#include "host/WindowSettings.h"

#include <QString>

// The application's identity, compiled in.
namespace host::config {

inline QString packageName() {
    return QStringLiteral("lumbra");
}
inline QString version() {
    return QStringLiteral(LUMBRA_VERSION);
}
inline QString identifier() {
    return QStringLiteral("com.velqo.lumbra");
}
inline QString displayName() {
    return QStringLiteral("Lumbra");
}
// Every window loads its interface from this one origin; it must never change, since the
// local settings belong to it.
inline QString origin() {
    return QStringLiteral("http://lumbra.localhost");
}
// The main window's title, for the window's whole life.
inline QString mainWindowTitle() {
    return QStringLiteral("VELQO ") + displayName();
}

// The interface's profile folder, named after the identifier in the user's configuration
// location ($XDG_CONFIG_HOME, by default ~/.config): the local settings store lives there.
QString profileFolder();

} // namespace host::config

namespace host {

// What main's first step builds. Security, compiled in: every window loads from the one
// origin; every path is in the file scope and passes the opener's check; no program is
// configured for the shell, so a request to run one is refused.
struct Config {
    WindowSettings mainWindow; // "main", "VELQO Lumbra", maximized, 800x600 when restored
    QString profileFolder;
};

Config buildConfig();

} // namespace host
