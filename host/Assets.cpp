/*
 * Serves the interface's files from a Brotli-compressed table compiled into the executable.
 * serveAsset first turns an address into a relative path: it cuts off the query and fragment,
 * strips the origin, percent-decodes and reads the result as UTF-8. It then looks that path up
 * under a few fallback names and decompresses the first entry found. The MIME type comes from the
 * content's own signature or, failing that, the extension. Every lookup scans the table and
 * decompresses again, and config::origin() feeds both the path parsing and the CORS header.
 */
#include "host/Assets.h"

#include "host/Config.h"

#include <QHash>
#include <QStringList>

#include <brotli/decode.h>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace host {

AssetTable assetTable() {
    return {detail::compiledAssets, detail::compiledAssetCount};
}

std::span<const unsigned char, 4096> windowIconRgba() {
    return std::span<const unsigned char, 4096>(detail::compiledWindowIcon, 4096);
}

std::optional<QByteArray> decompressAsset(std::span<const unsigned char> compressed) {
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!decoder)
        return std::nullopt;
    QByteArray out;
    size_t availableIn = compressed.size();
    const uint8_t* nextIn = compressed.data();
    BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
    while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
        const qsizetype used = out.size();
        // Each round grows the buffer by four times the compressed size or 16 KiB, whichever is
        // larger: a 1,000-byte entry grows by 16,384 bytes a round, a 10,000-byte one by 40,000.
        out.resize(used + std::max<qsizetype>(4 * qsizetype(compressed.size()), 16 * 1024));
        size_t availableOut = size_t(out.size() - used);
        uint8_t* nextOut = reinterpret_cast<uint8_t*>(out.data()) + used;
        result = BrotliDecoderDecompressStream(decoder.get(), &availableIn, &nextIn, &availableOut, &nextOut,
                                               nullptr);
        // Trimming the unused tail keeps out.size() equal to the bytes produced, so the next round
        // appends right after them. A truncated stream ends the loop with NEEDS_MORE_INPUT and
        // fails below.
        out.resize(out.size() - qsizetype(availableOut));
    }
    // Anything but one whole stream with nothing after it counts as damaged.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || availableIn != 0)
        return std::nullopt;
    return out;
}

namespace {

bool startsWith(const QByteArray& data, std::string_view prefix, qsizetype at = 0) {
    return data.size() >= at + qsizetype(prefix.size()) &&
           std::string_view(data.constData() + at, prefix.size()) == prefix;
}

// Skips an optional UTF-8 byte order mark and leading whitespace, then matches a tag
// case-insensitively. The tag must be followed by '>' or whitespace, so "<HEAD " counts but
// "<header>" does not, and a tag with no byte after it is not taken.
bool readsAsHtml(const QByteArray& data) {
    qsizetype i = startsWith(data, "\xEF\xBB\xBF") ? 3 : 0;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\n' || data[i] == '\r'))
        ++i;
    static constexpr std::string_view tags[] = {"<!doctype html", "<html", "<head", "<body", "<script"};
    for (std::string_view tag : tags) {
        const qsizetype end = i + qsizetype(tag.size());
        if (end >= data.size())
            continue;
        if (QByteArrayView(data.constData() + i, tag.size())
                .compare(QByteArrayView(tag.data(), tag.size()), Qt::CaseInsensitive) != 0)
            continue;
        const char next = data[end];
        if (next == '>' || next == ' ' || next == '\t' || next == '\n' || next == '\r')
            return true;
    }
    return false;
}

struct Signature {
    std::string_view bytes;
    std::string_view alsoAt8; // a second mark at offset 8, when the format has one
    QStringView type;
};
using namespace std::string_view_literals;
constexpr Signature signatures[] = {
    {"\0\0\1\0"sv, {}, u"image/vnd.microsoft.icon"},
    {"\x89PNG\r\n\x1a\n"sv, {}, u"image/png"},
    {"\xFF\xD8\xFF"sv, {}, u"image/jpeg"},
    {"GIF87a"sv, {}, u"image/gif"},
    {"GIF89a"sv, {}, u"image/gif"},
    {"RIFF"sv, "WEBP"sv, u"image/webp"},
    {"%PDF-"sv, {}, u"application/pdf"},
    {"\0\1\0\0\0"sv, {}, u"font/ttf"},
    {"OTTO"sv, {}, u"font/otf"},
    {"wOFF"sv, {}, u"font/woff"},
    {"wOF2"sv, {}, u"font/woff2"},
    {"PK\3\4"sv, {}, u"application/zip"},
    {"\x1F\x8B\x08"sv, {}, u"application/gzip"},
    {"<?xml "sv, {}, u"text/xml"},
};

// The type that the content's own signature names, if it carries a known one.
std::optional<QString> signatureType(const QByteArray& data) {
    if (readsAsHtml(data))
        return u"text/html"_s;
    for (const Signature& signature : signatures)
        if (startsWith(data, signature.bytes) &&
            (signature.alsoAt8.empty() || startsWith(data, signature.alsoAt8, 8)))
            return signature.type.toString();
    return std::nullopt;
}

// Takes the text after the last '.', lowercased; a path with no dot is looked up whole. Anything
// not in the table, such as "qss", falls back to text/html.
QString extensionType(QStringView path) {
    const QString last = path.split(u'.').last().toString().toLower();
    static const QHash<QString, QString> types = {
        {u"css"_s, u"text/css"_s},
        {u"less"_s, u"text/css"_s},
        {u"sass"_s, u"text/css"_s},
        {u"styl"_s, u"text/css"_s},
        {u"csv"_s, u"text/csv"_s},
        {u"html"_s, u"text/html"_s},
        {u"ico"_s, u"image/vnd.microsoft.icon"_s},
        {u"js"_s, u"text/javascript"_s},
        {u"mjs"_s, u"text/javascript"_s},
        {u"json"_s, u"application/json"_s},
        {u"jsonld"_s, u"application/ld+json"_s},
        {u"mp4"_s, u"video/mp4"_s},
        {u"bin"_s, u"application/octet-stream"_s},
        {u"rtf"_s, u"application/rtf"_s},
        {u"svg"_s, u"image/svg+xml"_s},
        {u"txt"_s, u"text/plain"_s},
    };
    return types.value(last, u"text/html"_s);
}

// A lookup reads its key as a Windows path: "\" and "/" alike, no empty or "." segments.
QByteArray normalizedKey(QStringView path) {
    QStringList segments;
    for (QStringView segment : path.tokenize(u'/'))
        for (QStringView part : segment.tokenize(u'\\'))
            if (!part.isEmpty() && part != u".")
                segments.append(part.toString());
    // Rejoined behind a leading '/' to match the table's keys: "assets\./app.js" gives
    // "/assets/app.js", and an empty path gives "/".
    return (u'/' + segments.join(u'/')).toUtf8();
}

// Takes the first equal key in table order. An entry that fails to decompress gives nothing, the
// same as a missing one, so the caller's fallbacks still run.
std::optional<QByteArray> lookUp(AssetTable table, QStringView path) {
    const QByteArray key = normalizedKey(path);
    for (const AssetEntry& entry : table)
        if (entry.key == std::string_view(key.constData(), size_t(key.size())))
            return decompressAsset(entry.compressed);
    return std::nullopt;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "%" and two hex digits stand for one byte; any other "%" stays as it is.
QByteArray percentDecoded(QByteArrayView text) {
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // high is read only when two bytes follow, and low only when high is a hex digit. So "%41"
        // gives 'A', while "%4" at the end or "%zz" are copied byte by byte.
        const int high = i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
        const int low = high >= 0 ? hexValue(text[i + 2]) : -1;
        if (text[i] == '%' && low >= 0) {
            out.append(char(high << 4 | low));
            i += 2;
        } else {
            out.append(text[i]);
        }
    }
    return out;
}

// UTF-8 to text; each maximal run of bytes that cannot start or continue a valid sequence
// becomes one replacement character.
QString utf8Lossy(QByteArrayView bytes) {
    QString out;
    out.reserve(bytes.size());
    qsizetype i = 0;
    while (i < bytes.size()) {
        const uchar lead = uchar(bytes[i]);
        int length = 0;
        uchar low = 0x80, high = 0xBF; // the range of the second byte
        // Leads C0, C1 and F5 to FF, and stray continuation bytes, keep length 0 and become one
        // replacement each. E0, ED, F0 and F4 narrow the second byte's range to refuse overlong
        // forms, surrogates and code points above U+10FFFF.
        if (lead < 0x80)
            length = 1;
        else if (lead >= 0xC2 && lead <= 0xDF)
            length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF)
            length = 3, low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
        else if (lead >= 0xF0 && lead <= 0xF4)
            length = 4, low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
        qsizetype end = i + 1;
        // Keeps the lead's payload bits: 0x7F >> 2 is 0x1F for a two-byte lead, so C3 A9 gives 3
        // << 6 | 0x29, which is U+00E9.
        char32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k, ++end) {
            const uchar next = end < bytes.size() ? uchar(bytes[end]) : 0;
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
                break;
            code = code << 6 | (next & 0x3F);
        }
        if (length > 0 && end - i == length)
            out.append(QStringView(QChar::fromUcs4(code)));
        else
            out.append(QChar::ReplacementCharacter);
        // end stops at the byte that failed, which is not consumed: for E2 82 41 one replacement
        // covers E2 82, and 41 is read again as 'A'. Past the input's end, a missing byte reads as
        // 0 and fails the same way.
        i = end;
    }
    return out;
}

// Steps 1 to 5: the path inside the interface's origin, without its leading "/".
QString assetPath(QStringView address) {
    // Cuts at whichever of '?' and '#' comes first, or not at all when neither is present.
    const qsizetype cut = [&] {
        const qsizetype query = address.indexOf(u'?'), fragment = address.indexOf(u'#');
        if (query < 0)
            return fragment;
        return fragment < 0 ? query : std::min(query, fragment);
    }();
    if (cut >= 0)
        address = address.first(cut);

    const QString origin = config::origin();
    QStringView path;
    // The origin matches case-insensitively and only when followed by '/' or the end, so an
    // address that merely begins with the origin's text followed by "x/" does not count.
    if (address.startsWith(origin, Qt::CaseInsensitive) &&
        (address.size() == origin.size() || address[origin.size()] == u'/'))
        path = address.sliced(origin.size());
    else if (address.startsWith(u'/'))
        path = address;
    // An address of another origin leaves an empty path.

    if (path.endsWith(u'/'))
        path.chop(1);
    // Decoding works on bytes and the result is read as UTF-8, so "%C3%A9" becomes one 'é' and an
    // invalid sequence becomes a replacement character.
    const QString decoded = utf8Lossy(percentDecoded(path.toUtf8()));
    // An empty result, as for the bare origin, "/" or another origin's address, serves index.html.
    // Any other result starts with '/', which sliced(1) removes: the origin followed by
    // "/assets/app.css?v=2" gives "assets/app.css".
    return decoded.isEmpty() ? u"index.html"_s : decoded.sliced(1);
}

} // namespace

// SVG skips the signature check, since an SVG file opening with an XML declaration would otherwise
// be typed text/xml. Elsewhere a known signature wins over the extension, so PNG bytes under
// ".txt" are served as image/png.
QString assetMimeType(const QByteArray& content, QStringView path) {
    if (!path.endsWith(u".svg"_s, Qt::CaseInsensitive))
        if (std::optional<QString> type = signatureType(content))
            return *type;
    return extensionType(path);
}

// Tries the path, then with ".html", then as a folder's index.html, and last the root index.html:
// "about" tries "about", "about.html", "about/index.html", "index.html". Only the first miss is
// logged. The MIME type is chosen from the requested path, not from the key that matched.
AssetResponse serveAsset(AssetTable table, QStringView address) {
    const QString path = assetPath(address);
    std::optional<QByteArray> body = lookUp(table, path);
    if (!body) {
        const QString line = u"asset %1 not found, trying %1.html\n"_s.arg(path);
        std::fputs(line.toLocal8Bit().constData(), stderr);
        body = lookUp(table, path + u".html"_s);
    }
    if (!body)
        body = lookUp(table, path + u"/index.html"_s);
    if (!body)
        body = lookUp(table, u"index.html");

    AssetResponse response;
    response.headers.append({"Access-Control-Allow-Origin", config::origin().toUtf8()});
    if (!body) {
        response.mimeType = u"text/plain"_s;
        return response;
    }
    response.status = 200;
    response.mimeType = assetMimeType(*body, path);
    response.body = std::move(*body);
    return response;
}

AssetResponse serveAsset(QStringView address) {
    return serveAsset(assetTable(), address);
}

// Goes through serveAsset's fallbacks too, so an unknown key still yields the root index.html when
// that exists.
std::optional<QByteArray> assetBytes(QStringView key) {
    AssetResponse response = serveAsset(key);
    if (!response.found())
        return std::nullopt;
    return std::move(response.body);
}

} // namespace host
