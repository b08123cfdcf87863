/*
 * Decides whether to offer a catalogue update, and carries one out. checkCatalogueUpdate compares
 * the recorded update instant with the time of the service's latest import. A CatalogueUpdate
 * chains the kit-list download into replaceCatalogue through host::whenReady, with the object
 * itself as context. Every outcome, failure or success, passes through end(), which logs, signals,
 * asks for the reload, records a success and deletes the object.
 */
#include "catalogue/CatalogueUpdate.h"

#include "base/Log.h"
#include "catalogue/CatalogueService.h"
#include "catalogue/CreatedAt.h"
#include "catalogue/Database.h"
#include "catalogue/LastUpdate.h"
#include "host/Channel.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

// A long list in a debug line: its size and its first entries.
QString preview(const QJsonArray& list) {
    // At most ten entries are shown: a list of 25 gives "(25) ", then its first ten as compact
    // JSON, then an ellipsis.
    constexpr qsizetype kShown = 10;
    QJsonArray head;
    for (qsizetype i = 0; i < list.size() && i < kShown; ++i)
        head.append(list.at(i));
    return u"(%1) "_s.arg(list.size()) +
           QString::fromUtf8(QJsonDocument(head).toJson(QJsonDocument::Compact)) +
           (list.size() > kShown ? u"…"_s : QString());
}

} // namespace

void checkCatalogueUpdate(QObject* context, std::function<void()> notice) {
    const QString recorded = lastupdate::text();
    const std::optional<QDateTime> since = readCreatedAt(recorded);
    // An unreadable setting says no more than a missing one.
    if (!since) {
        notice();
        return;
    }
    // Only the millisecond count is captured, so a latest import equal to the recorded instant
    // gives no notice and one a millisecond later does; a failed fetch arrives as no value and
    // shows nothing.
    host::whenReady(catalogueservice::fetchLatestImport(), context,
                    [since = since->toMSecsSinceEpoch(), notice](const std::optional<QDateTime>& latest) {
                        if (latest && latest->toMSecsSinceEpoch() > since)
                            notice();
                    });
}

CatalogueUpdate::CatalogueUpdate(std::function<void()> refresh) : m_refresh(std::move(refresh)) {}

CatalogueUpdate* CatalogueUpdate::start(std::function<void()> refresh) {
    // Owned by nothing but itself: end() frees it with deleteLater on every path.
    auto* update = new CatalogueUpdate(std::move(refresh));
    update->run();
    return update;
}

void CatalogueUpdate::run() {
    host::whenReady(catalogueservice::fetchKitList(), this,
                    [this](const std::expected<QJsonArray, QString>& kits) {
                        if (!kits) {
                            end(kits.error());
                            return;
                        }
                        qCDebug(lumbraLog).noquote() << preview(*kits);
                        Q_EMIT applying();
                        host::whenReady(replaceCatalogue(*kits), this,
                                        [this](const std::expected<ExecuteResult, QString>& replaced) {
                                            end(replaced ? QString() : replaced.error());
                                        });
                    });
}

void CatalogueUpdate::end(const QString& error) {
    if (!error.isEmpty())
        qCCritical(lumbraLog).noquote() << error;
    Q_EMIT finished(error);
    if (m_refresh)
        m_refresh();
    // Right after the reload was asked for, without waiting for it.
    if (error.isEmpty())
        lastupdate::record();
    deleteLater();
}
