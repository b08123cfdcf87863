#pragma once

#include "host/Channel.h"
#include "host/WindowSettings.h"

#include <QByteArray>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

// The host services that the interface calls, as requests on the channel:
//
//   module "Path",   command "resolvePath"  {"directory": "Document"} -> text (host/DocumentFolder.h)
//   module "Dialog", command "saveDialog"   {"defaultPath": text, "filters": [{"name": text,
//                                            "extensions": [text]}]} -> the chosen path, or null
//   module "Fs",     command "writeFile"    {"path": text, "contents": base64 text} -> null
//   module "Shell",  command "open"         {"path": file path or address} -> null
//   module "Window", command "createWebview" a WindowSettings record -> null
//   module "Window", command "manage"       {"label": text, "cmd": "show" | "hide" | "close" |
//                                            "setFocus" | "navigate", "url": text (navigate)} -> null
//   module "App",    commands "name", "version" -> text; "show", "hide" refused
//   module "Notification", command "requestPermission" -> "denied"; "notify" refused
//
// Window and dialog requests run on the GUI thread, the others off it. Any other module is
// refused with an error text naming it; the shell runs no program.
namespace host {

// --- The interface's side: typed wrappers over the channel --------------------------------

// The native save dialog, opened at `defaultPath` with one file-type filter ("CSV", {"csv"}).
// Value: the chosen path as text, or null when the user cancelled.
QFuture<Reply> saveFileDialog(const QString& defaultPath, const QString& filterName,
                              const QStringList& extensions);
// Creates the file, or empties it, then writes exactly `contents`. Value: null.
QFuture<Reply> writeTextFile(const QString& path, const QByteArray& contents);
// Opens a file (or an address) with the application that the system associates with it.
QFuture<Reply> openWithDefaultApp(const QString& path);
// Opens a window; refused when its label is in use. Value: null.
QFuture<Reply> openWindow(const WindowSettings& settings);
// Shows (and raises) the window with that label.
QFuture<Reply> showWindow(const QString& label);
// Makes the open window load a new address: its interface starts again with a fresh root.
QFuture<Reply> navigateWindow(const QString& label, const QString& url);

// --- The host's side ------------------------------------------------------------------------

struct FileFilter {
    QString name;
    QStringList extensions;
};
struct SaveDialogRequest {
    QString defaultPath;
    QList<FileFilter> filters;
};
// Called on the GUI thread; calls `done` once, later or at once, with the chosen path or
// nothing on cancel.
using SaveDialogDone = std::function<void(std::optional<QString> path)>;
using SaveDialogProvider = std::function<void(const SaveDialogRequest& request, SaveDialogDone done)>;
// Called on the GUI thread; answers an error text when the system cannot open the address.
using DefaultAppOpener = std::function<std::expected<void, QString>(const QUrl& address)>;

// Stand-ins for the desktop's native dialog and opener (tests). An empty function goes back
// to the native one that the application installs.
void setSaveDialogProvider(SaveDialogProvider provider);
void setDefaultAppOpener(DefaultAppOpener opener);

// The address that Shell "open" passes to the opener: a path becomes a file address, an
// address with a scheme stays as it is.
QUrl openerAddress(const QString& path);

// Registers every host service of this library on the channel (all but the window module,
// which host/gui/Windows.h registers), and refuses the modules that the host does not offer.
void registerHostServices(Channel& channel);

namespace detail {
// The native dialog and opener, installed by the application (host/gui).
void setNativeSaveDialog(SaveDialogProvider provider);
void setNativeOpener(DefaultAppOpener opener);
} // namespace detail

} // namespace host
