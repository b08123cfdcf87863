// The three catalogue operations on real database files, through the real bridge and the real
// Documents folder service.

#include "catalogue/Database.h"

#include "base/NumberText.h"
#include "tests/support/CatalogueFixture.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <sqlite3.h>

#include <thread>
#include <vector>

using namespace Qt::StringLiterals;
using testsupport::kit;
using testsupport::kitCodes;
using testsupport::line;
using testsupport::wait;

namespace {

// Codes of the items in the order given, so a listing's order can be compared as a single list.
QStringList itemCodes(const ItemList& items) {
    QStringList out;
    for (const Item& i : items)
        out.append(i.id);
    return out;
}

// The catalogue as text, to compare whole catalogues: "kit(name,family,price,new)[line=qty@price ...]".
QString describe(const KitList& kits) {
    QStringList out;
    // Kits keep the order the load gave, and each kit's lines the order its items container
    // yields, so two texts match only if order, codes, names, families, prices, quantities and the
    // new flag all match.
    for (const KitPtr& k : kits) {
        QStringList lines;
        for (const auto& e : k->items)
            lines.append(e.key + u'=' + numberText(e.value.qty) + u'@' + numberText(e.value.item.price));
        out.append(k->id + u'(' + k->name + u',' + k->family + u',' + numberText(k->price) + u',' +
                   (k->is_new ? u"true"_s : u"false"_s) + u")["_s + lines.join(u' ') + u']');
    }
    return out.join(u' ');
}

// What PRAGMA integrity_check answers for the file, read by a connection of its own.
QString integrity(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    QString out;
    // If opening or preparing fails, SQLite's error message becomes the answer and st stays null,
    // so the loop is skipped and the caller's comparison with "ok" fails showing the reason;
    // sqlite3_finalize and sqlite3_close accept null handles, so cleanup needs no branch.
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK ||
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) != SQLITE_OK)
        out = QString::fromUtf8(sqlite3_errmsg(db));
    // Every result row is appended without a separator: a sound file answers with the single row
    // "ok", and a damaged one with its problem rows run together.
    while (st && sqlite3_step(st) == SQLITE_ROW)
        out += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// Starting catalogue for several tests: two kits that share article A1, so three lines but only
// two distinct items, A1 and A2, which is why later checks expect two items.
const QJsonArray kOldCatalogue{
    kit(u"K1"_s, u"Ancien"_s, 10, {line(u"A1"_s, u"Vis"_s, 1, 4), line(u"A2"_s, u"Écrou"_s, 2, 5)}),
    kit(u"K2"_s, u"Autre"_s, 20, {line(u"A1"_s, u"Vis"_s, 1, 1)}),
};

} // namespace

// Each private slot is a test function; the fixture supplies the database file, its folder and
// helpers to create, fill and replace the catalogue, each reporting success as an empty string.
class TestDatabase : public QObject {
    Q_OBJECT
    testsupport::CatalogueFixture fixture;

private Q_SLOTS:
    // QtTest calls init before every test function, so each test starts by creating the database
    // and stops at once if that reports an error.
    void init() { QCOMPARE(fixture.createDatabase(), QString()); }

    // Writes four kits through replace and reads them back: a name with quotes and an SQL fragment
    // must come back unchanged, and the families given as text, undefined, null or empty show how
    // loading treats a missing family.
    void roundTrip() {
        const QJsonArray list{
            kit(u"007"_s, u"Kit « d'été »; DROP TABLE kits; --"_s, 10,
                {line(u"0042"_s, u"Crochet \"double\" 日本語"_s, 12.5, 3)}, u"Quincaillerie"_s, true),
            kit(u"K2"_s, u"Sans famille"_s, 12.5, {line(u"A1"_s, u"Vis"_s, 2, 1)}, QJsonValue::Undefined),
            kit(u"K3"_s, u"Famille nulle"_s, 1, {line(u"A1"_s, u"Vis"_s, 2, 1)}, QJsonValue::Null),
            kit(u"K4"_s, u"Famille vide"_s, 1, {line(u"A1"_s, u"Vis"_s, 2, 1)}, u""_s),
        };
        QCOMPARE(fixture.replace(list), QString());
        const auto kits = wait(loadKits());
        QVERIFY2(kits.has_value(), qPrintable(kits.error()));
        QCOMPARE(kitCodes(*kits), (QStringList{u"007"_s, u"K2"_s, u"K3"_s, u"K4"_s}));
        const Kit& first = *kits->first();
        QCOMPARE(first.name, u"Kit « d'été »; DROP TABLE kits; --"_s);
        QCOMPARE(first.family, u"Quincaillerie"_s);
        // Kit prices come back multiplied by 1.19: 10 * 1.19 in double is 11.899999999999999, and
        // the line's item price 12.5 becomes 14.875.
        QCOMPARE(first.price, 11.899999999999999);
        QCOMPARE(first.is_new, true);
        QCOMPARE(first.items.keys(), QStringList{u"0042"_s});
        QCOMPARE(first.items.value(u"0042"_s).item,
                 (Item{u"0042"_s, u"Crochet \"double\" 日本語"_s, 14.875}));
        QCOMPARE(first.items.value(u"0042"_s).qty, 3.0);
        QCOMPARE(kits->at(1)->price, 14.875);
        QCOMPARE(kits->at(1)->is_new, false);
        // A family given as undefined or as null loads as Autres, but an empty family stays empty.
        QCOMPARE(kits->at(1)->family, u"Autres"_s);
        QCOMPARE(kits->at(2)->family, u"Autres"_s);
        QCOMPARE(kits->at(3)->family, u""_s);

        const auto items = wait(loadItems());
        QVERIFY2(items.has_value(), qPrintable(items.error()));
        // Four kits but two items: A1, which three kits share, is stored once, and loadItems gives
        // prices without the 1.19 factor.
        QCOMPARE(items->size(), 2);
        QCOMPARE(items->first(), (Item{u"0042"_s, u"Crochet \"double\" 日本語"_s, 12.5})); // stored price
    }

    // Each text becomes a code suffix, a name and a family, so an embedded NUL, control
    // characters, noncharacters, an emoji, a text of 1 << 20 = 1048576 characters and a text of
    // spaces must all survive writing and reading.
    void unusualTextsRoundTrip() {
        // texts that need care on every step of the way, as codes, names and families
        const QList<QString> texts{QString::fromUtf16(u"nul\0in", 6), u"😀 l'été — ✓ 日本語"_s,
                                   u"\x01\t\n\x1f\x7f \\ \" / ;--"_s, u"\u2028\uFFFF\U0010FFFF"_s,
                                   QString(u'é').repeated(1 << 20),   u"  "_s};
        QJsonArray list;
        for (const QString& text : texts)
            list.append(kit(u"K"_s + text, text, 1, {line(u"A"_s + text, text, 2, 3)}, text));
        QCOMPARE(fixture.replace(list), QString());
        const auto kits = wait(loadKits());
        QVERIFY(kits.has_value());
        QCOMPARE(kits->size(), texts.size());
        const auto items = wait(loadItems());
        QCOMPARE(items->size(), texts.size());
        // Kits and items come back in the order of the texts, so index i of each list is compared
        // with text i; loadItems gives the item price 2 as written.
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const Kit& k = *kits->at(i);
            QCOMPARE(k.id, u"K"_s + texts[i]);
            QCOMPARE(k.name, texts[i]);
            QCOMPARE(k.family, texts[i]);
            QCOMPARE(k.items.value(u"A"_s + texts[i]).item.name, texts[i]);
            QCOMPARE(items->at(i), (Item{u"A"_s + texts[i], texts[i], 2}));
        }
    }

    // Each row puts a raw SQL literal into kits.is_new, so the loader meets integers, reals, NULL
    // and texts; only lowercase 'true' and values equal to one, such as '1', ' 01 ' and 1.0, read
    // as new, while 'TRUE' and 'yes' do not.
    void isNewAsStored_data() {
        QTest::addColumn<QString>("stored"); // an SQL literal
        QTest::addColumn<bool>("isNew");
        QTest::newRow("'true'") << u"'true'"_s << true;
        QTest::newRow("1") << u"1"_s << true;
        QTest::newRow("'1'") << u"'1'"_s << true;
        QTest::newRow("' 01 '") << u"' 01 '"_s << true;
        QTest::newRow("1.0") << u"1.0"_s << true;
        QTest::newRow("'false'") << u"'false'"_s << false;
        QTest::newRow("0") << u"0"_s << false;
        QTest::newRow("NULL") << u"NULL"_s << false;
        QTest::newRow("'TRUE'") << u"'TRUE'"_s << false;
        QTest::newRow("'yes'") << u"'yes'"_s << false;
    }
    void isNewAsStored() {
        QFETCH(QString, stored);
        QFETCH(bool, isNew);
        // The literal is spliced into the INSERT as it stands, so it keeps its SQL type; the items
        // and kits_items rows are needed because a kit without a resolvable line is left out of
        // loadKits, as listingOrderAndJoins shows.
        QCOMPARE(
            fixture.exec(
                u"INSERT INTO kits VALUES ('K', 'k', 1, %1, 'F');"
                "INSERT INTO items VALUES ('A', 'a', 1); INSERT INTO kits_items VALUES ('K', 'A', 1);"_s.arg(
                    stored)),
            QString());
        const auto kits = wait(loadKits());
        QVERIFY(kits.has_value());
        QCOMPARE(kits->first()->is_new, isNew);
    }

    // The is_new value as the service sends it in JSON: true and 1 mean new; false, 0 and null do
    // not.
    void isNewFromService_data() {
        QTest::addColumn<QJsonValue>("given");
        QTest::addColumn<bool>("isNew");
        QTest::newRow("true") << QJsonValue(true) << true;
        QTest::newRow("false") << QJsonValue(false) << false;
        QTest::newRow("1") << QJsonValue(1) << true;
        QTest::newRow("0") << QJsonValue(0) << false;
        QTest::newRow("left out") << QJsonValue(QJsonValue::Null) << false;
    }
    void isNewFromService() {
        QFETCH(QJsonValue, given);
        QFETCH(bool, isNew);
        QJsonObject k = kit(u"K"_s, u"k"_s, 1, {line(u"A"_s, u"a"_s, 1, 1)});
        // Sets the is_new key to the given value, null included, so that value is what replace
        // receives.
        k[u"is_new"_s] = given;
        QCOMPARE(fixture.replace(QJsonArray{k}), QString());
        QCOMPARE(wait(loadKits())->first()->is_new, isNew);
    }

    // Builds the tables by hand to check which kits and articles a load keeps and in what order.
    void listingOrderAndJoins() {
        // rows arrive for 10, A2, 9 and A1; K0 has no line, L1's only article has no row, L2
        // loses one line, and article FREE belongs to no kit
        QCOMPARE(fixture.exec(u"INSERT INTO kits VALUES ('10', 'a', 1, 0, 'F'), ('A2', 'b', 1, 0, 'F'),"
                              " ('9', 'c', 1, 0, 'F'), ('A1', 'd', 1, 0, 'F'), ('K0', 'e', 1, 0, 'F'),"
                              " ('L1', 'f', 1, 0, 'F'), ('L2', 'g', 1, 0, 'F');"
                              "INSERT INTO items VALUES ('X', 'x', 1), ('7', 'y', 2), ('FREE', 'z', 3);"
                              "INSERT INTO kits_items VALUES ('10', 'X', 1), ('A2', 'X', 1), ('9', 'X', 1),"
                              " ('A1', 'X', 1), ('L1', 'GONE', 1), ('L2', 'GONE', 1), ('L2', 'X', 4),"
                              " ('L2', '7', 5), ('NOKIT', 'X', 1);"_s),
                 QString());
        const auto kits = wait(loadKits());
        QVERIFY(kits.has_value());
        // Kits come back as 9, 10, A2, A1, not in insertion order, then L2; K0 has no line and
        // L1's only line names the missing article GONE, so both are left out, and the line for
        // NOKIT, which has no kits row, adds nothing.
        QCOMPARE(kitCodes(*kits), (QStringList{u"9"_s, u"10"_s, u"A2"_s, u"A1"_s, u"L2"_s}));
        // L2 keeps only the lines whose article exists, listed as 7 then X although X was inserted
        // first.
        QCOMPARE(kits->last()->items.keys(), (QStringList{u"7"_s, u"X"_s}));
        const auto items = wait(loadItems());
        // loadItems lists every items row in insertion order, including FREE, which no kit uses.
        QCOMPARE(itemCodes(*items), (QStringList{u"X"_s, u"7"_s, u"FREE"_s}));
    }

    void numbersAsStored() {
        // NULL price and quantity, a price held as text
        QCOMPARE(fixture.exec(u"INSERT INTO kits VALUES ('K', 'k', NULL, 0, 'F');"
                              "INSERT INTO items VALUES ('A', 'a', 'sur devis'), ('B', 'b', 2.5);"
                              "INSERT INTO kits_items VALUES ('K', 'A', NULL), ('K', 'B', 3);"_s),
                 QString());
        const auto kits = wait(loadKits());
        QVERIFY(kits.has_value());
        const Kit& k = *kits->first();
        // A NULL kit price loads as 0 and a NULL quantity as 0, while the text price 'sur devis'
        // loads as NaN, both inside the kit and in loadItems.
        QCOMPARE(k.price, 0.0);
        QVERIFY(std::isnan(k.items.value(u"A"_s).item.price));
        QCOMPARE(k.items.value(u"A"_s).qty, 0.0);
        // The expected value is the same double product 2.5 * 1.19, so the exact comparison holds;
        // loadItems gives the stored 2.5.
        QCOMPARE(k.items.value(u"B"_s).item.price, 2.5 * 1.19);
        const auto items = wait(loadItems());
        QVERIFY(std::isnan(items->first().price));
        QCOMPARE(items->at(1).price, 2.5);
    }

    void codesStoredAsNumbers() {
        // code columns without TEXT affinity, as another program may have made them: codes that
        // come back as integers or reals are their decimal texts, and 7 and '7' are one kit
        QCOMPARE(
            fixture.exec(u"DROP TABLE kits_items; DROP TABLE items; DROP TABLE kits;"
                         "CREATE TABLE kits (id UNIQUE, name, price, is_new, family);"
                         "CREATE TABLE items (id UNIQUE, name, price);"
                         "CREATE TABLE kits_items (kitId, itemId, qty, UNIQUE (kitId, itemId));"
                         "INSERT INTO kits VALUES (7, 'sept', 1, 0, 'F'), ('7', 'autre', 2, 1, 'G'),"
                         " (2.5, 'deux', 1, 0, 'F'), (1e21, 'grand', 1, 0, 'F'), ('007', 'zéros', 1, 0, 'F');"
                         "INSERT INTO items VALUES (9007199254740993, 'long', 1), (0.1, 'dixième', 2);"
                         "INSERT INTO kits_items VALUES (7, 9007199254740993, 1), ('7', 0.1, 2),"
                         " (2.5, 0.1, 3), (1e21, 0.1, 4), ('007', 0.1, 5);"_s),
            QString());
        const auto kits = wait(loadKits());
        QVERIFY2(kits.has_value(), qPrintable(kits.error()));
        // Integer 7 and text '7' merge into one kit; 2.5 keeps its shortest decimal text, 1e21 is
        // written as 1e+21, and '007', stored as text, keeps its zeros.
        QCOMPARE(kitCodes(*kits), (QStringList{u"7"_s, u"2.5"_s, u"1e+21"_s, u"007"_s}));
        const Kit& seven = *kits->first();
        QCOMPARE(seven.name, u"sept"_s); // from its first row
        // Kit 7 gathers the lines of both the 7 and the '7' rows; 9007199254740993 keeps its final
        // 3, which a double cannot hold because it is 2^53 + 1.
        QCOMPARE(seven.items.keys(), (QStringList{u"9007199254740993"_s, u"0.1"_s}));
        QCOMPARE(seven.items.value(u"0.1"_s).qty, 2.0);
        QCOMPARE(seven.items.value(u"0.1"_s).item.id, u"0.1"_s);
        const auto items = wait(loadItems());
        QCOMPARE(itemCodes(*items), (QStringList{u"9007199254740993"_s, u"0.1"_s}));
    }

    // K1 is listed twice, its first entry repeats article A, and A appears again in K2 with other
    // values, so the load shows which entry wins for kits, lines and items.
    void lastValueWins() {
        const QJsonArray list{
            kit(u"K1"_s, u"premier"_s, 1, {line(u"A"_s, u"a1"_s, 1, 2), line(u"A"_s, u"a2"_s, 1, 3)}),
            kit(u"K2"_s, u"autre"_s, 5, {line(u"A"_s, u"a3"_s, 9, 1)}),
            kit(u"K1"_s, u"second"_s, 2, {line(u"B"_s, u"b"_s, 1, 4), line(u"A"_s, u"a4"_s, 7, 6)}, u"G"_s,
                true),
        };
        QCOMPARE(fixture.replace(list), QString());
        // Expected prices go through numberText as describe does, so they compare as the same
        // text.
        const QString a = numberText(7 * 1.19);
        // K1 takes everything from its second entry: name second, family G, price 2 * 1.19, new,
        // and only the lines B qty 4 and A qty 6. A's price 7 comes from the last line naming A,
        // so K1 and K2 both show 7 * 1.19, and B's 1 * 1.19 prints as 1.19.
        QCOMPARE(describe(*wait(loadKits())),
                 u"K1(second,G,%1,true)[A=6@%2 B=4@1.19] K2(autre,Famille,%3,false)[A=1@%2]"_s.arg(
                     numberText(2 * 1.19), a, numberText(5 * 1.19)));
        const auto items = wait(loadItems());
        QCOMPARE(items->size(), 2);
        // Two items, and A holds the name a4 and price 7 from the last line naming it.
        QCOMPARE(items->first(), (Item{u"A"_s, u"a4"_s, 7}));
    }

    void emptyListEmptiesTables() {
        QCOMPARE(fixture.replace(kOldCatalogue), QString());
        // LONE belongs to no kit, so its removal shows that replace clears the whole items table,
        // not only the items the old catalogue named.
        QCOMPARE(fixture.exec(u"INSERT INTO items VALUES ('LONE', 'l', 1)"_s), QString());
        QCOMPARE(fixture.replace(QJsonArray()), QString());
        QCOMPARE(wait(loadKits()), (std::expected<KitList, QString>(KitList())));
        QCOMPARE(wait(loadItems()), (std::expected<ItemList, QString>(ItemList())));
    }

    void wrongFormLeavesCatalogue() {
        QCOMPARE(fixture.replace(kOldCatalogue), QString());
        const QString before = describe(*wait(loadKits()));
        QJsonArray list = kOldCatalogue;
        list.append(QJsonObject{{u"code"_s, 12}, {u"name"_s, u"n"_s}, {u"products"_s, QJsonArray()}});
        // The third kit has a number as its code; the message names the kit by its position,
        // counted from 1.
        QCOMPARE(fixture.replace(list), u"Liste de kits invalide : le kit n° 3 n'a pas de code texte"_s);
        QCOMPARE(fixture.replace(QJsonObject()),
                 u"Liste de kits invalide : ce n'est pas une liste de kits"_s);
        // Neither rejected input changed what a load returns.
        QCOMPARE(describe(*wait(loadKits())), before);
    }

    void failureHalfWayShowsNothing() {
        // The trigger makes any insert of an item with a negative price abort, so a replace can
        // fail after some rows are already written.
        QCOMPARE(fixture.createDatabase(u"CREATE TRIGGER no_free BEFORE INSERT ON items WHEN NEW.price < 0"
                                        " BEGIN SELECT RAISE(ABORT, 'prix négatif'); END;"_s),
                 QString());
        QCOMPARE(fixture.replace(kOldCatalogue), QString());
        const QString before = describe(*wait(loadKits()));
        QJsonArray list = kOldCatalogue;
        // K9 goes second, after K1, so its item priced -1 fails once K1's rows are in.
        list.insert(1, kit(u"K9"_s, u"n"_s, 1, {line(u"A9"_s, u"a"_s, -1, 1)}));
        QCOMPARE(fixture.replace(list), u"error returned from database: (code: 1811) prix négatif"_s);
        // the next load replaces the connection left in the transaction, which rolls it back
        QCOMPARE(describe(*wait(loadKits())), before);
        // Still only A1 and A2; neither K1's partial rows nor A9 remain.
        QCOMPARE(wait(loadItems())->size(), 2);
    }

    // A second connection holds a write transaction with an uncommitted delete of every line, to
    // see how replace and loads behave while another program writes.
    void lockedDatabase() {
        QCOMPARE(fixture.replace(kOldCatalogue), QString());
        const QString before = describe(*wait(loadKits()));
        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open(fixture.databasePath().toUtf8().constData(), &other), SQLITE_OK);
        // BEGIN IMMEDIATE takes the write lock at once, and the delete stays pending until the
        // ROLLBACK below.
        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE; DELETE FROM kits_items;", nullptr, nullptr, nullptr),
                 SQLITE_OK);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(fixture.replace(QJsonArray{kit(u"N"_s, u"n"_s, 1, {line(u"A"_s, u"a"_s, 1, 1)})}),
                 u"error returned from database: (code: 5) database is locked"_s);
        // The replace must report code 5 within 10 seconds rather than wait until the lock is
        // released.
        QVERIFY(timer.elapsed() < 10000);
        // reads go on while the other program writes; nothing of either change shows
        QCOMPARE(describe(*wait(loadKits())), before);
        QCOMPARE(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);
        QCOMPARE(describe(*wait(loadKits())), before);
        // Once the other connection has rolled back and closed, the same replace succeeds.
        QCOMPARE(fixture.replace(QJsonArray{kit(u"N"_s, u"n"_s, 1, {line(u"A"_s, u"a"_s, 1, 1)})}),
                 QString());
        QCOMPARE(kitCodes(*wait(loadKits())), QStringList{u"N"_s});
    }

    void replaceUnderReader() {
        // Another program holds a read transaction while the catalogue grows past the bridge's
        // page cache (SQLite's default of 2 MB): the replace fails at its commit instead of
        // waiting out the lock for every new page, and the load queued behind it runs.
        QCOMPARE(fixture.replace(kOldCatalogue), QString());
        const QString before = describe(*wait(loadKits()));
        QJsonArray large;
        // 4000 kits of 10 lines with long names make a catalogue far larger than the cache.
        for (int k = 0; k < 4000; ++k) {
            QJsonArray lines;
            for (int l = 0; l < 10; ++l) {
                const int a = (k * 7 + l * 131) % 12000;
                lines.append(line(u"A%1"_s.arg(a, 6, 10, QChar(u'0')),
                                  u"Article %1 — vis à tête fraisée, inox A2"_s.arg(a), 1 + a % 50, 1 + l));
            }
            large.append(
                kit(u"KIT-%1"_s.arg(k), u"Kit %1 de montage pour façade ventilée"_s.arg(k), k, lines));
        }

        sqlite3* reader = nullptr;
        QCOMPARE(sqlite3_open(fixture.databasePath().toUtf8().constData(), &reader), SQLITE_OK);
        // BEGIN followed by a SELECT opens a read transaction that stays open until the COMMIT
        // below.
        QCOMPARE(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM kits;", nullptr, nullptr, nullptr),
                 SQLITE_OK);
        // Both operations are queued without waiting, the load behind the replace.
        auto replaced = replaceCatalogue(large);
        auto next = loadKits();
        QCOMPARE(wait(replaced, 60000).error(),
                 u"error returned from database: (code: 5) database is locked"_s);
        const auto kits = wait(next, 60000);
        QVERIFY(kits.has_value());
        QCOMPARE(describe(*kits), before);
        QCOMPARE(sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(reader);

        // After the failed commit the file passes SQLite's integrity check and still holds the old
        // catalogue.
        QCOMPARE(integrity(fixture.databasePath()), u"ok"_s);
        QCOMPARE(describe(*wait(loadKits())), before);
        QCOMPARE(fixture.replace(large), QString());
        // Shift binds tighter than the comparison: the file must exceed 3 << 20 = 3145728 bytes,
        // so the catalogue does outgrow the cache.
        QVERIFY(QFileInfo(fixture.databasePath()).size() > 3 << 20);
        QCOMPARE(wait(loadKits())->size(), large.size());
    }

    // With the folder gone, each operation fails with code 14, and none of them creates the folder
    // again.
    void noFolder() {
        fixture.removeDatabaseFolder();
        const QString error = u"error returned from database: (code: 14) unable to open database file"_s;
        QCOMPARE(wait(loadKits()).error(), error);
        QCOMPARE(wait(loadItems()).error(), error);
        QCOMPARE(fixture.replace(kOldCatalogue), error);
        QVERIFY(!QFileInfo::exists(fixture.databaseFolder()));
    }

    // A folder with no catalogue tables in it: each operation reports the first missing table it
    // meets.
    void emptyFolder() {
        fixture.removeDatabaseFolder();
        QVERIFY(QDir().mkpath(fixture.databaseFolder()));
        QCOMPARE(wait(loadKits()).error(),
                 u"error returned from database: (code: 1) no such table: kits_items"_s);
        QCOMPARE(wait(loadItems()).error(),
                 u"error returned from database: (code: 1) no such table: items"_s);
        QCOMPARE(fixture.replace(kOldCatalogue),
                 u"error returned from database: (code: 1) no such table: kits_items"_s);
        // replace wrote nothing, so the path has size zero.
        QCOMPARE(QFileInfo(fixture.databasePath()).size(), 0);
    }

    void notADatabase() {
        QFile file(fixture.databasePath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // 29 bytes of text repeated 100 times, 2900 bytes in all, where the database should be;
        // loading and replacing both report code 26.
        file.write(QByteArray("Bon de commande;rien d'autre\n").repeated(100));
        file.close();
        QCOMPARE(wait(loadKits()).error(),
                 u"error returned from database: (code: 26) file is not a database"_s);
        QCOMPARE(fixture.replace(kOldCatalogue),
                 u"error returned from database: (code: 26) file is not a database"_s);
    }

    void overlappingOperations() {
        // two windows load while updates run: every statement finds its database open, and the
        // loads queued before an update see the catalogue before it, those after it the new one
        const QJsonArray newList{kit(u"N1"_s, u"Nouveau"_s, 3, {line(u"B1"_s, u"b"_s, 1, 1)})};
        QCOMPARE(fixture.replace(kOldCatalogue), QString());
        for (int round = 0; round < 4; ++round) {
            // Even rounds switch to the new list and odd rounds switch back, so the catalogue goes
            // old, new, old, new, old.
            const bool toNew = round % 2 == 0;
            const QString previous = describe(*wait(loadKits()));
            // Order matters: kitsA, kitsB and itemsA are queued before the first update, kitsC and
            // itemsB between the updates, and kitsD after both; nothing is awaited until all are
            // queued.
            auto kitsA = loadKits();
            auto kitsB = loadKits();
            auto itemsA = loadItems();
            auto update = replaceCatalogue(toNew ? newList : kOldCatalogue);
            auto kitsC = loadKits();
            auto itemsB = loadItems();
            // The second update writes the same list again, so kitsD must equal kitsC.
            auto update2 = replaceCatalogue(toNew ? newList : kOldCatalogue);
            auto kitsD = loadKits();
            for (auto* f : {&kitsA, &kitsB, &kitsC, &kitsD})
                QVERIFY2(wait(*f).has_value(), qPrintable(wait(*f).error()));
            QVERIFY(wait(itemsA).has_value());
            QVERIFY(wait(itemsB).has_value());
            QVERIFY(wait(update).has_value());
            QVERIFY(wait(update2).has_value());
            QCOMPARE(describe(*wait(kitsA)), previous);
            QCOMPARE(describe(*wait(kitsB)), previous);
            QCOMPARE(kitCodes(*wait(kitsC)), toNew ? QStringList{u"N1"_s} : (QStringList{u"K1"_s, u"K2"_s}));
            QCOMPARE(describe(*wait(kitsD)), describe(*wait(kitsC)));
            QCOMPARE(itemCodes(*wait(itemsB)),
                     toNew ? QStringList{u"B1"_s} : (QStringList{u"A1"_s, u"A2"_s}));
        }
    }

    // Operations asked from several threads at once, each chain's answers coming in on the
    // bridge's and the pool's threads: every operation ends once, with a whole catalogue.
    void operationsFromSeveralThreads() {
        const QJsonArray newList{kit(u"N1"_s, u"Nouveau"_s, 3, {line(u"B1"_s, u"b"_s, 1, 1)})};
        QCOMPARE(fixture.replace(kOldCatalogue), QString());
        const QString before = describe(*wait(loadKits()));
        QCOMPARE(fixture.replace(newList), QString());
        const QString after = describe(*wait(loadKits()));
        // 4 threads with 15 rounds queue 60 kit loads and 60 item loads; a thread replaces when r
        // % 5 equals t % 5, at rounds t, t + 5 and t + 10, 12 replaces in all, and (r + t) % 2
        // picks the list, so thread 0 writes old, new, old.
        constexpr int threads = 4, rounds = 15;
        // Each thread appends only to its own slot t, so the lists need no lock, and they are read
        // only after every thread is joined.
        QList<QFuture<std::expected<KitList, QString>>> kits[threads];
        QList<QFuture<std::expected<ItemList, QString>>> items[threads];
        QList<QFuture<std::expected<ExecuteResult, QString>>> updates[threads];
        std::vector<std::thread> askers;
        for (int t = 0; t < threads; ++t)
            askers.emplace_back([&, t] {
                for (int r = 0; r < rounds; ++r) {
                    kits[t].append(loadKits());
                    items[t].append(loadItems());
                    if (r % 5 == t % 5)
                        updates[t].append(replaceCatalogue((r + t) % 2 ? newList : kOldCatalogue));
                }
            });
        for (std::thread& asker : askers)
            asker.join();
        for (int t = 0; t < threads; ++t) {
            for (const auto& f : kits[t]) {
                const auto got = wait(f);
                QVERIFY2(got, qPrintable(got.error()));
                // Each load must see one whole catalogue, before or after; a mix of the two fails
                // and prints what it saw.
                QVERIFY2(describe(*got) == before || describe(*got) == after, qPrintable(describe(*got)));
            }
            for (const auto& f : items[t])
                QVERIFY(wait(f).has_value());
            for (const auto& f : updates[t])
                QVERIFY(wait(f).has_value());
        }
    }

    // A request of the chain dropped unanswered ends its operation with a failure, and the
    // operations queued after it still run.
    void droppedRequestEndsItsOperation() {
        QCOMPARE(fixture.replace(kOldCatalogue), QString());
        // The first load is dropped; the bridge is back for the next one.
        host::Channel::instance().registerPlugin(u"plugin:sql|load"_s, host::Dispatch::Direct,
                                                 [](const QJsonObject&, const host::Responder&) {
                                                     // The handler never uses its responder, so the first
                                                     // load's request goes unanswered; registering the
                                                     // bridge again restores it for the requests that
                                                     // follow.
                                                     host::registerSqlBridge(host::Channel::instance());
                                                 });
        auto dropped = loadKits();
        auto next = loadItems();
        QCOMPARE(wait(dropped).error(), u"operation cancelled"_s);
        const auto items = wait(next);
        QVERIFY2(items, qPrintable(items.error()));
        // The items load queued behind the dropped one still runs against the old catalogue.
        QCOMPARE(itemCodes(*items), (QStringList{u"A1"_s, u"A2"_s}));
    }

    void debugLines() {
        QCOMPARE(fixture.replace(kOldCatalogue), QString());
        // Static because only a lambda with no capture converts to QtMessageHandler, a plain
        // function pointer; cleared in case the function runs again.
        static QStringList lines;
        lines.clear();
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& message) {
                // Only messages in category lumbra are kept, each cut to 24 characters so messages
                // carrying the path or data compare by prefix.
                if (QByteArray(context.category) == "lumbra")
                    lines.append(message.left(24));
            });
        QVERIFY(wait(loadKits()).has_value());
        QVERIFY(wait(loadItems()).has_value());
        // The previous handler is restored before comparing, so later output is not captured.
        qInstallMessageHandler(previous);
        const QString path = fixture.databasePath();
        // The kits load's messages come first, then the items load's, with the path lines cut the
        // same way.
        QCOMPARE(lines,
                 (QStringList{(u"Gettings kits from: "_s + path).left(24), u"loaded"_s, u"query done"_s,
                              u"closed"_s, u"(3) [{\"family\":\"Famille\","_s.left(24),
                              u"map built, return ..."_s, u"(2) [false,false]"_s, u"Getting items"_s,
                              (u"path to db "_s + path).left(24), u"Done"_s}));
    }
};

// Generates a main that runs every test slot under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
