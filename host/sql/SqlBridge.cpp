#include "host/sql/SqlBridge.h"

#include "host/Config.h"
#include "host/sql/Bridge.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <utility>

using namespace Qt::StringLiterals;

namespace host {

void registerSqlBridge(Channel& channel) {
    sql::Bridge& b = sql::bridge();
    const std::pair<const char16_t*, sql::Bridge::Request> requests[] = {
        {u"plugin:sql|load", &sql::Bridge::load},
        {u"plugin:sql|execute", &sql::Bridge::execute},
        {u"plugin:sql|select", &sql::Bridge::select},
        {u"plugin:sql|close", &sql::Bridge::close},
    };
    for (const auto& [name, request] : requests)
        channel.registerPlugin(QString::fromUtf16(name), Dispatch::Direct,
                               [&b, request](const QJsonObject& args, const Responder& responder) {
                                   b.post(request, args, responder);
                               });
}

QString applicationDataFolder() {
    // The user's roaming application data: AppDataLocation without the organisation and
    // application names that Qt appends (GenericDataLocation is the local one on Windows; on
    // other systems the two are the same folder).
    QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    for (const QString& name : {QCoreApplication::applicationName(), QCoreApplication::organizationName()})
        if (!name.isEmpty() && base.endsWith(u'/' + name))
            base.chop(name.size() + 1);
    return base + u'/' + config::identifier();
}

std::expected<void, QString> startSqlBridge() {
    const QString folder = applicationDataFolder();
    if (!QDir().mkpath(folder))
        return std::unexpected(u"unable to create the application data folder %1"_s.arg(folder));
    return {};
}

} // namespace host
