#pragma once

#include <QByteArray>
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

// A text argument as UTF-8, NUL-terminated. A long SQL text is not made a QString on its way:
// the CBOR form of a text value is its UTF-8 bytes behind a short header, written in one pass.
struct Utf8Text {
    QByteArray buffer; // ends with the text
    qsizetype offset = 0;
    const char* data() const { return buffer.constData() + offset; }
    qsizetype size() const { return buffer.size() - offset; }
};

std::expected<Utf8Text, QString> utf8Argument(const QJsonObject& args, const QString& key,
                                              QStringView command);

// The list "values"; none given is an empty list.
std::expected<QJsonArray, QString> valuesArgument(const QJsonObject& args, QStringView command);

} // namespace host::sql
