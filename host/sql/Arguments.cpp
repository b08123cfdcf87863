#include "host/sql/Arguments.h"

#include <QCborMap>
#include <QCborStreamWriter>
#include <QCborValue>
#include <QIODevice>
#include <QJsonValue>

#include <functional>
#include <limits>
#include <utility>

using namespace Qt::StringLiterals;

namespace host::sql {

namespace {

// Hands each piece that a CBOR writer writes to a function, without keeping it.
class WriteSink final : public QIODevice {
public:
    using Write = std::function<void(const char* data, qsizetype size)>;
    explicit WriteSink(Write write) : m_write(std::move(write)) { open(WriteOnly | Unbuffered); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        m_write(data, qsizetype(size));
        return size;
    }

private:
    Write m_write;
};

void encode(const QCborValue& value, WriteSink::Write write) {
    WriteSink sink(std::move(write));
    QCborStreamWriter writer(&sink);
    value.toCbor(writer);
}

// The length that the header of a CBOR text string gives (major type 3, the length in its low
// bits or in the 1, 2, 4 or 8 bytes after), or -1 when the bytes are no such header alone.
qsizetype textLength(const char* data, qsizetype size) {
    const auto* b = reinterpret_cast<const unsigned char*>(data);
    if (size < 1 || (b[0] & 0xE0) != 0x60)
        return -1;
    const unsigned info = b[0] & 0x1F;
    if (info < 24)
        return size == 1 ? qsizetype(info) : -1;
    if (info > 27 || size != 1 + (qsizetype(1) << (info - 24)))
        return -1;
    quint64 length = 0;
    for (qsizetype i = 1; i < size; ++i)
        length = length << 8 | b[i];
    return length <= quint64(std::numeric_limits<qsizetype>::max()) ? qsizetype(length) : -1;
}

} // namespace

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
    Utf8Text out;
    // Shares the request's storage: the object's own bytes stay alive and unchanged while held.
    out.holder = QCborMap::fromJsonObject(args).value(key);
    // Written as CBOR, a text is a short header and then its UTF-8 bytes, handed over straight
    // from the value's storage when it holds them as UTF-8 and from a conversion that lives only
    // during the call otherwise. A second writing made while the first one's bytes are handed
    // over gives the same address only in the first case: a second conversion would lie elsewhere.
    int writes = 0;
    qsizetype length = -1;
    encode(out.holder, [&](const char* data, qsizetype size) {
        if (++writes == 1) {
            length = textLength(data, size);
            return;
        }
        if (writes != 2 || size != length)
            return;
        int again = 0;
        bool same = false;
        encode(out.holder, [&](const char* data2, qsizetype size2) {
            if (++again == 2)
                same = data2 == data && size2 == size;
        });
        if (same)
            out.bytes = QByteArrayView(data, size);
    });
    if (writes == 2 && out.bytes.size() == length && length > 0)
        return out;
    out.holder = QCborValue();
    out.owned = value.toString().toUtf8();
    out.bytes = out.owned;
    out.nulTerminated = true;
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
