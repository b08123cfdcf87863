#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QCborValue>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <expected>

// The checks of a request's arguments, each failing with the text that names the key and the
// command.
namespace host::sql {

QString missingArgument(QStringView key, QStringView command);
QString wrongArgument(QStringView key, QStringView command, QStringView expected);

std::expected<QString, QString> textArgument(const QJsonObject& args, QStringView key, QStringView command);

// A text argument as UTF-8. A long SQL text is not copied on its way: the request's own bytes
// are viewed in place when it holds them as UTF-8 (kept alive by `holder`), otherwise they are
// converted into `owned`, which a NUL follows.
struct Utf8Text {
    QCborValue holder;
    QByteArray owned;
    QByteArrayView bytes;
    const char* data() const { return bytes.data(); }
    qsizetype size() const { return bytes.size(); }
    bool nulTerminated = false; // so that SQLite can parse the text in place
};

std::expected<Utf8Text, QString> utf8Argument(const QJsonObject& args, const QString& key,
                                              QStringView command);

// The list "values"; none given is an empty list.
std::expected<QJsonArray, QString> valuesArgument(const QJsonObject& args, QStringView command);

} // namespace host::sql
