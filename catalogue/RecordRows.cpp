#include "catalogue/RecordRows.h"

#include "base/NumberText.h"
#include "catalogue/Threads.h"

#include <QHash>
#include <QJsonObject>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <vector>

using namespace Qt::StringLiterals;
using catalogue::detail::inBlocks;

namespace {

constexpr double kPriceFactor = 1.19;

// Blanks and line ends: QChar::isSpace() but the next-line character U+0085, plus U+FEFF.
bool isJsWhiteSpace(QChar c) {
    return (c.isSpace() && c != QChar(0x85)) || c == QChar(0xFEFF);
}

// A text read as a number the way a script engine converts it: blanks around it ignored, the
// empty text 0, decimal, exponent and 0x/0o/0b forms, Infinity; anything else NaN.
double numberFromText(const QString& text) {
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && isJsWhiteSpace(text.at(b)))
        ++b;
    while (e > b && isJsWhiteSpace(text.at(e - 1)))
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

// A name or a family: a text as it is, a number as its text, no value as a null text.
QString textOf(const QJsonValue& stored) {
    return codeText(stored);
}

QString missingColumns(const QJsonArray& rows, std::initializer_list<QStringView> columns) {
    if (rows.isEmpty())
        return {};
    const QJsonObject first = rows.first().toObject();
    QStringList missing;
    for (QStringView c : columns)
        if (!first.contains(c))
            missing.append(c.toString());
    if (missing.isEmpty())
        return {};
    return (missing.size() == 1 ? u"La base du catalogue n'a pas la colonne attendue : "_s
                                : u"La base du catalogue n'a pas les colonnes attendues : "_s) +
           missing.join(u", "_s);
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
    if (const QString missing = missingColumns(rows, {u"kitId", u"is_new", u"kitName", u"itemId", u"itemName",
                                                      u"qty", u"price", u"family", u"itemPrice"});
        !missing.isEmpty())
        return std::unexpected(missing);
    // The rows' lines, read on several threads, blocks of rows at a time. A kit's rows mostly come
    // together: each block notes its runs of rows with one kit code, so that only the runs, not
    // the rows, are walked in order afterwards.
    constexpr qsizetype kRowsPerBlock = 2048;
    struct Run {
        qsizetype begin;
        qsizetype end;
        QString kitCode;
        const Run* next = nullptr; // the kit's next run
    };
    std::vector<KitLine> lines(size_t(rows.size()));
    std::vector<std::vector<Run>> blockRuns(size_t((rows.size() + kRowsPerBlock - 1) / kRowsPerBlock));
    inBlocks(
        rows.size(),
        [&](qsizetype begin, qsizetype end) {
            std::vector<Run>& runs = blockRuns[size_t(begin / kRowsPerBlock)];
            for (qsizetype i = begin; i < end; ++i) {
                const QJsonObject row = rows.at(i).toObject();
                QString kitCode = codeText(row.value("kitId"_L1));
                if (runs.empty() || runs.back().kitCode != kitCode)
                    runs.push_back({i, i, std::move(kitCode)});
                runs.back().end = i + 1;
                lines[size_t(i)] =
                    KitLine{Item{codeText(row.value("itemId"_L1)), textOf(row.value("itemName"_L1)),
                                 storedNumber(row.value("itemPrice"_L1)) * kPriceFactor},
                            storedNumber(row.value("qty"_L1))};
            }
        },
        kRowsPerBlock);
    // One pass over the runs in row order: each kit's runs. The kits then go in the kit map's
    // listing order, by the map's own ranks: an integer-like code by its value, any other by the
    // place of its first row.
    struct KitRuns {
        const Run* first;
        Run* last;
        std::uint64_t rank;
    };
    qsizetype runCount = 0;
    for (const std::vector<Run>& runs : blockRuns)
        runCount += qsizetype(runs.size());
    std::vector<KitRuns> kitRuns;
    kitRuns.reserve(size_t(runCount));
    QHash<QString, qsizetype> known; // kit code -> its place in kitRuns
    known.reserve(runCount);
    for (std::vector<Run>& runs : blockRuns) {
        for (Run& run : runs) {
            if (!kitRuns.empty() && kitRuns.back().last->kitCode == run.kitCode) {
                // a run that goes on across two blocks
                kitRuns.back().last->next = &run;
                kitRuns.back().last = &run;
            } else if (const auto it = known.constFind(run.kitCode); it != known.cend()) {
                kitRuns[size_t(*it)].last->next = &run;
                kitRuns[size_t(*it)].last = &run;
            } else {
                known.insert(run.kitCode, qsizetype(kitRuns.size()));
                const auto integer = CodeMap<Kit>::integerKey(run.kitCode);
                kitRuns.push_back(
                    {&run, &run,
                     integer ? *integer : (std::uint64_t(1) << 32) + std::uint64_t(kitRuns.size())});
            }
        }
    }
    // Each kit from its first row, its lines in row order (a later row for the same line
    // replaces it in place), on several threads.
    std::vector<KitPtr> kits(kitRuns.size());
    inBlocks(
        qsizetype(kitRuns.size()),
        [&](qsizetype begin, qsizetype end) {
            for (qsizetype k = begin; k < end; ++k) {
                const Run* run = kitRuns[size_t(k)].first;
                const QJsonObject row = rows.at(run->begin).toObject();
                Kit kit;
                kit.id = run->kitCode;
                kit.name = textOf(row.value("kitName"_L1));
                kit.family = textOf(row.value("family"_L1));
                kit.price = storedNumber(row.value("price"_L1)) * kPriceFactor;
                kit.is_new = isNewValue(row.value("is_new"_L1));
                for (; run; run = run->next)
                    for (qsizetype i = run->begin; i < run->end; ++i) {
                        KitLine& line = lines[size_t(i)];
                        const QString code = line.item.id;
                        kit.items.insert(code, std::move(line));
                    }
                kits[size_t(k)] = std::make_shared<const Kit>(std::move(kit));
            }
        },
        256);
    std::vector<qsizetype> listing(kits.size());
    std::iota(listing.begin(), listing.end(), 0);
    std::sort(listing.begin(), listing.end(),
              [&](qsizetype a, qsizetype b) { return kitRuns[size_t(a)].rank < kitRuns[size_t(b)].rank; });
    KitList out;
    out.reserve(qsizetype(kits.size()));
    for (const qsizetype k : listing)
        out.append(std::move(kits[size_t(k)]));
    return out;
}

std::expected<ItemList, QString> itemsFromRows(const QJsonArray& rows) {
    if (const QString missing = missingColumns(rows, {u"id", u"name", u"price"}); !missing.isEmpty())
        return std::unexpected(missing);
    ItemList out(rows.size());
    Item* items = out.data();
    inBlocks(rows.size(), [&](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i) {
            const QJsonObject row = rows.at(i).toObject();
            items[i] = Item{codeText(row.value("id"_L1)), textOf(row.value("name"_L1)),
                            storedNumber(row.value("price"_L1))};
        }
    });
    return out;
}
