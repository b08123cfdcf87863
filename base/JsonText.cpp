/*
 * Writes JSON text straight into a QByteArray, and reads JSON text back with one adjustment. Each
 * writer asks room for a worst-case byte count and writes through a raw pointer past the current
 * size. commit then sets the size to where that pointer stopped. appendValue sends each scalar to
 * appendString, appendInteger or appendNumber. readJson escapes every UTF-8 byte-order mark found
 * after the first byte before Qt's parser sees the text.
 */
#include "base/JsonText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace host::json {

namespace {

// Room for n more bytes after the text (growing geometrically), and where to write them.
char* room(QByteArray& out, qsizetype n) {
    // Doubling when the need is small keeps a run of small appends linear overall; a larger need
    // is reserved exactly.
    const qsizetype need = out.size() + n;
    if (out.capacity() < need)
        out.reserve(std::max(need, out.capacity() * 2));
    // The bytes past size() belong to the caller's writing and only join the array at commit.
    return out.data() + out.size();
}

void commit(QByteArray& out, const char* end) {
    // end must lie inside the room handed out; the new size is the byte count up to it.
    out.resize(end - out.constData());
}

char* escaped(char* p, char16_t unit) {
    static constexpr char hex[] = "0123456789abcdef";
    *p++ = '\\';
    if (unit == u'"' || unit == u'\\') {
        *p++ = char(unit);
        return p;
    }
    *p++ = 'u';
    *p++ = hex[(unit >> 12) & 0xF];
    *p++ = hex[(unit >> 8) & 0xF];
    *p++ = hex[(unit >> 4) & 0xF];
    *p++ = hex[unit & 0xF];
    return p;
}

bool needsEscape(unsigned char c) {
    return c < 0x20 || c == '"' || c == '\\';
}

// U+FEFF in UTF-8 at s.
bool isBom(const char* s, const char* end) {
    return end - s >= 3 && s[0] == '\xEF' && s[1] == '\xBB' && s[2] == '\xBF';
}

} // namespace

void appendString(QByteArray& out, QStringView text) {
    const char16_t* s = text.utf16();
    const qsizetype n = text.size();
    char* p = room(out, n * 6 + 2); // at most six bytes a code unit ("\uXXXX")
    *p++ = '"';
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        // ASCII goes out as one byte or an escape; é (U+00E9) takes the two-byte branch as C3 A9,
        // and other BMP units take three bytes.
        if (c < 0x80) {
            if (needsEscape(static_cast<unsigned char>(c)))
                p = escaped(p, c);
            else
                *p++ = char(c);
        } else if (c < 0x800) {
            *p++ = char(0xC0 | (c >> 6));
            *p++ = char(0x80 | (c & 0x3F));
        } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            // Example: D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written F0
            // 9F 98 80.
            const char32_t cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(s[++i]) - 0xDC00);
            *p++ = char(0xF0 | (cp >> 18));
            *p++ = char(0x80 | ((cp >> 12) & 0x3F));
            *p++ = char(0x80 | ((cp >> 6) & 0x3F));
            *p++ = char(0x80 | (cp & 0x3F));
        } else if ((c >= 0xD800 && c <= 0xDFFF) || c == 0xFEFF) {
            p = escaped(p, c); // unpaired, or one that the parser would drop
        } else {
            *p++ = char(0xE0 | (c >> 12));
            *p++ = char(0x80 | ((c >> 6) & 0x3F));
            *p++ = char(0x80 | (c & 0x3F));
        }
    }
    *p++ = '"';
    commit(out, p);
}

void appendUtf8String(QByteArray& out, const char* utf8, qsizetype size) {
    char* p = room(out, size * 6 + 2);
    *p++ = '"';
    // A mark's three input bytes become six output bytes, which still fits the six bytes a byte
    // that room allowed.
    const char* run = utf8; // bytes copied as they are, up to the next one to escape
    for (const char* s = utf8; s < utf8 + size; ++s) {
        const bool bom = isBom(s, utf8 + size);
        if (!bom && !needsEscape(static_cast<unsigned char>(*s)))
            continue;
        std::memcpy(p, run, size_t(s - run));
        // The pending run is flushed before each escape; for a mark, s += 2 plus the loop's
        // increment steps over its three bytes.
        p = escaped(p + (s - run), bom ? char16_t(0xFEFF) : static_cast<unsigned char>(*s));
        if (bom)
            s += 2;
        run = s + 1;
    }
    // The run after the last escape, or the whole text when nothing needed one.
    std::memcpy(p, run, size_t(utf8 + size - run));
    p += utf8 + size - run;
    *p++ = '"';
    commit(out, p);
}

void appendInteger(QByteArray& out, qint64 value) {
    char* p = room(out, 24);
    // 24 bytes hold any qint64 in decimal, which takes at most 20 characters with the sign.
    commit(out, std::to_chars(p, p + 24, value).ptr);
}

bool appendNumber(QByteArray& out, double value) {
    if (!std::isfinite(value))
        return false;
    if (value == std::trunc(value)) {
        if (std::fabs(value) > 9007199254740992.0)
            return false;
        appendInteger(out, qint64(value));
        return true;
    }
    // std::to_chars without a format gives the shortest text that reads back as the same double,
    // such as 0.1 for 0.1; 32 bytes cover its longest form.
    char* p = room(out, 32);
    commit(out, std::to_chars(p, p + 32, value).ptr);
    return true;
}

bool appendValue(QByteArray& out, const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        out += "null";
        return true;
    case QJsonValue::Bool:
        out += value.toBool() ? "true" : "false";
        return true;
    case QJsonValue::String:
        appendString(out, value.toString());
        return true;
    case QJsonValue::Double: {
        // An integer the value holds exactly (it may lie beyond what a double holds exactly).
        const double d = value.toDouble();
        const qint64 i = value.toInteger();
        // Example: 3.0 gives i = 3 and is written as 3; 2.5 gives i = 0, fails the test and goes
        // on to appendNumber.
        if (double(i) == d && std::fabs(d) <= 9007199254740992.0) {
            appendInteger(out, i);
            return true;
        }
        // A whole value that reaches this line lies beyond 2^53, so the call answers false without
        // appending.
        return d != std::trunc(d) && appendNumber(out, d);
    }
    // Arrays and objects.
    default:
        return false;
    }
}

QJsonDocument readJson(QByteArray text, QJsonParseError* error) {
    static const QByteArray bom("\xEF\xBB\xBF");
    // The search starts at index 1, so a mark at offset 0 stays raw for fromJson to skip.
    qsizetype at = text.indexOf(bom, 1);
    if (at < 0)
        return QJsonDocument::fromJson(text, error);
    // Outside strings a U+FEFF is no JSON either way; inside, its escape reads as itself.
    QByteArray escapedText;
    escapedText.reserve(text.size() + 16);
    qsizetype from = 0;
    for (; at >= 0; at = text.indexOf(bom, from)) {
        escapedText.append(text.constData() + from, at - from).append("\\ufeff");
        from = at + bom.size();
    }
    escapedText.append(text.constData() + from, text.size() - from);
    // Drops this function's reference to the input before the parse, so the original need not be
    // held alongside escapedText.
    text.clear();
    return QJsonDocument::fromJson(escapedText, error);
}

} // namespace host::json
