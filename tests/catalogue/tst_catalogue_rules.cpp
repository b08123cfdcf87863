// The value rules of the catalogue loaders and the replacement's batch, without a database.

#include "catalogue/Database.h"
#include "catalogue/RecordRows.h"
#include "catalogue/ReplaceBatch.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Builds one record as the kit loaders read it. The kit name is "Kit " plus the code's text, so a
// kit's name shows which row its fields came from. qty, price and itemPrice default to 1, 10 and
// 12.5.
QJsonObject row(const QJsonValue& kitId, const QJsonValue& itemId, const QJsonValue& qty = 1,
                const QJsonValue& price = 10, const QJsonValue& itemPrice = 12.5) {
    return QJsonObject{
        {u"kitId"_s, kitId},   {u"is_new"_s, 0},        {u"kitName"_s, u"Kit "_s + codeText(kitId)},
        {u"itemId"_s, itemId}, {u"itemName"_s, u"n"_s}, {u"qty"_s, qty},
        {u"price"_s, price},   {u"family"_s, u"F"_s},   {u"itemPrice"_s, itemPrice}};
}

// Kit codes in the order the loader returned the kits, so that orderings can be compared.
QStringList kitCodes(const KitList& kits) {
    QStringList out;
    for (const KitPtr& kit : kits)
        out.append(kit->id);
    return out;
}

// Builds a kit-list entry whose product leaves out its code or name when given an undefined value,
// so each missing-field error of the batch can be reached. The product's price and the line's qty
// are always 1.
QJsonObject product(const QJsonValue& code, const QJsonValue& name) {
    QJsonObject p{{u"price"_s, 1}};
    if (!code.isUndefined())
        p.insert(u"code"_s, code);
    if (!name.isUndefined())
        p.insert(u"name"_s, name);
    return QJsonObject{{u"product"_s, p}, {u"qty"_s, 1}};
}

// Each of code, name, products and family is left out when undefined, while price 1 and is_new
// false are always set.
QJsonObject kit(const QJsonValue& code, const QJsonValue& name, const QJsonValue& products,
                const QJsonValue& family = QJsonValue::Undefined) {
    QJsonObject k{{u"price"_s, 1}, {u"is_new"_s, false}};
    if (!code.isUndefined())
        k.insert(u"code"_s, code);
    if (!name.isUndefined())
        k.insert(u"name"_s, name);
    if (!products.isUndefined())
        k.insert(u"products"_s, products);
    if (!family.isUndefined())
        k.insert(u"family"_s, family);
    return k;
}

// One well-formed product line, for cases whose fault lies elsewhere in the kit.
const QJsonArray goodProducts{product(u"A1"_s, u"Article"_s)};

// The bridge's columns layout of records: each column's distinct values and, by row, its place.
QJsonObject columnsOf(const QJsonArray& records) {
    QJsonObject columns;
    // Column names come from the first record, so records must hold at least one. A field absent
    // from a later record reads as undefined and is stored as a distinct value like any other.
    for (const QString& name : records.first().toObject().keys()) {
        QJsonArray values;
        QJsonArray index;
        for (const QJsonValue& record : records) {
            const QJsonValue v = record[name];
            qsizetype at = 0;
            // A linear search among the values seen so far. A column holding 10, 10, 20 gets
            // values [10, 20] and index [0, 0, 1].
            while (at < values.size() && values.at(at) != v)
                ++at;
            if (at == values.size())
                values.append(v);
            index.append(at);
        }
        columns.insert(name, QJsonObject{{u"values"_s, values}, {u"index"_s, index}});
    }
    return QJsonObject{{u"rows"_s, records.size()}, {u"columns"_s, columns}};
}

} // namespace

// Checks value reading, kit loading from records and from columns, the database path and the
// replacement batch, each on plain values with no database open.
class TestCatalogueRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Text counts as new only as exactly "true", or as a number equal to 1 once surrounding blanks
    // are trimmed. 2, "TRUE", " true" and boolean false do not. No-break space, line separator,
    // U+FEFF and ideographic space are trimmed, but U+0085 before the digit is not.
    void isNew_data() {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<bool>("isNew");
        QTest::newRow("text true") << QJsonValue(u"true"_s) << true;
        QTest::newRow("integer 1") << QJsonValue(1) << true;
        QTest::newRow("real 1") << QJsonValue(1.0) << true;
        QTest::newRow("text 1") << QJsonValue(u"1"_s) << true;
        QTest::newRow("text 01") << QJsonValue(u"01"_s) << true;
        QTest::newRow("text 1.0 in blanks") << QJsonValue(u" 1.0\t"_s) << true;
        QTest::newRow("boolean true") << QJsonValue(true) << true;
        QTest::newRow("text false") << QJsonValue(u"false"_s) << false;
        QTest::newRow("integer 0") << QJsonValue(0) << false;
        QTest::newRow("integer 2") << QJsonValue(2) << false;
        QTest::newRow("no value") << QJsonValue(QJsonValue::Null) << false;
        QTest::newRow("TRUE") << QJsonValue(u"TRUE"_s) << false;
        QTest::newRow("yes") << QJsonValue(u"yes"_s) << false;
        QTest::newRow("empty text") << QJsonValue(u""_s) << false;
        QTest::newRow("text 1 in other blanks") << QJsonValue(u"\u00a0\u2028\ufeff1\u3000\r\n"_s) << true;
        QTest::newRow("text 1 after a next-line character") << QJsonValue(u"\u00851"_s) << false;
        QTest::newRow("text true with blanks") << QJsonValue(u" true"_s) << false;
        QTest::newRow("boolean false") << QJsonValue(false) << false;
    }
    void isNew() {
        QFETCH(QJsonValue, stored);
        QFETCH(bool, isNew);
        QCOMPARE(isNewValue(stored), isNew);
    }

    void codes_data() {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<QString>("code");
        // Text comes back unchanged, so "007" keeps its zeros. An integer is written exactly in
        // decimal, even a large one. A real with no fraction drops its fraction, so 7.0 gives "7".
        QTest::newRow("text keeps leading zeros") << QJsonValue(u"007"_s) << u"007"_s;
        QTest::newRow("integer") << QJsonValue(qint64(7)) << u"7"_s;
        QTest::newRow("large integer, exactly")
            << QJsonValue(qint64(1152921504606846977LL)) << u"1152921504606846977"_s;
        QTest::newRow("real") << QJsonValue(1.5) << u"1.5"_s;
        QTest::newRow("whole real") << QJsonValue(7.0) << u"7"_s;
    }
    void codes() {
        QFETCH(QJsonValue, stored);
        QFETCH(QString, code);
        QCOMPARE(codeText(stored), code);
    }

    void numbers_data() {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<double>("number"); // NaN for not-a-number
        // Null reads 0. Text is trimmed and then parsed, so " 4.5 " gives 4.5. Text holding
        // anything else, such as a unit, gives NaN rather than 0.
        QTest::newRow("real") << QJsonValue(12.5) << 12.5;
        QTest::newRow("integer") << QJsonValue(3) << 3.0;
        QTest::newRow("no value") << QJsonValue(QJsonValue::Null) << 0.0;
        QTest::newRow("text number") << QJsonValue(u" 4.5 "_s) << 4.5;
        QTest::newRow("text not a number") << QJsonValue(u"abc"_s) << qQNaN();
        QTest::newRow("text with a unit") << QJsonValue(u"12 €"_s) << qQNaN();
    }
    void numbers() {
        QFETCH(QJsonValue, stored);
        QFETCH(double, number);
        const double got = storedNumber(stored);
        // NaN never equals itself, so the NaN rows are checked with isnan instead of QCOMPARE.
        if (std::isnan(number))
            QVERIFY(std::isnan(got));
        else
            QCOMPARE(got, number);
    }

    void kitMapFromRows() {
        // rows for 10, A2, 9 and A1; a later row for the same line replaces it in its place
        const QJsonArray rows{row(u"10"_s, u"B"_s),
                              row(u"A2"_s, u"B"_s),
                              row(u"9"_s, u"B"_s),
                              row(u"A1"_s, u"B"_s),
                              row(u"10"_s, u"5"_s),
                              row(u"10"_s, u"B"_s, 7),
                              row(qint64(8), qint64(3), 2, 20)};
        const auto kits = kitsFromRows(rows);
        QVERIFY(kits.has_value());
        // Codes that read as integers come first in numeric order: 8, 9, 10. The rest follow in
        // the order of their first row, so A2 comes before A1. The integer 8 from the last row
        // still sorts first.
        QCOMPARE(kitCodes(*kits), (QStringList{u"8"_s, u"9"_s, u"10"_s, u"A2"_s, u"A1"_s}));
        // By the order above, index 2 is kit 10. Its lines follow the same rule, with "5" ahead of
        // "B".
        const Kit& ten = *kits->at(2);
        QCOMPARE(ten.items.keys(), (QStringList{u"5"_s, u"B"_s}));
        QCOMPARE(ten.items.value(u"B"_s).qty, 7.0);
        // Prices come back scaled by 1.19. The kit price 10 becomes 11.899999999999999 in double
        // arithmetic and the item price 12.5 becomes 14.875. The qty 7 is that of the last row for
        // line B.
        QCOMPARE(ten.price, 11.899999999999999);
        QCOMPARE(ten.items.value(u"B"_s).item, (Item{u"B"_s, u"n"_s, 14.875}));
        // a code that comes back as a number is its decimal text, in the kit and its lines
        QCOMPARE(kits->at(0)->items.keys(), QStringList{u"3"_s});
        QCOMPARE(kits->at(0)->items.value(u"3"_s).item.id, u"3"_s);
    }

    void manyInterleavedRows() {
        // enough rows for the work to be shared out, kits interleaved, lines given twice
        QJsonArray rows;
        // Spreads 20000 rows over kit numbers 0 to 1499 through (i * 7919) % 1500, so each kit's
        // rows are scattered across the list. Odd kits get text codes "K…" and even kits get
        // integer codes, which mixes both orderings.
        for (int i = 0; i < 20000; ++i) {
            const int kit = (i * 7919) % 1500;
            const QJsonValue kitId = kit % 2 ? QJsonValue(u"K%1"_s.arg(kit)) : QJsonValue(qint64(kit));
            // Each kit draws from at most 40 line codes, so lines repeat and the later row,
            // carrying the higher qty i, must win. The kit price is the kit number, the same on
            // every row of that kit.
            rows.append(row(kitId, u"A%1"_s.arg((i * 31) % 40), i, kit, i % 9));
        }
        // the same rows, one by one
        CodeMap<Kit> expected;
        for (const QJsonValue& v : rows) {
            const QJsonObject r = v.toObject();
            const QString code = codeText(r[u"kitId"_s]);
            // A kit's fields come from its first row only; later rows add or replace lines.
            if (!expected.contains(code))
                expected.insert(code, Kit{code,
                                          r[u"kitName"_s].toString(),
                                          u"F"_s,
                                          r[u"price"_s].toDouble() * 1.19,
                                          false,
                                          {}});
            const QString item = r[u"itemId"_s].toString();
            expected.find(code)->items.insert(
                item,
                KitLine{Item{item, u"n"_s, r[u"itemPrice"_s].toDouble() * 1.19}, r[u"qty"_s].toDouble()});
        }
        const auto kits = kitsFromRows(rows);
        QVERIFY(kits.has_value());
        QCOMPARE(kits->size(), expected.size());
        qsizetype k = 0;
        // This loop relies on CodeMap iterating in the same order as the loader's result, so it
        // also checks the order once the work has been shared out.
        for (const auto& e : expected)
            QVERIFY2(*kits->at(k++) == e.value, qPrintable(e.key));
    }

    void longRunsOfOneKit() {
        // runs of rows longer than the share of one thread, a kit coming back after others
        const QList<std::pair<QString, int>> runs{{u"K1"_s, 3000}, {u"7"_s, 1},    {u"K2"_s, 4500},
                                                  {u"K1"_s, 2},    {u"3"_s, 2100}, {u"K2"_s, 1}};
        QJsonArray rows;
        QHash<QString, int> lines;
        for (const auto& [kit, count] : runs)
            for (int i = 0; i < count; ++i)
                rows.append(row(kit, u"A%1"_s.arg(lines[kit]++), i));
        const auto kits = kitsFromRows(rows);
        QVERIFY(kits.has_value());
        QCOMPARE(kitCodes(*kits), (QStringList{u"3"_s, u"7"_s, u"K1"_s, u"K2"_s}));
        for (const KitPtr& kit : *kits) {
            QCOMPARE(kit->items.size(), lines.value(kit->id));
            // the lines in row order: A0, A1, ... (none of them integer-like)
            qsizetype n = 0;
            for (const auto& e : kit->items)
                QCOMPARE(e.key, u"A%1"_s.arg(n++));
        }
        // K1's second run has rows i = 0 and 1, so A3001 carries qty 1.
        QCOMPARE(kits->at(2)->items.value(u"A3001"_s).qty, 1.0); // K1's second run
    }

    void kitFieldsFromFirstRow() {
        // The first row has a null kit price and the text "n/a" as item price. The second row has
        // a null qty, another kit name and price 99.
        QJsonObject first = row(u"K"_s, u"A"_s, 1, QJsonValue::Null, u"n/a"_s);
        QJsonObject second = row(u"K"_s, u"B"_s, QJsonValue::Null, 99);
        second[u"kitName"_s] = u"other"_s;
        const auto kits = kitsFromRows(QJsonArray{first, second});
        QCOMPARE(kits->size(), 1);
        const Kit& k = *kits->first();
        // Name and price come from the first row: "Kit K", and 0 read from null, not "other" or
        // 99. The unreadable item price stays NaN and the null qty reads 0.
        QCOMPARE(k.name, u"Kit K"_s);
        QCOMPARE(k.price, 0.0); // no value reads 0
        QVERIFY(std::isnan(k.items.value(u"A"_s).item.price));
        QCOMPARE(k.items.value(u"B"_s).qty, 0.0);
    }

    void kitsFromColumnsShareTexts() {
        // the article of several kits: its lines share its code and name, not copies of them
        const QJsonArray rows{row(u"K1"_s, u"A"_s), row(u"K2"_s, u"A"_s), row(u"K1"_s, u"B"_s),
                              row(qint64(7), u"A"_s, 3)};
        // Feeds the same rows through the columns layout and the record layout, and expects equal
        // kits in equal order.
        const auto kits = kitsFromColumns(columnsOf(rows));
        QVERIFY(kits.has_value());
        const auto fromRecords = kitsFromRows(rows);
        QCOMPARE(kitCodes(*kits), kitCodes(*fromRecords));
        for (qsizetype k = 0; k < kits->size(); ++k)
            QVERIFY(*kits->at(k) == *fromRecords->at(k));
        // Index 1 holds K1, after the integer-like 7. Every kit holds line A, whose code and name
        // must share one string buffer with K1's.
        const Item& first = kits->at(1)->items.value(u"A"_s).item;
        for (const KitPtr& kit : *kits) {
            const Item& item = kit->items.find(u"A"_s)->item;
            QVERIFY(item.id.isSharedWith(first.id));
            QVERIFY(item.name.isSharedWith(first.name));
        }
    }

    void columnsLayoutFaults() {
        // Starts from a valid layout and breaks it one step at a time.
        QJsonObject reply = columnsOf(QJsonArray{row(u"K"_s, u"A"_s), row(u"K"_s, u"B"_s)});
        QJsonObject columns = reply[u"columns"_s].toObject();
        columns.remove(u"qty"_s);
        reply[u"columns"_s] = columns;
        QCOMPARE(kitsFromColumns(reply).error(), u"La base du catalogue n'a pas la colonne attendue : qty"_s);
        // qty gets one value but an index entry pointing at place 1, past its end. This is
        // reported as unreadable rows, not as a missing column.
        columns[u"qty"_s] = QJsonObject{{u"values"_s, QJsonArray{1}}, {u"index"_s, QJsonArray{0, 1}}};
        reply[u"columns"_s] = columns;
        QCOMPARE(kitsFromColumns(reply).error(), u"La base du catalogue a renvoyé des lignes illisibles"_s);
        // Zero rows with no columns at all load as an empty list, not as a missing-column error.
        QVERIFY(kitsFromColumns(QJsonObject{{u"rows"_s, 0}, {u"columns"_s, QJsonObject()}})->isEmpty());
        // The items loader checks its own columns: id and name are present, price is missing.
        QCOMPARE(
            itemsFromColumns(columnsOf(QJsonArray{QJsonObject{{u"id"_s, 7}, {u"name"_s, u"n"_s}}})).error(),
            u"La base du catalogue n'a pas la colonne attendue : price"_s);
    }

    void rowsWithoutExpectedColumns() {
        // Column names are matched case-sensitively, so "KitId" does not stand in for "kitId".
        QJsonObject r = row(u"K"_s, u"A"_s);
        r.remove(u"kitId"_s);
        r.insert(u"KitId"_s, u"K"_s);
        QCOMPARE(kitsFromRows(QJsonArray{r}).error(),
                 u"La base du catalogue n'a pas la colonne attendue : kitId"_s);
        QCOMPARE(itemsFromRows(QJsonArray{QJsonObject{{u"ID"_s, 1}, {u"name"_s, u"n"_s}, {u"price"_s, 1}}})
                     .error(),
                 u"La base du catalogue n'a pas la colonne attendue : id"_s);
        // One missing column gives the singular message. Two give the plural, with names joined by
        // ", " in the order shown.
        QCOMPARE(itemsFromRows(QJsonArray{QJsonObject{{u"ID"_s, 1}, {u"Name"_s, u"n"_s}, {u"price"_s, 1}}})
                     .error(),
                 u"La base du catalogue n'a pas les colonnes attendues : id, name"_s);
        // An empty record list loads without error.
        QVERIFY(kitsFromRows(QJsonArray()).has_value());
    }

    void databasePath_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("path");
        // The database file lies in a subfolder of the given folder, joined with "/" whatever
        // separator the folder uses. The folder is passed with its trailing separator.
        QTest::newRow("home") << u"/home/u/Documents/"_s << u"/home/u/Documents/velqo-ouest/velqo.db"_s;
        QTest::newRow("windows") << u"C:\\Users\\u\\Documents\\"_s
                                 << u"C:\\Users\\u\\Documents\\velqo-ouest/velqo.db"_s;
        QTest::newRow("drive root") << u"D:\\"_s << u"D:\\velqo-ouest/velqo.db"_s;
    }
    void databasePath() {
        QFETCH(QString, folder);
        QFETCH(QString, path);
        QCOMPARE(catalogueDatabasePath(folder), path);
    }

    void invalidKitList_data() {
        QTest::addColumn<QJsonValue>("list");
        QTest::addColumn<QString>("error");
        // Every message starts with this prefix. Kits and lines are numbered from 1, and once a
        // kit has a text code it is quoted in brackets.
        const QString p = u"Liste de kits invalide : "_s;
        const QJsonObject good = kit(u"K1"_s, u"Kit"_s, goodProducts);
        QTest::newRow("not a list") << QJsonValue(QJsonObject{{u"objects"_s, QJsonArray()}})
                                    << p + u"ce n'est pas une liste de kits"_s;
        QTest::newRow("code a number") << QJsonValue(QJsonArray{good, kit(12, u"Kit"_s, goodProducts)})
                                       << p + u"le kit n° 2 n'a pas de code texte"_s;
        // A kit that is not an object is reported as having no text code.
        QTest::newRow("kit not an object")
            << QJsonValue(QJsonArray{u"K1"_s}) << p + u"le kit n° 1 n'a pas de code texte"_s;
        QTest::newRow("name missing") << QJsonValue(QJsonArray{good, good, kit(u"K12"_s, {}, goodProducts)})
                                      << p + u"le kit n° 3 (K12) n'a pas de nom texte"_s;
        QTest::newRow("family a number") << QJsonValue(QJsonArray{kit(u"K1"_s, u"Kit"_s, goodProducts, 4)})
                                         << p + u"le kit n° 1 (K1) a une famille qui n'est pas un texte"_s;
        QTest::newRow("products missing") << QJsonValue(QJsonArray{kit(u"K1"_s, u"Kit"_s, {})})
                                          << p + u"le kit n° 1 (K1) n'a pas de liste de produits"_s;
        QTest::newRow("products not a list") << QJsonValue(QJsonArray{kit(u"K1"_s, u"Kit"_s, QJsonObject())})
                                             << p + u"le kit n° 1 (K1) n'a pas de liste de produits"_s;
        QTest::newRow("entry without product")
            << QJsonValue(QJsonArray{
                   kit(u"K1"_s, u"Kit"_s, QJsonArray{product(u"A"_s, u"a"_s), QJsonObject{{u"qty"_s, 1}}})})
            << p + u"la ligne n° 2 du kit n° 1 (K1) n'a pas de produit"_s;
        QTest::newRow("product code a number")
            << QJsonValue(QJsonArray{kit(u"K1"_s, u"Kit"_s, QJsonArray{product(5, u"a"_s)})})
            << p + u"la ligne n° 1 du kit n° 1 (K1) a un produit sans code texte"_s;
        QTest::newRow("product name missing")
            << QJsonValue(QJsonArray{kit(u"K1"_s, u"Kit"_s, QJsonArray{product(u"A7"_s, {})})})
            << p + u"la ligne n° 1 du kit n° 1 (K1) a un produit (A7) sans nom texte"_s;
        // A long code is quoted by its first 60 characters.
        const QString longCode = u"K"_s + QString(1024 * 1024, u'7');
        // The quote is the first 60 characters ("K" and 59 sevens) followed by an ellipsis. A code
        // of exactly 60 characters is quoted whole, with no ellipsis.
        const QString quoted = u"K"_s + QString(59, u'7') + u"…"_s;
        QTest::newRow("1 MB kit code") << QJsonValue(QJsonArray{kit(longCode, {}, goodProducts)})
                                       << p + u"le kit n° 1 ("_s + quoted + u") n'a pas de nom texte"_s;
        QTest::newRow("1 MB product code")
            << QJsonValue(QJsonArray{kit(u"K1"_s, u"Kit"_s, QJsonArray{product(longCode, {})})})
            << p + u"la ligne n° 1 du kit n° 1 (K1) a un produit ("_s + quoted + u") sans nom texte"_s;
        QTest::newRow("60 characters, whole")
            << QJsonValue(QJsonArray{kit(longCode.left(60), {}, goodProducts)})
            << p + u"le kit n° 1 ("_s + longCode.left(60) + u") n'a pas de nom texte"_s;
    }
    void invalidKitList() {
        QFETCH(QJsonValue, list);
        QFETCH(QString, error);
        // replaceBatch must fail with exactly this message.
        const auto batch = replaceBatch(list);
        QVERIFY(!batch);
        QCOMPARE(batch.error(), error);
    }

    void batchBindsEveryValue() {
        // family: absent and null become "Autres", the empty text stays; left-out values bind null
        QJsonObject bare{
            {u"code"_s, u"K'1"_s},
            {u"name"_s, u"x'); DROP TABLE kits; --"_s},
            {u"products"_s,
             QJsonArray{QJsonObject{{u"product"_s, QJsonObject{{u"code"_s, u"A"_s}, {u"name"_s, u"a"_s}}}}}}};
        // K2 has a null family and no products, and K3 has an empty-text family. The bare kit
        // lacks price, is_new and family, and its line lacks the product price and the qty.
        const QJsonArray list{bare, kit(u"K2"_s, u"n"_s, QJsonArray(), QJsonValue::Null),
                              kit(u"K3"_s, u"n"_s, QJsonArray(), u""_s)};
        const auto batch = replaceBatch(list);
        QVERIFY(batch.has_value());
        QVERIFY(!batch->sql.contains(u"K'1"_s));
        QVERIFY(!batch->sql.contains(u"DROP"_s));
        // Every value goes through a placeholder, so the quote and the DROP text never reach the
        // SQL text and the count of '?' matches the values.
        QCOMPARE(batch->sql.count(u'?'), batch->values.size());
        // Each kit binds five values: code, name, price, is_new, family ("Autres" for the bare kit
        // and for K2). Each line then binds three for the product (code, name, price) and three
        // for the link (kit code, product code, qty). K2 and K3 have no products, so they add five
        // each: 11 + 5 + 5 = 21.
        QCOMPARE(batch->values, (QJsonArray{u"K'1"_s,
                                            u"x'); DROP TABLE kits; --"_s,
                                            QJsonValue::Null,
                                            QJsonValue::Null,
                                            u"Autres"_s,
                                            u"A"_s,
                                            u"a"_s,
                                            QJsonValue::Null,
                                            u"K'1"_s,
                                            u"A"_s,
                                            QJsonValue::Null,
                                            u"K2"_s,
                                            u"n"_s,
                                            1,
                                            false,
                                            u"Autres"_s,
                                            u"K3"_s,
                                            u"n"_s,
                                            1,
                                            false,
                                            u""_s}));
        // The whole replacement runs as one transaction.
        QVERIFY(batch->sql.startsWith(u"BEGIN"_s));
        QVERIFY(batch->sql.endsWith(u"COMMIT;"_s));
    }

    void batchKeepsEveryValueAsGiven() {
        // texts and numbers that need care on their way, each given back as it came
        const QString lone = QChar(0xD800) + u"x"_s + QChar(0xDC00);
        const QList<QJsonValue> texts{u"quote \" backslash \\ slash /"_s,
                                      u"\x01\t\n\x1f\x7f"_s,
                                      QString::fromUtf16(u"nul\0in", 6),
                                      u"😀 l'été — ✓"_s,
                                      lone,
                                      u"\u2028\uFFFF\U0010FFFF"_s,
                                      u""_s};
        // Sixteen values put into every numeric field: boundary doubles, large integers, infinity,
        // and non-numbers such as true, text, an array, an object and null. The batch must pass
        // each one on as given.
        const QList<QJsonValue> numbers{0.1,
                                        -0.0,
                                        1e-7,
                                        1e21,
                                        9007199254740992.0,
                                        9007199254740994.0,
                                        qint64(9007199254740993),
                                        qint64(-4611686018427387905),
                                        1.7976931348623157e308,
                                        5e-324,
                                        std::numeric_limits<double>::infinity(),
                                        true,
                                        u"12.5"_s,
                                        QJsonArray{1, u"x"_s},
                                        QJsonObject{{u"k"_s, 2.5}},
                                        QJsonValue::Null};
        QJsonArray list;
        QJsonArray expected;
        for (qsizetype i = 0; i < numbers.size(); ++i) {
            // The seven texts are reused in turn, text i % 7 for kit i.
            const QJsonValue text = texts[i % texts.size()];
            const QJsonValue number = numbers[i];
            // The "K<i> " prefix keeps kit codes distinct when a text repeats.
            const QJsonValue code(u"K%1 "_s.arg(i) + text.toString());
            const QJsonObject product{{u"code"_s, text}, {u"name"_s, text}, {u"price"_s, number}};
            list.append(QJsonObject{
                {u"code"_s, code},
                {u"name"_s, text},
                {u"price"_s, number},
                {u"is_new"_s, number},
                {u"family"_s, text},
                {u"products"_s, QJsonArray{QJsonObject{{u"product"_s, product}, {u"qty"_s, number}}}}});
            // The 11 values of one kit with one line, in the same order as the binding test above.
            for (const QJsonValue& v :
                 {code, text, number, number, text, text, text, number, code, text, number})
                expected.append(v);
        }
        const auto batch = replaceBatch(list);
        QVERIFY(batch.has_value());
        QCOMPARE(batch->values, expected);
        // held alike too: whole numbers as integers, the others as doubles
        QCOMPARE(QJsonDocument(batch->values).toJson(), QJsonDocument(expected).toJson());
    }
};

// Runs with a core application only: the tests need an event loop but no windows.
QTEST_GUILESS_MAIN(TestCatalogueRules)
#include "tst_catalogue_rules.moc"
