#include "catalogue/Database.h"

#include "host/Channel.h"
#include "host/DocumentFolder.h"
#include "base/JsonText.h"
#include "base/Log.h"
#include "base/NumberText.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QPromise>
#include <QThreadPool>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <latch>
#include <limits>
#include <numeric>
#include <string_view>

using namespace Qt::StringLiterals;

namespace {

const QString kKitsQuery = u"\n"
                           "SELECT kitId, is_new, kits.name as kitName, itemId, items.name as itemName, qty, "
                           "kits.price as price, kits.family as family, items.price as itemPrice\n"
                           "FROM kits_items\n"
                           "INNER JOIN kits ON kits.id = kitId\n"
                           "INNER JOIN items ON items.id = itemId\n"_s;

const QString kItemsQuery = u"SELECT * FROM items"_s;

constexpr double kPriceFactor = 1.19;

using host::Reply;
using Result = std::expected<QJsonValue, QString>;

QThreadPool* pool() {
    return QThreadPool::globalInstance();
}

// Catalogue operations run one at a time for the whole process: the next one starts (and so
// loads) only once the previous one has had its statement answered and has sent its close.
// The bridge serves requests in arrival order, so that close always comes before the next
// load, and no close can reach a database between another operation's load and statement.
class OperationQueue {
public:
    using Start = std::function<void(std::function<void()> done)>;

    void run(Start start) {
        {
            QMutexLocker lock(&m_mutex);
            if (m_busy) {
                m_waiting.push_back(std::move(start));
                return;
            }
            m_busy = true;
        }
        launch(std::move(start));
    }

private:
    void launch(Start start) {
        // Off the caller's thread: building a replacement's text takes a moment.
        pool()->start([this, start = std::move(start)] { start([this] { next(); }); });
    }

    void next() {
        Start start;
        {
            QMutexLocker lock(&m_mutex);
            if (m_waiting.empty()) {
                m_busy = false;
                return;
            }
            start = std::move(m_waiting.front());
            m_waiting.pop_front();
        }
        launch(std::move(start));
    }

    QMutex m_mutex;
    bool m_busy = false;
    std::deque<Start> m_waiting;
};

OperationQueue& operations() {
    static OperationQueue queue;
    return queue;
}

// Queues one operation; its future finishes with the body's result.
template <typename T>
QFuture<std::expected<T, QString>> queued(std::function<QFuture<std::expected<T, QString>>()> body) {
    auto promise = std::make_shared<QPromise<std::expected<T, QString>>>();
    promise->start();
    QFuture<std::expected<T, QString>> future = promise->future();
    operations().run([body = std::move(body), promise](std::function<void()> done) {
        auto finish = [promise, done](std::expected<T, QString> result) {
            promise->addResult(std::move(result));
            promise->finish();
            done();
        };
        body()
            .then(pool(), [finish](std::expected<T, QString> result) { finish(std::move(result)); })
            .onCanceled([finish] { finish(std::unexpected(u"operation cancelled"_s)); });
    });
    return future;
}

QFuture<Reply> ready(Reply reply) {
    return QtFuture::makeReadyFuture(std::move(reply));
}

host::Channel& channel() {
    return host::Channel::instance();
}

// The request that an operation runs once its database is loaded.
struct Statement {
    QString command;  // "select" or "execute"
    QJsonObject args; // db, query and values
};
// Makes the statement for the loaded database's key.
using StatementMaker = std::function<std::expected<Statement, QString>(const QJsonValue& db)>;

Statement selectStatement(const QJsonValue& db, const QString& query) {
    return Statement{u"select"_s,
                     QJsonObject{{u"db"_s, db}, {u"query"_s, query}, {u"values"_s, QJsonArray()}}};
}

// Hooks for the debug lines of each step.
struct Steps {
    std::function<void(const QString& path)> pathFormed = [](const QString&) {};
    std::function<void()> loaded = [] {};
    std::function<void()> answered = [] {};
    std::function<void()> closed = [] {};
};

// The shape of every operation: the Documents folder and the path, load, one statement, close
// without a key (not awaited). A failing step ends the operation with its error; the steps
// after it, the close included, do not run.
QFuture<Reply> withDatabase(StatementMaker statement, Steps steps) {
    return host::documentFolder()
        .then(pool(),
              [statement, steps](Reply folder) -> QFuture<Reply> {
                  if (!folder)
                      return ready(folder);
                  const QString path = catalogueDatabasePath(folder->toString());
                  steps.pathFormed(path);
                  return channel()
                      .request(u"plugin:sql|load"_s, QJsonObject{{u"db"_s, u"sqlite:"_s + path}})
                      .then(pool(),
                            [statement, steps](Reply loaded) -> QFuture<Reply> {
                                if (!loaded)
                                    return ready(loaded);
                                steps.loaded();
                                const auto st = statement(*loaded);
                                if (!st)
                                    return ready(std::unexpected(st.error()));
                                return channel()
                                    .request(u"plugin:sql|"_s + st->command, st->args)
                                    .then(pool(), [steps](Reply reply) {
                                        if (!reply)
                                            return reply;
                                        steps.answered();
                                        channel().request(u"plugin:sql|close"_s, QJsonObject());
                                        steps.closed();
                                        return reply;
                                    });
                            })
                      .unwrap();
              })
        .unwrap();
}

// A long list in a debug line, as a console shows it: its size and its first entries.
QString preview(const QJsonArray& list) {
    constexpr qsizetype kShown = 100;
    QJsonArray head;
    for (qsizetype i = 0; i < list.size() && i < kShown; ++i)
        head.append(list.at(i));
    QString out =
        u"(%1) "_s.arg(list.size()) + QString::fromUtf8(QJsonDocument(head).toJson(QJsonDocument::Compact));
    if (list.size() > kShown)
        out.insert(out.size() - 1, u",…"_s);
    return out;
}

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

// The catalogue's own threads, for work that the operations share out.
QThreadPool& catalogueThreads() {
    static QThreadPool* threads = [] {
        auto* pool = new QThreadPool;
        pool->setObjectName(u"catalogue"_s);
        return pool;
    }();
    return *threads;
}

// Runs work(begin, end) over [0, count) in blocks, on the catalogue's own threads and this one,
// and returns when every block is done. The blocks must not touch each other's data.
void inBlocks(qsizetype count, const std::function<void(qsizetype, qsizetype)>& work,
              qsizetype block = 2048) {
    const qsizetype blocks = (count + block - 1) / block;
    if (blocks <= 1) {
        work(0, count);
        return;
    }
    std::latch done(blocks - 1);
    for (qsizetype b = 1; b < blocks; ++b)
        catalogueThreads().start([&work, &done, b, block, count] {
            work(b * block, std::min(count, (b + 1) * block));
            done.count_down();
        });
    work(0, block);
    done.wait();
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

QString catalogueDatabasePath(const QString& documentFolder) {
    return documentFolder + u"velqo-ouest/velqo.db"_s;
}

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

namespace {

// The statements of a replacement; the kit statement is repeated for every kit and the pair of
// line statements for every line. The text has no line breaks: it travels as one JSON string,
// which is read fastest without escapes.
constexpr std::string_view kBeginAndDeletes =
    "BEGIN IMMEDIATE;DELETE FROM kits_items;DELETE FROM items;DELETE FROM kits;";
constexpr std::string_view kKitUpsert =
    "INSERT INTO kits(id,name,price,is_new,family)VALUES(?,?,?,?,?)ON CONFLICT(id)DO UPDATE SET "
    "name=excluded.name,price=excluded.price,is_new=excluded.is_new,family=excluded.family;";
constexpr std::string_view kLineUpserts =
    "INSERT INTO items(id,name,price)VALUES(?,?,?)ON CONFLICT(id)DO UPDATE SET "
    "name=excluded.name,price=excluded.price;"
    "INSERT INTO kits_items(kitId,itemId,qty)VALUES(?,?,?)ON CONFLICT(kitId,itemId)DO UPDATE SET "
    "qty=excluded.qty;";
constexpr std::string_view kCommit = "COMMIT;";

// The values of a run of kits as JSON text, each followed by a comma; the values that the text
// cannot carry, by their place in the run, to be set afterwards; the run's first fault.
struct KitValues {
    QByteArray text;
    qsizetype count = 0;
    QList<std::pair<qsizetype, QJsonValue>> later;
    QString fault;

    // Adds a value; answers where its text lies, for a value that comes again.
    std::pair<qsizetype, qsizetype> add(const QJsonValue& value) {
        const qsizetype start = text.size();
        if (!host::json::appendValue(text, value)) {
            text += "null";
            later.append({count, value});
        }
        const qsizetype end = text.size();
        text += ',';
        ++count;
        return {start, end};
    }
    // A text value once more, as written before.
    void again(std::pair<qsizetype, qsizetype> span) {
        const qsizetype n = span.second - span.first;
        if (text.capacity() < text.size() + n + 1) // room first: the bytes come from the text itself
            text.reserve(std::max(text.capacity() * 2, text.size() + n + 1));
        text.append(text.constData() + span.first, n);
        text += ',';
        ++count;
    }
};

// Checks the kits [begin, end) in order and writes their values in the order of their
// placeholders: for a kit code, name, price, is_new and family; for each of its lines the
// article's code, name and price, then the kit code, the article code and the quantity.
KitValues kitValues(const QJsonArray& kits, qsizetype begin, qsizetype end) {
    static const QString invalid = u"Liste de kits invalide : "_s;
    static const QJsonValue otherFamily(u"Autres"_s);
    // Named only on failure: "kit n° 3 (K12)".
    auto kitRef = [](qsizetype k, const QJsonValue& code) {
        QString out = u"kit n° "_s + QString::number(k + 1);
        if (code.isString())
            out += u" ("_s + code.toString() + u')';
        return out;
    };
    auto lineRef = [&kitRef](qsizetype p, qsizetype k, const QJsonValue& code) {
        return u"la ligne n° "_s + QString::number(p + 1) + u" du "_s + kitRef(k, code);
    };

    KitValues out;
    for (qsizetype k = begin; k < end; ++k) {
        const QJsonObject kit = kits.at(k).toObject();
        const QJsonValue code = kit.value("code"_L1);
        if (!code.isString()) {
            out.fault = invalid + u"le "_s + kitRef(k, code) + u" n'a pas de code texte"_s;
            return out;
        }
        const QJsonValue name = kit.value("name"_L1);
        if (!name.isString()) {
            out.fault = invalid + u"le "_s + kitRef(k, code) + u" n'a pas de nom texte"_s;
            return out;
        }
        const QJsonValue family = kit.value("family"_L1);
        if (!family.isString() && !family.isNull() && !family.isUndefined()) {
            out.fault = invalid + u"le "_s + kitRef(k, code) + u" a une famille qui n'est pas un texte"_s;
            return out;
        }
        const QJsonValue products = kit.value("products"_L1);
        if (!products.isArray()) {
            out.fault = invalid + u"le "_s + kitRef(k, code) + u" n'a pas de liste de produits"_s;
            return out;
        }
        const auto kitCode = out.add(code);
        out.add(name);
        out.add(kit.value("price"_L1)); // a value left out binds as no value
        out.add(kit.value("is_new"_L1));
        out.add(family.isString() ? family : otherFamily);
        const QJsonArray entries = products.toArray();
        for (qsizetype p = 0; p < entries.size(); ++p) {
            const QJsonObject entry = entries.at(p).toObject();
            const QJsonValue productValue = entry.value("product"_L1);
            if (!productValue.isObject()) {
                out.fault = invalid + lineRef(p, k, code) + u" n'a pas de produit"_s;
                return out;
            }
            const QJsonObject product = productValue.toObject();
            const QJsonValue productCode = product.value("code"_L1);
            if (!productCode.isString()) {
                out.fault = invalid + lineRef(p, k, code) + u" a un produit sans code texte"_s;
                return out;
            }
            const QJsonValue productName = product.value("name"_L1);
            if (!productName.isString()) {
                out.fault = invalid + lineRef(p, k, code) + u" a un produit ("_s + productCode.toString() +
                            u") sans nom texte"_s;
                return out;
            }
            const auto articleCode = out.add(productCode);
            out.add(productName);
            out.add(product.value("price"_L1));
            out.again(kitCode);
            out.again(articleCode);
            out.add(entry.value("qty"_L1));
        }
    }
    return out;
}

// {"db": db, "query": the replacement's SQL text, "values": []}: the values are set in later.
QByteArray queryText(const QJsonValue& db, const QJsonArray& kits) {
    std::vector<qsizetype> linesOfKit;
    linesOfKit.reserve(size_t(kits.size()));
    qsizetype lines = 0;
    for (const QJsonValue& kit : kits)
        lines += linesOfKit.emplace_back(kit.toObject().value("products"_L1).toArray().size());
    QByteArray out;
    out += "{\"db\":";
    if (!host::json::appendValue(out, db))
        out += "null";
    out += ",\"query\":\"";
    qsizetype at = out.size();
    out.resize(at + qsizetype(kBeginAndDeletes.size() + kCommit.size()) +
               kits.size() * qsizetype(kKitUpsert.size()) + lines * qsizetype(kLineUpserts.size()));
    char* p = out.data();
    auto put = [p, &at](std::string_view text) {
        std::memcpy(p + at, text.data(), text.size());
        at += qsizetype(text.size());
    };
    put(kBeginAndDeletes);
    for (const qsizetype n : linesOfKit) {
        put(kKitUpsert);
        for (qsizetype l = 0; l < n; ++l)
            put(kLineUpserts);
    }
    put(kCommit);
    out += "\",\"values\":[]}";
    return out;
}

// The execute request of a replacement: db, one SQL text and the list of its values, every value
// bound and nothing of the data in the text. The checks come first: at the first kit or line
// at fault the list is refused with a text that names it.
std::expected<QJsonObject, QString> replaceArguments(const QJsonValue& db, const QJsonValue& kitList) {
    if (!kitList.isArray())
        return std::unexpected(u"Liste de kits invalide : ce n'est pas une liste de kits"_s);
    const QJsonArray kits = kitList.toArray();
    // The values are written as JSON text on several threads and read by one parse, while another
    // thread writes and reads the SQL text: far cheaper than appending 600,000 values one by one.
    QJsonObject args;
    QString queryUnreadable;
    std::latch queryRead(1);
    catalogueThreads().start([&] {
        QJsonParseError error;
        args = QJsonDocument::fromJson(queryText(db, kits), &error).object();
        if (error.error != QJsonParseError::NoError)
            queryUnreadable = error.errorString();
        queryRead.count_down();
    });
    struct Waiter { // every return waits for the thread above, which works on this frame
        std::latch& done;
        ~Waiter() { done.wait(); }
    } waiter{queryRead};

    constexpr qsizetype kKitsPerBlock = 256;
    std::vector<KitValues> blocks(
        size_t(std::max<qsizetype>(1, (kits.size() + kKitsPerBlock - 1) / kKitsPerBlock)));
    inBlocks(
        kits.size(),
        [&](qsizetype begin, qsizetype end) {
            blocks[size_t(begin / kKitsPerBlock)] = kitValues(kits, begin, end);
        },
        kKitsPerBlock);
    qsizetype size = 2;
    for (const KitValues& block : blocks) {
        if (!block.fault.isEmpty())
            return std::unexpected(block.fault);
        size += block.text.size();
    }
    QByteArray text;
    text.reserve(size);
    text += '[';
    for (KitValues& block : blocks) {
        text += block.text;
        block.text = QByteArray();
    }
    if (text.endsWith(','))
        text.chop(1);
    text += ']';
    // Only a fault of the writers above could make either text unreadable.
    const QString unreadable = u"Liste de kits illisible : "_s;
    QJsonParseError error;
    QJsonArray values = QJsonDocument::fromJson(text, &error).array();
    text = QByteArray();
    if (error.error != QJsonParseError::NoError)
        return std::unexpected(unreadable + error.errorString());
    qsizetype offset = 0;
    for (const KitValues& block : blocks) {
        for (const auto& [at, value] : block.later)
            values.replace(offset + at, value);
        offset += block.count;
    }
    queryRead.wait();
    if (!queryUnreadable.isEmpty())
        return std::unexpected(unreadable + queryUnreadable);
    args[u"values"_s] = values;
    return args;
}

} // namespace

std::expected<ReplaceBatch, QString> replaceBatch(const QJsonValue& kitList) {
    const auto args = replaceArguments(QJsonValue(QJsonValue::Null), kitList);
    if (!args)
        return std::unexpected(args.error());
    return ReplaceBatch{args->value(u"query").toString(), args->value(u"values").toArray()};
}

QFuture<std::expected<KitList, QString>> loadKits() {
    return queued<KitList>([] {
        Steps steps;
        steps.pathFormed = [](const QString& path) {
            qCDebug(lumbraLog).noquote() << "Gettings kits from:" << path;
        };
        steps.loaded = [] { qCDebug(lumbraLog).noquote() << "loaded"; };
        steps.answered = [] { qCDebug(lumbraLog).noquote() << "query done"; };
        steps.closed = [] { qCDebug(lumbraLog).noquote() << "closed"; };
        return withDatabase([](const QJsonValue& db) { return selectStatement(db, kKitsQuery); }, steps)
            .then(pool(), [](Reply reply) -> std::expected<KitList, QString> {
                if (!reply)
                    return std::unexpected(reply.error());
                const QJsonArray rows = reply->toArray();
                qCDebug(lumbraLog).noquote() << preview(rows);
                auto kits = kitsFromRows(rows);
                if (!kits)
                    return kits;
                qCDebug(lumbraLog).noquote() << "map built, return ...";
                if (lumbraLog().isDebugEnabled()) {
                    QJsonArray isNew;
                    for (const KitPtr& kit : *kits)
                        isNew.append(kit->is_new);
                    qCDebug(lumbraLog).noquote() << preview(isNew);
                }
                return kits;
            });
    });
}

QFuture<std::expected<ItemList, QString>> loadItems() {
    return queued<ItemList>([] {
        qCDebug(lumbraLog).noquote() << "Getting items";
        Steps steps;
        steps.pathFormed = [](const QString& path) { qCDebug(lumbraLog).noquote() << "path to db" << path; };
        steps.closed = [] { qCDebug(lumbraLog).noquote() << "Done"; };
        return withDatabase([](const QJsonValue& db) { return selectStatement(db, kItemsQuery); }, steps)
            .then(pool(), [](Reply reply) -> std::expected<ItemList, QString> {
                if (!reply)
                    return std::unexpected(reply.error());
                return itemsFromRows(reply->toArray());
            });
    });
}

QFuture<std::expected<ExecuteResult, QString>> replaceCatalogue(const QJsonValue& kitList) {
    return queued<ExecuteResult>([kitList] {
        Steps steps;
        steps.pathFormed = [](const QString& path) { qCDebug(lumbraLog).noquote() << "path to db" << path; };
        auto statement = [kitList](const QJsonValue& db) -> std::expected<Statement, QString> {
            auto args = replaceArguments(db, kitList);
            if (!args)
                return std::unexpected(args.error());
            return Statement{u"execute"_s, std::move(*args)};
        };
        return withDatabase(statement, steps)
            .then(pool(), [](Reply reply) -> std::expected<ExecuteResult, QString> {
                if (!reply)
                    return std::unexpected(reply.error());
                const QJsonObject result = reply->toObject();
                return ExecuteResult{result.value(u"rowsAffected").toDouble(),
                                     result.value(u"lastInsertId").toDouble()};
            });
    });
}
