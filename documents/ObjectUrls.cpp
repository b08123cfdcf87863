/*
 * Holds the in-memory documents in one static hash from generated address to bytes and file name.
 * create fills it, the lookups read it, and an owner's destruction removes its entry.
 */
#include "documents/ObjectUrls.h"

#include <QCoreApplication>
#include <QHash>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace objecturls {

namespace {

struct Entry {
    QByteArray bytes;
    QString fileName;
};

QHash<QString, Entry>& table() {
    static QHash<QString, Entry> documents;
    return documents;
}

} // namespace

QString create(const QByteArray& bytes, const QObject* owner, const QString& fileName) {
    // A fresh UUID on each call keeps addresses distinct, so insert never replaces an earlier
    // document.
    const QString url =
        u"blob:http://lumbra.localhost/"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    table().insert(url, {bytes, fileName});
    if (owner)
        QObject::connect(owner, &QObject::destroyed, QCoreApplication::instance(),
                         [url] { table().remove(url); });
    return url;
}

std::optional<QByteArray> bytes(const QString& url) {
    const auto it = table().constFind(url);
    if (it == table().cend())
        return std::nullopt;
    return it->bytes;
}

QString fileName(const QString& url) {
    const auto it = table().constFind(url);
    return it == table().cend() ? QString() : it->fileName;
}

qsizetype count() {
    return table().size();
}

} // namespace objecturls
