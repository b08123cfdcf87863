/*
 * Resolves the user's Documents folder and offers it both as a pool-run "Path" command and as
 * client calls that request that same command through the channel.
 */
#include "host/DocumentFolder.h"

#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace host {

Reply documentFolderPath() {
    QString path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (path.isEmpty())
        return std::unexpected(u"unknown path: the system has no Documents folder"_s);
    // Reduces any run of trailing slashes to exactly one and keeps a bare "/" as it is:
    // "/home/u/Documents//" gives "/home/u/Documents/".
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    if (!path.endsWith(u'/'))
        path += u'/';
    return QJsonValue(path);
}

void registerDocumentFolder(Channel& channel) {
    channel.registerCommand(u"Path"_s, u"resolvePath"_s, Dispatch::Pool,
                            [](const QJsonObject& args, const Responder& responder) {
                                const QString dir = args.value(u"directory"_s).toString();
                                // Any other directory value is refused by name, including a
                                // missing one, which reads as empty.
                                if (dir != u"Document"_s) {
                                    responder.fail(u"unsupported directory: %1"_s.arg(dir));
                                    return;
                                }
                                responder.answer(documentFolderPath());
                            });
}

namespace {

QJsonObject documentsArguments() {
    return QJsonObject{{u"directory"_s, u"Document"_s}};
}

} // namespace

QFuture<Reply> documentFolder() {
    return Channel::instance().request(u"Path"_s, u"resolvePath"_s, documentsArguments());
}

void documentFolder(Channel::Done done) {
    Channel::instance().request(u"Path"_s, u"resolvePath"_s, documentsArguments(), std::move(done));
}

} // namespace host
