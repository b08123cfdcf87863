/*
 * Checks Router's pure helpers and its history with data-driven Qt tests. Each *_data slot builds
 * a table of named columns, and QTest runs the slot of the same name once per row, where QFETCH
 * reads the columns by name. The rows fix how a path matches a route pattern, how path() and
 * queryParameter take an address apart, and how push and replace grow or swap the history list
 * while emitting changed.
 */
#include "app/Router.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

class TestRouter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Case and percent-encoding are ignored, and any run of final slashes is dropped, so "/kits//"
    // matches "/kits". A leading double slash, a further segment or a longer or shorter name does
    // not match. "//" still matches the root "/".
    void matches_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("matches");
        QTest::newRow("same") << u"/kits"_s << u"/kits"_s << true;
        QTest::newRow("capitals") << u"/KITS"_s << u"/kits"_s << true;
        QTest::newRow("mixed case") << u"/PdfView"_s << u"/pdfview"_s << true;
        QTest::newRow("final slash") << u"/kits/"_s << u"/kits"_s << true;
        QTest::newRow("two final slashes") << u"/kits//"_s << u"/kits"_s << true;
        QTest::newRow("percent-encoded") << u"/kit%73"_s << u"/kits"_s << true;
        QTest::newRow("leading double slash") << u"//kits"_s << u"/kits"_s << false;
        QTest::newRow("further segment") << u"/kits/12"_s << u"/kits"_s << false;
        QTest::newRow("longer name") << u"/kitsx"_s << u"/kits"_s << false;
        QTest::newRow("prefix only") << u"/kit"_s << u"/kits"_s << false;
        QTest::newRow("root") << u"/"_s << u"/"_s << true;
        QTest::newRow("root, final slash") << u"//"_s << u"/"_s << true;
        QTest::newRow("root is not kits") << u"/"_s << u"/kits"_s << false;
    }
    void matches() {
        QFETCH(QString, path);
        QFETCH(QString, pattern);
        QFETCH(bool, matches);
        QCOMPARE(Router::matches(path, pattern), matches);
    }

    // path() cuts everything from "?" or "#", drops a scheme-and-host origin, gives "/" for a bare
    // origin and adds a missing leading slash, so "kits" becomes "/kits".
    void pathLeavesQueryOut_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("path");
        QTest::newRow("plain") << u"/kits"_s << u"/kits"_s;
        QTest::newRow("query") << u"/pdfview?url=blob:http://lumbra.localhost/1"_s << u"/pdfview"_s;
        QTest::newRow("fragment") << u"/search#x"_s << u"/search"_s;
        QTest::newRow("under the origin") << u"http://lumbra.localhost/kits?a=1"_s << u"/kits"_s;
        QTest::newRow("origin alone") << u"http://lumbra.localhost"_s << u"/"_s;
        QTest::newRow("without leading slash") << u"kits"_s << u"/kits"_s;
    }
    void pathLeavesQueryOut() {
        QFETCH(QString, address);
        QFETCH(QString, path);
        QCOMPARE(Router(address).path(), path);
    }

    // Values are percent-decoded, including the two-byte escape for é, and "+" turns into a blank.
    // The first of two equal names wins. "url=" counts as present with an empty value, which is
    // why present and value are separate columns. An unencoded object address keeps its "://" and
    // slashes whole.
    void queryParameter_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("value");
        QTest::newRow("object address, not encoded")
            << u"/pdfview?url=blob:http://lumbra.localhost/4f0c-11"_s << u"url"_s << true
            << u"blob:http://lumbra.localhost/4f0c-11"_s;
        QTest::newRow("percent-encoded") << u"/pdfview?url=a%20b%C3%A9"_s << u"url"_s << true << u"a bé"_s;
        QTest::newRow("plus is a blank") << u"/x?q=a+b"_s << u"q"_s << true << u"a b"_s;
        QTest::newRow("first of two") << u"/x?url=1&url=2"_s << u"url"_s << true << u"1"_s;
        QTest::newRow("empty value") << u"/x?url="_s << u"url"_s << true << u""_s;
        QTest::newRow("fragment cut") << u"/x?url=1#frag"_s << u"url"_s << true << u"1"_s;
        QTest::newRow("absent") << u"/pdfview"_s << u"url"_s << false << u""_s;
        QTest::newRow("other name") << u"/pdfview?src=1"_s << u"url"_s << false << u""_s;
    }
    void queryParameter() {
        QFETCH(QString, address);
        QFETCH(QString, name);
        QFETCH(bool, present);
        QFETCH(QString, value);
        // The optional keeps an absent parameter apart from an empty one. The value is compared
        // only when present, since dereferencing an empty optional is undefined.
        const std::optional<QString> got = Router(address).queryParameter(name);
        QCOMPARE(got.has_value(), present);
        if (present)
            QCOMPARE(*got, value);
    }

    // The spy is made after construction, so only the three calls are counted. replace swaps the
    // single "/" entry for "/kits". The same address pushed twice adds two entries, not one, which
    // leaves the index at 2, the last of three.
    void pushAddsAndReplaceSwaps() {
        Router router(u"/"_s);
        QSignalSpy changed(&router, &Router::changed);
        router.replace(u"/kits"_s);
        QCOMPARE(router.history(), QStringList{u"/kits"_s});
        router.push(u"/search"_s);
        router.push(u"/search"_s);
        QCOMPARE(router.history(), (QStringList{u"/kits"_s, u"/search"_s, u"/search"_s}));
        QCOMPARE(router.historyIndex(), 2);
        QCOMPARE(router.address(), u"/search"_s);
        QCOMPARE(changed.count(), 3);
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, since Router needs no widgets. The
// moc include supplies the meta-object code for a Q_OBJECT class declared in a .cpp file.
QTEST_GUILESS_MAIN(TestRouter)
#include "tst_router.moc"
