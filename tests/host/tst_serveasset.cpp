/*
 * Exercises serveAsset, which maps a request address to a key in a table of brotli-compressed
 * entries. It returns the decompressed body with a status, a MIME type and headers, and writes one
 * standard-error line for each fallback name it tries. compiledTable rows use the table built into
 * the program and compare bodies with the source files. fixtureTable rows use FixtureTable, a
 * small table built here, to cover the fallbacks, MIME detection and damaged entries.
 * StderrCapture collects what a single call writes to standard error so that the lines can be
 * compared exactly.
 */
#include "host/AssetKeys.h"
#include "host/Assets.h"

#include "StderrCapture.h"

#include <QFile>
#include <QTest>

#include <brotli/encode.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// qFatal stops the whole run, because without the source file no body comparison means anything.
QByteArray sourceFile(const QString& relative) {
    QFile file(QStringLiteral(LUMBRA_SOURCE_DIR) + u'/' + relative);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(file.fileName()));
    return file.readAll();
}

std::vector<unsigned char> brotli(const QByteArray& data) {
    // The buffer gets the encoder's worst-case size plus a margin. `size` goes in as the buffer's
    // capacity and comes back as the length actually written, which resize() then keeps.
    std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(size_t(data.size())) + 64);
    size_t size = out.size();
    BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, size_t(data.size()),
                          reinterpret_cast<const uint8_t*>(data.constData()), &size, out.data());
    out.resize(size);
    return out;
}

// A small table of our own, for the fallbacks and the MIME rules.
struct FixtureTable {
    // Holds each key with its compressed bytes. `entries` is built from it at the end of the
    // constructor, in the same order.
    std::vector<std::pair<std::string, std::vector<unsigned char>>> data;
    std::vector<host::AssetEntry> entries;

    FixtureTable() {
        add("/kits.html", "<!DOCTYPE html><title>kits</title>");
        add("/docs/index.html", "<html><body>docs</body></html>");
        add("/a/b.txt", "plain words");
        add("/page.txt", "<html>\n</html>");
        add("/style.css", "body { color: red }");
        add("/data.json", "{}");
        add("/app.mjs", "export {}");
        add("/noext", "just text");
        add("/some.dir/file", "text");
        add("/picture.svg", QByteArray("\0\0\1\0", 4) + "svg in name");
        add("/picture.bin", "\x89PNG\r\n\x1a\n....");
        add("/upper.CSV", "a;b");
        add("/broken.html", "<html> the good one</html>");
        // These bytes are stored without compression. The row expects the "/broken.html" fallback
        // to answer instead, as for a missing key.
        data.emplace_back("/broken", std::vector<unsigned char>{0x1b, 0xff, 0x00, 0x42, 0x99});
        // 3004 bytes are compressed and then cut to half their compressed length, so decompression
        // runs out of input. There is no fallback key, so the address stays unfound.
        std::vector<unsigned char> truncated = brotli(QByteArray(3000, 'x') + "tail");
        truncated.resize(truncated.size() / 2);
        data.emplace_back("/truncated", truncated);
        for (const auto& [key, bytes] : data)
            entries.push_back({key, bytes});
    }
    // add() updates only `data`. A call made after construction must also push the matching entry,
    // as indexFallbackIsTheLastTry does.
    void add(const std::string& key, const QByteArray& content) { data.emplace_back(key, brotli(content)); }
    host::AssetTable table() const { return entries; }
};

} // namespace

class TestServeAsset : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void compiledTable_data();
    void compiledTable();
    void fixtureTable_data();
    void fixtureTable();
    void indexFallbackIsTheLastTry();
    void corsHeaderOnEveryAnswer();
    void everyKeyOfTheHeaderIsInTheTable();
    void windowIcon();
};

// With `file` empty and `mime` set, the answer is found but its body is not compared, as for the
// font. With both empty, a 404 is expected.
void TestServeAsset::compiledTable_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("file"); // empty: not found
    QTest::addColumn<QString>("mime");
    QTest::addColumn<QString>("stderrLine"); // empty: nothing written

    const QString qss = u"assets/lumbra.qss"_s;
    // The style sheet is plain text with an extension outside the table.
    QTest::newRow("full address") << u"http://lumbra.localhost/assets/lumbra.qss"_s << qss << u"text/html"_s
                                  << QString();
    // From here to "dot segments", each row writes the same asset in another form: origin in any
    // letter case, query and fragment dropped, one final slash removed, percent-decoding including
    // %2F, back-slashes read as slashes, and "." and empty segments removed.
    QTest::newRow("path only") << u"/assets/lumbra.qss"_s << qss << u"text/html"_s << QString();
    QTest::newRow("origin in capitals")
        << u"HTTP://Lumbra.LocalHost/assets/lumbra.qss"_s << qss << u"text/html"_s << QString();
    QTest::newRow("query") << u"http://lumbra.localhost/assets/lumbra.qss?v=2&x=/y"_s << qss << u"text/html"_s
                           << QString();
    QTest::newRow("fragment") << u"/assets/lumbra.qss#top?x"_s << qss << u"text/html"_s << QString();
    QTest::newRow("one final slash") << u"/assets/lumbra.qss/"_s << qss << u"text/html"_s << QString();
    QTest::newRow("percent-encoded") << u"/%61ssets%2Flumbra%2Eqss"_s << qss << u"text/html"_s << QString();
    QTest::newRow("back-slashes") << u"/assets\\icons\\search.svg"_s << u"assets/icons/search.svg"_s
                                  << u"image/svg+xml"_s << QString();
    QTest::newRow("dot segments and doubled slashes")
        << u"/./assets//./icons/org-chart.svg"_s << u"assets/icons/org-chart.svg"_s << u"image/svg+xml"_s
        << QString();
    QTest::newRow("logo by signature")
        << u"http://lumbra.localhost/logo-velqo.ico"_s << u"assets/public/logo-velqo.ico"_s
        << u"image/vnd.microsoft.icon"_s << QString();
    QTest::newRow("svg by extension") << u"/assets/icons/download.svg"_s << u"assets/icons/download.svg"_s
                                      << u"image/svg+xml"_s << QString();
    QTest::newRow("font by signature")
        << u"/fonts/Roboto-Medium.ttf"_s << QString() << u"font/ttf"_s << QString();

    // An empty path is looked up as index.html. The line shows the name tried and its ".html"
    // form, which is also missing.
    QTest::newRow("root") << u"http://lumbra.localhost/"_s << QString() << QString()
                          << u"asset index.html not found, trying index.html.html"_s;
    QTest::newRow("origin alone") << u"http://lumbra.localhost"_s << QString() << QString()
                                  << u"asset index.html not found, trying index.html.html"_s;
    QTest::newRow("viewer address")
        << u"http://lumbra.localhost/pdfview?url=blob:http://lumbra.localhost/4f2a"_s << QString()
        << QString() << u"asset pdfview not found, trying pdfview.html"_s;
    QTest::newRow("a route on reload")
        << u"/kits"_s << QString() << QString() << u"asset kits not found, trying kits.html"_s;
    QTest::newRow("unknown image") << u"/assets/missing.png"_s << QString() << QString()
                                   << u"asset assets/missing.png not found, trying assets/missing.png.html"_s;
    // An origin that doesn't match exactly, even as a longer host name, is not mapped through its
    // path. It ends up at the root lookup.
    QTest::newRow("other origin") << u"http://example.com/assets/lumbra.qss"_s << QString() << QString()
                                  << u"asset index.html not found, trying index.html.html"_s;
    QTest::newRow("origin as a prefix of another host")
        << u"http://lumbra.localhost.example.com/assets/lumbra.qss"_s << QString() << QString()
        << u"asset index.html not found, trying index.html.html"_s;
    // Invalid percent-encoded bytes become U+FFFD in the name tried. The rows below fix how many
    // replacement characters each kind of bad sequence gives.
    QTest::newRow("bad UTF-8")
        << u"/assets/lumbra%FF.qss"_s << QString() << QString()
        << u"asset assets/lumbra\uFFFD.qss not found, trying assets/lumbra\uFFFD.qss.html"_s;
    QTest::newRow("percent sign without two hex digits stays")
        << u"/assets/lumbra.q%G3s"_s << QString() << QString()
        << u"asset assets/lumbra.q%G3s not found, trying assets/lumbra.q%G3s.html"_s;
    QTest::newRow("percent sign at the end stays")
        << u"/kits%2"_s << QString() << QString() << u"asset kits%2 not found, trying kits%2.html"_s;
    QTest::newRow("cut UTF-8 sequence: one replacement character")
        << u"/kits%E9%80s"_s << QString() << QString()
        << u"asset kits\uFFFDs not found, trying kits\uFFFDs.html"_s;
    QTest::newRow("never-valid bytes: one each")
        << u"/k%C0%AF"_s << QString() << QString()
        << u"asset k\uFFFD\uFFFD not found, trying k\uFFFD\uFFFD.html"_s;
    QTest::newRow("encoded surrogate: one each")
        << u"/k%ED%A0%80"_s << QString() << QString()
        << u"asset k\uFFFD\uFFFD\uFFFD not found, trying k\uFFFD\uFFFD\uFFFD.html"_s;
    QTest::newRow("four-byte sequence") << u"/%F0%9F%93%84"_s << QString() << QString()
                                        << u"asset \U0001F4C4 not found, trying \U0001F4C4.html"_s;
    QTest::newRow("encoded UTF-8 letter")
        << u"/caf%C3%A9"_s << QString() << QString() << u"asset café not found, trying café.html"_s;
    // ".." is not resolved, so this name never matches the style sheet's key.
    QTest::newRow("parent segment stays") << u"/assets/icons/../lumbra.qss"_s << QString() << QString()
                                          << u"asset assets/icons/../lumbra.qss not found, trying "
                                             u"assets/icons/../lumbra.qss.html"_s;
}

void TestServeAsset::compiledTable() {
    QFETCH(QString, address);
    QFETCH(QString, file);
    QFETCH(QString, mime);
    QFETCH(QString, stderrLine);

    StderrCapture capture;
    const host::AssetResponse response = host::serveAsset(address);
    const QByteArray written = capture.text();

    // Standard error must hold exactly the expected line and its newline, or nothing at all.
    QCOMPARE(QString::fromLocal8Bit(written), stderrLine.isEmpty() ? QString() : stderrLine + u'\n');
    // `file` or `mime` being set marks a row whose address should be found.
    const bool expectFound = !file.isEmpty() || !mime.isEmpty();
    QCOMPARE(response.found(), expectFound);
    if (!expectFound) {
        QCOMPARE(response.status, 404);
        QVERIFY(response.body.isEmpty());
        return;
    }
    QCOMPARE(response.status, 200);
    QCOMPARE(response.mimeType, mime);
    if (!file.isEmpty())
        QCOMPARE(response.body, sourceFile(file));
}

void TestServeAsset::fixtureTable_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QByteArray>("body"); // empty: not found
    QTest::addColumn<QString>("mime");
    // The number of fallback lines written. Their text is not compared in these rows.
    QTest::addColumn<int>("stderrLines");

    QTest::newRow(".html try") << u"/kits"_s << QByteArray("<!DOCTYPE html><title>kits</title>")
                               << u"text/html"_s << 1;
    QTest::newRow(".html try with a final slash")
        << u"/kits/"_s << QByteArray("<!DOCTYPE html><title>kits</title>") << u"text/html"_s << 1;
    // "/docs" has no entry of its own and no "/docs.html" either. It is answered by
    // "/docs/index.html" after one logged try.
    QTest::newRow("/index.html try") << u"/docs"_s << QByteArray("<html><body>docs</body></html>")
                                     << u"text/html"_s << 1;
    QTest::newRow("windows separators")
        << u"/a\\b.txt"_s << QByteArray("plain words") << u"text/plain"_s << 0;
    // The content decides here over the ".txt" extension, which gives text/plain in the "windows
    // separators" row.
    QTest::newRow("html content in a .txt")
        << u"/page.txt"_s << QByteArray("<html>\n</html>") << u"text/html"_s << 0;
    QTest::newRow("css") << u"/style.css"_s << QByteArray("body { color: red }") << u"text/css"_s << 0;
    QTest::newRow("json") << u"/data.json"_s << QByteArray("{}") << u"application/json"_s << 0;
    QTest::newRow("mjs") << u"/app.mjs"_s << QByteArray("export {}") << u"text/javascript"_s << 0;
    // A name with no point, or a point only in a folder name, has no extension, and the answer
    // falls back to text/html.
    QTest::newRow("no point: the whole path")
        << u"/noext"_s << QByteArray("just text") << u"text/html"_s << 0;
    QTest::newRow("point only in a folder name")
        << u"/some.dir/file"_s << QByteArray("text") << u"text/html"_s << 0;
    // The ".svg" extension decides the type, whatever the first bytes are.
    QTest::newRow("svg ignores the signature")
        << u"/picture.svg"_s << QByteArray("\0\0\1\0svg in name", 15) << u"image/svg+xml"_s << 0;
    QTest::newRow("signature wins over extension")
        << u"/picture.bin"_s << QByteArray("\x89PNG\r\n\x1a\n....") << u"image/png"_s << 0;
    QTest::newRow("extension in capitals") << u"/upper.CSV"_s << QByteArray("a;b") << u"text/csv"_s << 0;
    // The damaged entry is treated as missing, so the ".html" try answers, with one logged line.
    QTest::newRow("damaged entry counts as not found")
        << u"/broken"_s << QByteArray("<html> the good one</html>") << u"text/html"_s << 1;
    QTest::newRow("truncated entry counts as not found") << u"/truncated"_s << QByteArray() << QString() << 1;
}

void TestServeAsset::fixtureTable() {
    QFETCH(QString, address);
    QFETCH(QByteArray, body);
    QFETCH(QString, mime);
    QFETCH(int, stderrLines);

    // A fresh table is built for each row, so no row depends on another.
    const FixtureTable fixture;
    StderrCapture capture;
    const host::AssetResponse response = host::serveAsset(fixture.table(), address);
    // Only the newlines are counted, that is the number of fallback lines written.
    QCOMPARE(capture.text().count('\n'), stderrLines);
    QCOMPARE(response.found(), !body.isEmpty());
    QCOMPARE(response.body, body);
    if (response.found())
        QCOMPARE(response.mimeType, mime);
}

void TestServeAsset::indexFallbackIsTheLastTry() {
    FixtureTable fixture;
    // add() fills `data` only, so the next line appends the matching entry by hand.
    fixture.add("/index.html", "<!doctype html><div id=root></div>");
    fixture.entries.push_back({fixture.data.back().first, fixture.data.back().second});
    StderrCapture capture;
    const host::AssetResponse response = host::serveAsset(fixture.table(), u"/pdfview?url=x");
    // Only the ".html" try is logged. The final try of "/index.html", which answers, writes no
    // line of its own.
    QCOMPARE(capture.text(), QByteArray("asset pdfview not found, trying pdfview.html\n"));
    QCOMPARE(response.body, QByteArray("<!doctype html><div id=root></div>"));
    QCOMPARE(response.mimeType, u"text/html"_s);
}

void TestServeAsset::corsHeaderOnEveryAnswer() {
    // The capture keeps the not-found line of the second address out of the test output.
    StderrCapture capture;
    // A found answer and a not-found answer both carry exactly one header, which allows the
    // application's own origin.
    for (QStringView address : {u"/assets/lumbra.qss", u"/nothing/here"}) {
        const host::AssetResponse response = host::serveAsset(address);
        QCOMPARE(response.headers.size(), 1);
        QCOMPARE(response.headers[0].first, QByteArray("Access-Control-Allow-Origin"));
        QCOMPARE(response.headers[0].second, QByteArray("http://lumbra.localhost"));
    }
}

void TestServeAsset::everyKeyOfTheHeaderIsInTheTable() {
    using namespace host::assetkeys;
    for (QStringView key : {styleSheet, logo, orgChartIcon, searchIcon, downloadIcon, robotoRegular,
                            robotoMedium, robotoBold, robotoItalic}) {
        const std::optional<QByteArray> bytes = host::assetBytes(key);
        QVERIFY2(bytes && !bytes->isEmpty(), qPrintable(key.toString()));
    }
    // The table holds the compressed form only.
    for (const host::AssetEntry& entry : host::assetTable())
        if (entry.key == "/fonts/Roboto-Regular.ttf")
            QVERIFY(qsizetype(entry.compressed.size()) < host::assetBytes(robotoRegular)->size());
}

void TestServeAsset::windowIcon() {
    const auto icon = host::windowIconRgba();
    // 32 by 32 pixels with 4 bytes each (RGBA) gives 4096 bytes, and alpha is the byte at offset
    // 3.
    QCOMPARE(icon.size(), 4096u);
    int white = 0, coloured = 0;
    for (size_t i = 0; i < icon.size(); i += 4) {
        QCOMPARE(icon[i + 3], 255); // fully opaque
        if (icon[i] == 255 && icon[i + 1] == 255 && icon[i + 2] == 255)
            ++white;
        else
            ++coloured;
    }
    // The wide logo leaves white bands above and below it.
    QVERIFY(white > 32 * 16);
    QVERIFY(coloured > 32 * 3);
    for (int x = 0; x < 32; ++x) {
        // Pixel (x, y) starts at byte (y * 32 + x) * 4. The top row is checked on its red byte and
        // the bottom row on its green byte.
        QCOMPARE(icon[size_t(x) * 4], 255);                   // top row
        QCOMPARE(icon[(31u * 32u + size_t(x)) * 4 + 1], 255); // bottom row
    }
}

QTEST_GUILESS_MAIN(TestServeAsset)
#include "tst_serveasset.moc"
