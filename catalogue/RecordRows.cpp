#include "catalogue/RecordRows.h"

#include "base/NumberText.h"
#include "base/WhiteSpace.h"
#include "catalogue/Threads.h"

#include <QHash>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <latch>
#include <limits>
#include <numeric>
#include <vector>

using namespace Qt::StringLiterals;
using catalogue::detail::catalogueThreads;
using catalogue::detail::inBlocks;

namespace {

constexpr double kPriceFactor = 1.19;

// A text read as a number the way a script engine converts it: blanks around it ignored, the
// empty text 0, decimal, exponent and 0x/0o/0b forms, Infinity; anything else NaN.
double numberFromText(const QString& text) {
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && isWhiteSpace(text.at(b).unicode()))
        ++b;
    while (e > b && isWhiteSpace(text.at(e - 1).unicode()))
        --e;
    const QStringView s = QStringView(text).mid(b, e - b);
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    if (s.isEmpty())
        return 0;
    if (s.size() > 2 && s.at(0) == u'0') {
        const char16_t kind = s.at(1).toLower().unicode();
        const int base = kind == u'x' ? 16 : kind == u'o' ? 8 : kind == u'b' ? 2 : 0;
        if (base) {
            double value = 0;
            for (QChar c : s.mid(2)) {
                const int digit = c.isDigit() && c.unicode() < 0x80 ? c.unicode() - u'0'
                                  : (c.toLower() >= u'a' && c.toLower() <= u'f')
                                      ? c.toLower().unicode() - u'a' + 10
                                      : 99;
                if (digit >= base)
                    return nan;
                value = value * base + digit;
            }
            return value;
        }
    }
    qsizetype i = 0;
    bool negative = false;
    if (s.at(0) == u'+' || s.at(0) == u'-') {
        negative = s.at(0) == u'-';
        ++i;
    }
    if (s.mid(i) == u"Infinity")
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    // digits [. digits] | . digits, then an optional exponent
    const qsizetype start = i;
    auto isDigit = [&](qsizetype k) { return k < s.size() && s.at(k) >= u'0' && s.at(k) <= u'9'; };
    qsizetype digits = 0;
    while (isDigit(i))
        ++i, ++digits;
    if (i < s.size() && s.at(i) == u'.') {
        ++i;
        while (isDigit(i))
            ++i, ++digits;
    }
    if (digits == 0)
        return nan;
    if (i < s.size() && (s.at(i) == u'e' || s.at(i) == u'E')) {
        ++i;
        if (i < s.size() && (s.at(i) == u'+' || s.at(i) == u'-'))
            ++i;
        if (!isDigit(i))
            return nan;
        while (isDigit(i))
            ++i;
    }
    if (i != s.size())
        return nan;
    const QByteArray latin = s.mid(start).toLatin1();
    double value = 0;
    const auto [ptr, ec] = std::from_chars(latin.constData(), latin.constData() + latin.size(), value);
    if (ec == std::errc::result_out_of_range) // from_chars leaves the value alone then
        value = std::strtod(latin.constData(), nullptr);
    Q_UNUSED(ptr);
    return negative ? -value : value;
}

bool isInteger(const QJsonValue& v) {
    return v.toVariant().typeId() == QMetaType::LongLong;
}

// A select's rows by column, from either layout: for each column asked for, its distinct values
// and, by row, the place of the row's value among them. A column that the rows lack is named in
// `missing`, unless there are no rows.
struct RowColumns {
    struct Column {
        QJsonArray values;
        std::vector<qsizetype> index;
    };
    qsizetype rows = 0;
    QList<Column> columns; // in the order asked for
    QString missing;       // the error text for the columns that the rows lack

    // The value of every row, one by one, for records.
    static RowColumns fromRecords(const QJsonArray& records, std::initializer_list<QStringView> names) {
        RowColumns out;
        out.rows = records.size();
        const QJsonObject first = records.isEmpty() ? QJsonObject() : records.first().toObject();
        QStringList missing;
        for (QStringView name : names) {
            if (!records.isEmpty() && !first.contains(name))
                missing.append(name.toString());
            Column column;
            for (const QJsonValue& record : records) {
                column.index.push_back(column.values.size());
                column.values.append(record.toObject().value(name));
            }
            out.columns.append(std::move(column));
        }
        out.missing = missingText(missing);
        return out;
    }

    // The bridge's columns layout: {rows, columns: {name: {values, index}}}.
    static RowColumns fromColumns(const QJsonValue& reply, std::initializer_list<QStringView> names) {
        RowColumns out;
        const QJsonObject columns = reply[u"columns"].toObject();
        out.rows = reply[u"rows"].toInteger();
        QStringList missing;
        bool whole = true;
        for (QStringView name : names) {
            const QJsonObject given = columns.value(name).toObject();
            if (out.rows > 0 && given.isEmpty())
                missing.append(name.toString());
            Column column{given.value(u"values").toArray(), {}};
            column.index.reserve(size_t(out.rows));
            // Const, so that reading does not copy the array that the reply shares.
            const QJsonArray index = given.value(u"index").toArray();
            for (const QJsonValue& at : index) {
                const qsizetype i = at.toInteger(-1);
                whole = whole && i >= 0 && i < column.values.size();
                column.index.push_back(i);
            }
            whole = whole && (given.isEmpty() || qsizetype(column.index.size()) == out.rows);
            out.columns.append(std::move(column));
        }
        out.missing = missingText(missing);
        if (out.missing.isEmpty() && !whole) // never expected from the bridge
            out.missing = u"La base du catalogue a renvoyé des lignes illisibles"_s;
        return out;
    }

    // The place of row r's value among the distinct values of column c.
    qsizetype at(qsizetype c, qsizetype r) const { return columns.at(c).index[size_t(r)]; }

    // f of each distinct value of column c, by its place.
    template <typename F> auto decoded(qsizetype c, F f) const {
        std::vector<decltype(f(QJsonValue()))> out;
        const QJsonArray& values = columns.at(c).values;
        out.reserve(size_t(values.size()));
        for (const QJsonValue& v : values)
            out.push_back(f(v));
        return out;
    }

    // The texts of the distinct values of column c: a code, a name or a family as text, a number
    // as its text, no value as a null text. Rows with one value share its text.
    std::vector<QString> texts(qsizetype c) const { return decoded(c, codeText); }

private:
    static QString missingText(const QStringList& missing) {
        if (missing.isEmpty())
            return {};
        return (missing.size() == 1 ? u"La base du catalogue n'a pas la colonne attendue : "_s
                                    : u"La base du catalogue n'a pas les colonnes attendues : "_s) +
               missing.join(u", "_s);
    }
};

constexpr std::initializer_list<QStringView> kKitColumns{
    u"kitId", u"is_new", u"kitName", u"itemId", u"itemName", u"qty", u"price", u"family", u"itemPrice"};
enum KitColumn { KitId, IsNew, KitName, ItemId, ItemName, Qty, Price, Family, ItemPrice };
constexpr std::initializer_list<QStringView> kItemColumns{u"id", u"name", u"price"};

std::expected<KitList, QString> kitsFrom(const RowColumns& rows) {
    if (!rows.missing.isEmpty())
        return std::unexpected(rows.missing);
    // Each distinct value read once, the columns on several threads; equal texts share one, so
    // the lines of an article share its code and name.
    std::vector<QString> kitCodes, kitNames, families, itemCodes, itemNames;
    std::vector<double> prices, itemPrices, qtys;
    std::vector<char> isNew;
    {
        const std::function<void()> readers[] = {
            [&] { kitCodes = rows.texts(KitId); },
            [&] { kitNames = rows.texts(KitName); },
            [&] { families = rows.texts(Family); },
            [&] { itemCodes = rows.texts(ItemId); },
            [&] { itemNames = rows.texts(ItemName); },
            [&] {
                prices =
                    rows.decoded(Price, [](const QJsonValue& v) { return storedNumber(v) * kPriceFactor; });
                itemPrices = rows.decoded(ItemPrice,
                                          [](const QJsonValue& v) { return storedNumber(v) * kPriceFactor; });
                qtys = rows.decoded(Qty, storedNumber);
                isNew = rows.decoded(IsNew, [](const QJsonValue& v) { return char(isNewValue(v)); });
            },
        };
        std::latch done(std::size(readers));
        for (const auto& read : readers)
            catalogueThreads().start([&read, &done] {
                read();
                done.count_down();
            });
        done.wait();
    }
    auto kitCode = [&](qsizetype r) -> const QString& { return kitCodes[size_t(rows.at(KitId, r))]; };
    // The kits in row order of their first rows, each with its runs of rows: a kit's rows mostly
    // come together. The kits then go in the kit map's listing order, by the map's own ranks: an
    // integer-like code by its value, any other by the place of its first row.
    struct Run {
        qsizetype begin;
        qsizetype end;
    };
    struct KitRows {
        qsizetype first;
        std::vector<Run> runs;
        std::uint64_t rank;
    };
    std::vector<KitRows> kitRows;
    QHash<QString, qsizetype> known; // kit code -> its place in kitRows
    qsizetype previous = -1;         // the kit of the row before
    for (qsizetype i = 0; i < rows.rows; ++i) {
        const QString& code = kitCode(i);
        if (previous >= 0 && code == kitCode(kitRows[size_t(previous)].first)) {
            ++kitRows[size_t(previous)].runs.back().end;
            continue;
        }
        if (const auto it = known.constFind(code); it != known.cend()) {
            previous = *it;
            kitRows[size_t(previous)].runs.push_back({i, i + 1});
            continue;
        }
        previous = qsizetype(kitRows.size());
        known.insert(code, previous);
        const auto integer = CodeMap<Kit>::integerKey(code);
        kitRows.push_back(
            {i, {{i, i + 1}}, integer ? *integer : (std::uint64_t(1) << 32) + std::uint64_t(kitRows.size())});
    }
    // Each kit from its first row, its lines in row order (a later row for the same line
    // replaces it in place), on several threads.
    std::vector<KitPtr> kits(kitRows.size());
    inBlocks(
        qsizetype(kitRows.size()),
        [&](qsizetype begin, qsizetype end) {
            for (qsizetype k = begin; k < end; ++k) {
                const KitRows& from = kitRows[size_t(k)];
                const qsizetype f = from.first;
                Kit kit;
                kit.id = kitCode(f);
                kit.name = kitNames[size_t(rows.at(KitName, f))];
                kit.family = families[size_t(rows.at(Family, f))];
                kit.price = prices[size_t(rows.at(Price, f))];
                kit.is_new = isNew[size_t(rows.at(IsNew, f))];
                for (const Run& run : from.runs)
                    for (qsizetype i = run.begin; i < run.end; ++i) {
                        const QString& code = itemCodes[size_t(rows.at(ItemId, i))];
                        kit.items.insert(code, KitLine{Item{code, itemNames[size_t(rows.at(ItemName, i))],
                                                            itemPrices[size_t(rows.at(ItemPrice, i))]},
                                                       qtys[size_t(rows.at(Qty, i))]});
                    }
                kits[size_t(k)] = std::make_shared<const Kit>(std::move(kit));
            }
        },
        256);
    std::vector<qsizetype> listing(kits.size());
    std::iota(listing.begin(), listing.end(), 0);
    std::sort(listing.begin(), listing.end(),
              [&](qsizetype a, qsizetype b) { return kitRows[size_t(a)].rank < kitRows[size_t(b)].rank; });
    KitList out;
    out.reserve(qsizetype(kits.size()));
    for (const qsizetype k : listing)
        out.append(std::move(kits[size_t(k)]));
    return out;
}

std::expected<ItemList, QString> itemsFrom(const RowColumns& rows) {
    if (!rows.missing.isEmpty())
        return std::unexpected(rows.missing);
    const std::vector<QString> codes = rows.texts(0);
    const std::vector<QString> names = rows.texts(1);
    const std::vector<double> prices = rows.decoded(2, storedNumber);
    ItemList out;
    out.reserve(rows.rows);
    for (qsizetype i = 0; i < rows.rows; ++i)
        out.append(
            Item{codes[size_t(rows.at(0, i))], names[size_t(rows.at(1, i))], prices[size_t(rows.at(2, i))]});
    return out;
}

} // namespace

QString codeText(const QJsonValue& stored) {
    switch (stored.type()) {
    case QJsonValue::String:
        return stored.toString();
    case QJsonValue::Double:
        return isInteger(stored) ? QString::number(stored.toInteger()) : numberText(stored.toDouble());
    case QJsonValue::Bool:
        return stored.toBool() ? u"true"_s : u"false"_s;
    default:
        return QString();
    }
}

double storedNumber(const QJsonValue& stored) {
    switch (stored.type()) {
    case QJsonValue::Double:
        return stored.toDouble();
    case QJsonValue::String:
        return numberFromText(stored.toString());
    case QJsonValue::Bool:
        return stored.toBool() ? 1 : 0;
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return 0;
    default:
        return std::numeric_limits<double>::quiet_NaN();
    }
}

bool isNewValue(const QJsonValue& stored) {
    switch (stored.type()) {
    case QJsonValue::Bool:
        return stored.toBool();
    case QJsonValue::Double:
        return stored.toDouble() == 1;
    case QJsonValue::String: {
        const QString text = stored.toString();
        return text == u"true"_s || numberFromText(text) == 1;
    }
    default:
        return false;
    }
}

std::expected<KitList, QString> kitsFromRows(const QJsonArray& rows) {
    return kitsFrom(RowColumns::fromRecords(rows, kKitColumns));
}

std::expected<ItemList, QString> itemsFromRows(const QJsonArray& rows) {
    return itemsFrom(RowColumns::fromRecords(rows, kItemColumns));
}

std::expected<KitList, QString> kitsFromColumns(const QJsonValue& rows) {
    return kitsFrom(RowColumns::fromColumns(rows, kKitColumns));
}

std::expected<ItemList, QString> itemsFromColumns(const QJsonValue& rows) {
    return itemsFrom(RowColumns::fromColumns(rows, kItemColumns));
}
