#include "catalogue/Database.h"

#include "host/Channel.h"
#include "host/DocumentFolder.h"
#include "ui/Log.h"
#include "ui/NumberText.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QPromise>
#include <QThreadPool>

#include <charconv>
#include <cmath>
#include <deque>
#include <functional>
#include <latch>
#include <limits>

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
    QString command; // "select" or "execute"
    QString query;
    QJsonArray values;
};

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
QFuture<Reply> withDatabase(std::function<std::expected<Statement, QString>()> statement, Steps steps) {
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
                                const auto st = statement();
                                if (!st)
                                    return ready(std::unexpected(st.error()));
                                const QJsonObject args{
                                    {u"db"_s, *loaded}, {u"query"_s, st->query}, {u"values"_s, st->values}};
                                return channel()
                                    .request(u"plugin:sql|"_s + st->command, args)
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

bool isJsWhiteSpace(QChar c) {
    return c.isSpace() || c == QChar(0xFEFF);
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

// Runs work(begin, end) over [0, count) in blocks, on the catalogue's own threads and this one,
// and returns when every block is done. The blocks must not touch each other's data.
void inBlocks(qsizetype count, const std::function<void(qsizetype, qsizetype)>& work) {
    constexpr qsizetype kBlock = 2048;
    static QThreadPool* threads = [] {
        auto* pool = new QThreadPool;
        pool->setObjectName(u"catalogue"_s);
        return pool;
    }();
    const qsizetype blocks = (count + kBlock - 1) / kBlock;
    if (blocks <= 1) {
        work(0, count);
        return;
    }
    std::latch done(blocks - 1);
    for (qsizetype b = 1; b < blocks; ++b)
        threads->start([&work, &done, b, count] {
            work(b * kBlock, std::min(count, (b + 1) * kBlock));
            done.count_down();
        });
    work(0, kBlock);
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
    // The rows' lines, read on several threads.
    struct Row {
        QString kitCode;
        KitLine line;
        qsizetype next = -1; // the kit's next row
    };
    std::vector<Row> lines(size_t(rows.size()));
    inBlocks(rows.size(), [&](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i) {
            const QJsonObject row = rows.at(i).toObject();
            const QString itemCode = codeText(row.value("itemId"_L1));
            lines[size_t(i)].kitCode = codeText(row.value("kitId"_L1));
            lines[size_t(i)].line = KitLine{Item{itemCode, textOf(row.value("itemName"_L1)),
                                                 storedNumber(row.value("itemPrice"_L1)) * kPriceFactor},
                                            storedNumber(row.value("qty"_L1))};
        }
    });
    // One pass in row order: each kit's rows, and the kits in the map's listing order.
    struct KitRows {
        qsizetype first;
        qsizetype last;
    };
    std::vector<KitRows> kitRows;
    CodeMap<qsizetype> order; // kit code -> its place in kitRows
    qsizetype previous = -1;
    for (qsizetype i = 0; i < qsizetype(lines.size()); ++i) {
        const QString& code = lines[size_t(i)].kitCode;
        qsizetype k;
        if (previous >= 0 && lines[size_t(kitRows[size_t(previous)].first)].kitCode == code) {
            k = previous; // rows of one kit mostly come together
        } else if (const qsizetype* known = order.find(code)) {
            k = *known;
        } else {
            k = qsizetype(kitRows.size());
            order.insert(code, k);
            kitRows.push_back({i, i});
            previous = k;
            continue;
        }
        lines[size_t(kitRows[size_t(k)].last)].next = i;
        kitRows[size_t(k)].last = i;
        previous = k;
    }
    // Each kit from its first row, its lines in row order (a later row for the same line
    // replaces it in place), on several threads.
    std::vector<KitPtr> kits(kitRows.size());
    inBlocks(qsizetype(kitRows.size()), [&](qsizetype begin, qsizetype end) {
        for (qsizetype k = begin; k < end; ++k) {
            const qsizetype first = kitRows[size_t(k)].first;
            const QJsonObject row = rows.at(first).toObject();
            Kit kit;
            kit.id = lines[size_t(first)].kitCode;
            kit.name = textOf(row.value("kitName"_L1));
            kit.family = textOf(row.value("family"_L1));
            kit.price = storedNumber(row.value("price"_L1)) * kPriceFactor;
            kit.is_new = isNewValue(row.value("is_new"_L1));
            for (qsizetype i = first; i >= 0; i = lines[size_t(i)].next) {
                KitLine& line = lines[size_t(i)].line;
                const QString code = line.item.id;
                kit.items.insert(code, std::move(line));
            }
            kits[size_t(k)] = std::make_shared<const Kit>(std::move(kit));
        }
    });
    KitList out;
    out.reserve(qsizetype(kits.size()));
    for (const auto& entry : order)
        out.append(std::move(kits[size_t(entry.value)]));
    return out;
}

std::expected<ItemList, QString> itemsFromRows(const QJsonArray& rows) {
    if (const QString missing = missingColumns(rows, {u"id", u"name", u"price"}); !missing.isEmpty())
        return std::unexpected(missing);
    ItemList out;
    out.reserve(rows.size());
    for (const QJsonValue& value : rows) {
        const QJsonObject row = value.toObject();
        out.append(
            Item{codeText(row.value(u"id")), textOf(row.value(u"name")), storedNumber(row.value(u"price"))});
    }
    return out;
}

std::expected<ReplaceBatch, QString> replaceBatch(const QJsonValue& kitList) {
    static const QString kBegin = u"BEGIN IMMEDIATE;"_s;
    static const QString kDeletes = u"\nDELETE FROM kits_items;\nDELETE FROM items;\nDELETE FROM kits;"_s;
    // Compact texts: the statements are repeated for every kit and line.
    static const QString kKit =
        u"\nINSERT INTO kits(id,name,price,is_new,family)VALUES(?,?,?,?,?)ON CONFLICT(id)DO UPDATE "
        "SET name=excluded.name,price=excluded.price,is_new=excluded.is_new,"
        "family=excluded.family;"_s;
    static const QString kItem = u"\nINSERT INTO items(id,name,price)VALUES(?,?,?)ON CONFLICT(id)DO UPDATE "
                                 "SET name=excluded.name,price=excluded.price;"_s;
    static const QString kLine =
        u"\nINSERT INTO kits_items(kitId,itemId,qty)VALUES(?,?,?)ON CONFLICT(kitId,itemId)DO "
        "UPDATE SET qty=excluded.qty;"_s;
    static const QString kCommit = u"\nCOMMIT;"_s;

    const QString invalid = u"Liste de kits invalide : "_s;
    if (!kitList.isArray())
        return std::unexpected(invalid + u"ce n'est pas une liste de kits"_s);
    const QJsonArray kits = kitList.toArray();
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
    // A value the service left out is bound as no value.
    auto given = [](const QJsonValue& v) { return v.isUndefined() ? QJsonValue(QJsonValue::Null) : v; };

    ReplaceBatch batch;
    batch.sql.reserve(kBegin.size() + kDeletes.size() +
                      kits.size() * (kKit.size() + 10 * (kItem.size() + kLine.size())) + kCommit.size());
    batch.sql += kBegin;
    batch.sql += kDeletes;
    for (qsizetype k = 0; k < kits.size(); ++k) {
        const QJsonObject kit = kits.at(k).toObject();
        const QJsonValue code = kit.value("code"_L1);
        if (!code.isString())
            return std::unexpected(invalid + u"le "_s + kitRef(k, code) + u" n'a pas de code texte"_s);
        const QJsonValue name = kit.value("name"_L1);
        if (!name.isString())
            return std::unexpected(invalid + u"le "_s + kitRef(k, code) + u" n'a pas de nom texte"_s);
        const QJsonValue family = kit.value("family"_L1);
        if (!family.isString() && !family.isNull() && !family.isUndefined())
            return std::unexpected(invalid + u"le "_s + kitRef(k, code) +
                                   u" a une famille qui n'est pas un texte"_s);
        const QJsonValue products = kit.value("products"_L1);
        if (!products.isArray())
            return std::unexpected(invalid + u"le "_s + kitRef(k, code) + u" n'a pas de liste de produits"_s);
        batch.sql += kKit;
        batch.values.append(code);
        batch.values.append(name);
        batch.values.append(given(kit.value("price"_L1)));
        batch.values.append(given(kit.value("is_new"_L1)));
        batch.values.append(family.isString() ? family : QJsonValue(u"Autres"_s));
        const QJsonArray entries = products.toArray();
        for (qsizetype p = 0; p < entries.size(); ++p) {
            const QJsonObject entry = entries.at(p).toObject();
            const QJsonValue productValue = entry.value("product"_L1);
            if (!productValue.isObject())
                return std::unexpected(invalid + lineRef(p, k, code) + u" n'a pas de produit"_s);
            const QJsonObject product = productValue.toObject();
            const QJsonValue productCode = product.value("code"_L1);
            if (!productCode.isString())
                return std::unexpected(invalid + lineRef(p, k, code) + u" a un produit sans code texte"_s);
            const QJsonValue productName = product.value("name"_L1);
            if (!productName.isString())
                return std::unexpected(invalid + lineRef(p, k, code) + u" a un produit ("_s +
                                       productCode.toString() + u") sans nom texte"_s);
            batch.sql += kItem;
            batch.values.append(productCode);
            batch.values.append(productName);
            batch.values.append(given(product.value("price"_L1)));
            batch.sql += kLine;
            batch.values.append(code);
            batch.values.append(productCode);
            batch.values.append(given(entry.value("qty"_L1)));
        }
    }
    batch.sql += kCommit;
    return batch;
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
        return withDatabase(
                   [] {
                       return Statement{u"select"_s, kKitsQuery, {}};
                   },
                   steps)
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
        return withDatabase(
                   [] {
                       return Statement{u"select"_s, kItemsQuery, {}};
                   },
                   steps)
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
        auto statement = [kitList]() -> std::expected<Statement, QString> {
            auto batch = replaceBatch(kitList);
            if (!batch)
                return std::unexpected(batch.error());
            return Statement{u"execute"_s, std::move(batch->sql), std::move(batch->values)};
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
