/*
 * Registers the host's built-in commands on the channel and gives the interface side thin wrappers
 * that request them. File writing runs on the pool. The save dialog and opening with the default
 * application run on the GUI thread and go through Seams, where a function set through setStandIn
 * replaces the native one. Program commands, showing or hiding the application and notifications
 * are registered as fixed refusals, and a few App commands as fixed answers. Whole modules are
 * refused outright.
 */
#include "host/Services.h"

#include "host/Config.h"
#include "host/DocumentFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QMutex>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace host {

namespace {

// A stand-in set by a test wins over the native implementation.
template <typename F> class Seam {
public:
    void setStandIn(F f) {
        QMutexLocker lock(&m_mutex);
        m_standIn = std::move(f);
    }
    void setNative(F f) {
        QMutexLocker lock(&m_mutex);
        m_native = std::move(f);
    }
    // Returns a copy taken under the lock, so the caller runs it without holding the mutex, and a
    // concurrent replacement does not affect a call in progress.
    F current() {
        QMutexLocker lock(&m_mutex);
        return m_standIn ? m_standIn : m_native;
    }

private:
    QMutex m_mutex;
    F m_standIn, m_native;
};

Seam<SaveDialogProvider>& saveDialogSeam() {
    static Seam<SaveDialogProvider> seam;
    return seam;
}
Seam<DefaultAppOpener>& openerSeam() {
    static Seam<DefaultAppOpener> seam;
    return seam;
}

std::expected<QString, QString> textArgument(const QJsonObject& args, const QString& name) {
    const QJsonValue value = args.value(name);
    if (!value.isString())
        return std::unexpected(u"missing or invalid argument `%1`: expected a text"_s.arg(name));
    return value.toString();
}

void saveDialog(const QJsonObject& args, const Responder& responder) {
    SaveDialogRequest request;
    request.defaultPath = args.value(u"defaultPath"_s).toString();
    // Missing or malformed filters read as empty: a filter without "name" gets an empty name, and
    // non-array extensions give none.
    for (const QJsonValue& f : args.value(u"filters"_s).toArray()) {
        FileFilter filter{f[u"name"_s].toString(), {}};
        for (const QJsonValue& e : f[u"extensions"_s].toArray())
            filter.extensions.append(e.toString());
        request.filters.append(filter);
    }
    SaveDialogProvider provider = saveDialogSeam().current();
    if (!provider) {
        responder.fail(u"no save dialog is available"_s);
        return;
    }
    // The provider may answer later, through the callback's own copy of the Responder. A dialog
    // that returns no path answers JSON null rather than an error.
    provider(request, [responder](std::optional<QString> path) {
        responder.ok(path ? QJsonValue(*path) : QJsonValue(QJsonValue::Null));
    });
}

void writeFile(const QJsonObject& args, const Responder& responder) {
    const auto path = textArgument(args, u"path"_s);
    const auto encoded = textArgument(args, u"contents"_s);
    if (!path || !encoded) {
        // When both arguments are bad, only the path's error is reported.
        responder.fail(path ? encoded.error() : path.error());
        return;
    }
    // Any non-base64 character fails the whole request instead of being skipped. That includes a
    // non-Latin-1 character, which toLatin1 turns into '?'.
    const auto decoded =
        QByteArray::fromBase64Encoding(encoded->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        responder.fail(u"invalid argument `contents`: expected base64 text"_s);
        return;
    }
    // Written in full or not at all: a failed write leaves the old file as it was.
    QSaveFile file(*path);
    // If no temporary file can be made beside the target, QSaveFile writes the target directly
    // instead of failing.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly) || file.write(decoded.decoded) != decoded.decoded.size() ||
        !file.commit()) {
        responder.fail(u"failed to write %1: %2"_s.arg(QDir::toNativeSeparators(*path), file.errorString()));
        return;
    }
    responder.ok();
}

void shellOpen(const QJsonObject& args, const Responder& responder) {
    const auto path = textArgument(args, u"path"_s);
    if (!path) {
        responder.fail(path.error());
        return;
    }
    DefaultAppOpener opener = openerSeam().current();
    if (!opener) {
        responder.fail(u"no default application opener is available"_s);
        return;
    }
    // The opener always gets a QUrl from openerAddress: either the text as an address or a file
    // URL.
    if (auto opened = opener(openerAddress(*path)); !opened) {
        responder.fail(opened.error());
        return;
    }
    responder.ok();
}

void refuseProgram(const QJsonObject& args, const Responder& responder) {
    responder.fail(u"program not allowed: no program is configured for the shell (`%1`)"_s.arg(
        args.value(u"program"_s).toString()));
}

// Every call answers with the same value, captured once at registration.
Handler answer(const QJsonValue& value) {
    return [value](const QJsonObject&, const Responder& responder) { responder.ok(value); };
}
Handler refuse(const QString& error) {
    return [error](const QJsonObject&, const Responder& responder) { responder.fail(error); };
}

} // namespace

// A path that is absolute, that does not parse, or whose scheme has a single letter is taken as a
// local file and made absolute against the current directory. So "mailto:x" stays an address,
// while "C:/a.pdf" and "notes.txt" become file URLs.
QUrl openerAddress(const QString& path) {
    const QUrl url(path);
    // A one-letter scheme is a drive letter ("C:/..."), not an address.
    if (!QDir::isAbsolutePath(path) && url.isValid() && url.scheme().size() > 1)
        return url;
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
}

void setSaveDialogProvider(SaveDialogProvider provider) {
    saveDialogSeam().setStandIn(std::move(provider));
}
void setDefaultAppOpener(DefaultAppOpener opener) {
    openerSeam().setStandIn(std::move(opener));
}
void detail::setNativeSaveDialog(SaveDialogProvider provider) {
    saveDialogSeam().setNative(std::move(provider));
}
void detail::setNativeOpener(DefaultAppOpener opener) {
    openerSeam().setNative(std::move(opener));
}

void registerHostServices(Channel& channel) {
    registerDocumentFolder(channel);
    channel.registerCommand(u"Dialog"_s, u"saveDialog"_s, Dispatch::Gui, saveDialog);
    channel.registerCommand(u"Fs"_s, u"writeFile"_s, Dispatch::Pool, writeFile);
    channel.registerCommand(u"Shell"_s, u"open"_s, Dispatch::Gui, shellOpen);
    // Registered only to refuse, so the answer names the requested program instead of reporting
    // the command as not allowed.
    for (const QString& command : {u"execute"_s, u"spawn"_s, u"stdinWrite"_s, u"kill"_s})
        channel.registerCommand(u"Shell"_s, command, Dispatch::Pool, refuseProgram);

    channel.registerCommand(u"App"_s, u"name"_s, Dispatch::Pool, answer(config::packageName()));
    channel.registerCommand(u"App"_s, u"version"_s, Dispatch::Pool, answer(config::version()));
    const QString appRefusal = u"showing or hiding the application is not supported"_s;
    channel.registerCommand(u"App"_s, u"show"_s, Dispatch::Pool, refuse(appRefusal));
    channel.registerCommand(u"App"_s, u"hide"_s, Dispatch::Pool, refuse(appRefusal));

    channel.registerCommand(u"Notification"_s, u"requestPermission"_s, Dispatch::Pool, answer(u"denied"_s));
    channel.registerCommand(u"Notification"_s, u"notify"_s, Dispatch::Pool,
                            refuse(u"system notifications are not supported"_s));

    // Each of these modules answers every command with its not-enabled text; a later
    // registerCommand for one of them would enable it again.
    for (const QString& module :
         {u"Os"_s, u"Process"_s, u"Http"_s, u"Cli"_s, u"GlobalShortcut"_s, u"Clipboard"_s})
        channel.refuseModule(module);
}

QFuture<Reply> saveFileDialog(const QString& defaultPath, const QString& filterName,
                              const QStringList& extensions) {
    const QJsonObject filter{{u"name"_s, filterName},
                             {u"extensions"_s, QJsonArray::fromStringList(extensions)}};
    return Channel::instance().request(u"Dialog"_s, u"saveDialog"_s,
                                       {{u"defaultPath"_s, defaultPath}, {u"filters"_s, QJsonArray{filter}}});
}

// Any bytes go through base64, so the contents need not be text.
QFuture<Reply> writeTextFile(const QString& path, const QByteArray& contents) {
    return Channel::instance().request(
        u"Fs"_s, u"writeFile"_s,
        {{u"path"_s, path}, {u"contents"_s, QString::fromLatin1(contents.toBase64())}});
}

QFuture<Reply> openWithDefaultApp(const QString& path) {
    return Channel::instance().request(u"Shell"_s, u"open"_s, {{u"path"_s, path}});
}

QFuture<Reply> openWindow(const WindowSettings& settings) {
    return Channel::instance().request(u"Window"_s, u"createWebview"_s, settings.toJson());
}

QFuture<Reply> showWindow(const QString& label) {
    return Channel::instance().request(u"Window"_s, u"manage"_s,
                                       {{u"label"_s, label}, {u"cmd"_s, u"show"_s}});
}

QFuture<Reply> navigateWindow(const QString& label, const QString& url) {
    return Channel::instance().request(u"Window"_s, u"manage"_s,
                                       {{u"label"_s, label}, {u"cmd"_s, u"navigate"_s}, {u"url"_s, url}});
}

} // namespace host
