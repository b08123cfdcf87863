#include "host/sql/Arguments.h"

#include <QCborMap>
#include <QCborValue>
#include <QJsonValue>

using namespace Qt::StringLiterals;

namespace host::sql {

QString missingArgument(QStringView key, QStringView command) {
    return u"invalid args `%1` for command `%2`: command %2 missing required key %1"_s.arg(key, command);
}

QString wrongArgument(QStringView key, QStringView command, QStringView expected) {
    return u"invalid args `%1` for command `%2`: expected %3"_s.arg(key, command, expected);
}

std::expected<QString, QString> textArgument(const QJsonObject& args, QStringView key, QStringView command) {
    const QJsonValue value = args.value(key);
    if (value.isUndefined() || value.isNull())
        return std::unexpected(missingArgument(key, command));
    if (!value.isString())
        return std::unexpected(wrongArgument(key, command, u"a string"));
    return value.toString();
}

std::expected<Utf8Text, QString> utf8Argument(const QJsonObject& args, const QString& key,
                                              QStringView command) {
    const QJsonValue value = args.value(key);
    if (value.isUndefined() || value.isNull())
        return std::unexpected(missingArgument(key, command));
    if (!value.isString())
        return std::unexpected(wrongArgument(key, command, u"a string"));
    Utf8Text out{QCborMap::fromJsonObject(args).value(key).toCbor()};
    // A text string: major type 3, its length in the low bits or in the 1, 2, 4 or 8 bytes after.
    const auto* b = reinterpret_cast<const unsigned char*>(out.buffer.constData());
    const qsizetype n = out.buffer.size();
    qsizetype header = 0;
    quint64 length = 0;
    if (n >= 1 && (b[0] & 0xE0) == 0x60) {
        const unsigned info = b[0] & 0x1F;
        if (info < 24) {
            header = 1;
            length = info;
        } else if (info <= 27 && n >= 1 + (qsizetype(1) << (info - 24))) {
            header = 1 + (qsizetype(1) << (info - 24));
            for (qsizetype i = 1; i < header; ++i)
                length = length << 8 | b[i];
        }
    }
    if (header > 0 && quint64(n - header) == length)
        out.offset = header;
    else
        out = Utf8Text{value.toString().toUtf8()};
    return out;
}

std::expected<QJsonArray, QString> valuesArgument(const QJsonObject& args, QStringView command) {
    const QJsonValue value = args.value(u"values");
    if (value.isUndefined() || value.isNull())
        return QJsonArray();
    if (!value.isArray())
        return std::unexpected(wrongArgument(u"values", command, u"a list"));
    return value.toArray();
}

} // namespace host::sql
