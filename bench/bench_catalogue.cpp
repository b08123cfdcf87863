// Loading and replacing a large catalogue (10,000 kits, 100,000 kit lines, 20,000 articles)
// through the bridge, each beside a plain SQLite reference measured in the same run:
// - replace: the same rows inserted with one prepared statement per table, in one transaction;
// - loads: the same two queries stepped through with the SQLite API, every column read.

#include "catalogue/Database.h"
#include "tests/support/CatalogueFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QLoggingCategory>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr int kKits = 10000;
constexpr int kLinesPerKit = 10;
constexpr int kArticles = 20000;
constexpr int kRuns = 5;

struct Generated {
    QJsonArray kits; // the service's kit list
    // the rows of the three tables, for the reference
    struct Row {
        QByteArray a, b;
        double x;
        QByteArray c, d;
    };
    QList<Row> kitRows, itemRows, lineRows;
};

Generated generate() {
    std::mt19937 random(20240601);
    Generated g;
    QList<QString> names;
    QList<double> prices;
    for (int a = 0; a < kArticles; ++a) {
        names.append(u"Article %1 — vis à tête fraisée, inox A2"_s.arg(a));
        prices.append(double(random() % 100000) / 100);
    }
    QList<bool> stored(kArticles, false);
    for (int k = 0; k < kKits; ++k) {
        // a third of the codes are plain integers, as some catalogues number their kits
        const QString code = k % 3 == 0 ? QString::number(100000 + k) : u"KIT-%1"_s.arg(k);
        const QString name = u"Kit %1 de montage pour façade ventilée"_s.arg(k);
        const double price = double(random() % 1000000) / 100;
        const bool isNew = k % 7 == 0;
        const QString family = u"Famille %1"_s.arg(k % 40);
        QJsonArray products;
        QList<int> chosen;
        while (chosen.size() < kLinesPerKit) {
            const int a = int(random() % kArticles);
            if (!chosen.contains(a))
                chosen.append(a);
        }
        for (int a : chosen) {
            const QString itemCode = u"A%1"_s.arg(a, 6, 10, QChar(u'0'));
            const double qty = double(1 + random() % 20);
            products.append(testsupport::line(itemCode, names[a], prices[a], qty));
            g.lineRows.append({code.toUtf8(), itemCode.toUtf8(), qty, {}, {}});
            // the articles' rows in the order in which the list first names them
            if (!std::exchange(stored[a], true))
                g.itemRows.append({itemCode.toUtf8(), names[a].toUtf8(), prices[a], {}, {}});
        }
        g.kits.append(testsupport::kit(code, name, price, products, family, isNew));
        g.kitRows.append({code.toUtf8(), name.toUtf8(), price, isNew ? "true" : "false", family.toUtf8()});
    }
    return g;
}

double best(const std::function<double()>& run) {
    double out = 1e300;
    for (int i = 0; i < kRuns; ++i)
        out = std::min(out, run());
    return out;
}

void check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        qFatal("sqlite: %s", sqlite3_errmsg(db));
}

// One prepared statement per table, in one transaction, on an empty database.
double referenceInsert(const Generated& g, const QString& path) {
    QFile::remove(path);
    if (!testsupport::execSql(path, testsupport::schemaText()).isEmpty())
        qFatal("schema");
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    QElapsedTimer timer;
    timer.start();
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    auto insertAll = [db](const char* sql, const QList<Generated::Row>& rows, int columns) {
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db);
        for (const auto& r : rows) {
            sqlite3_reset(st);
            sqlite3_bind_text(st, 1, r.a.constData(), int(r.a.size()), SQLITE_STATIC);
            sqlite3_bind_text(st, 2, r.b.constData(), int(r.b.size()), SQLITE_STATIC);
            sqlite3_bind_double(st, 3, r.x);
            if (columns == 5) {
                sqlite3_bind_text(st, 4, r.c.constData(), int(r.c.size()), SQLITE_STATIC);
                sqlite3_bind_text(st, 5, r.d.constData(), int(r.d.size()), SQLITE_STATIC);
            }
            check(sqlite3_step(st), db);
        }
        sqlite3_finalize(st);
    };
    insertAll("INSERT INTO kits (id, name, price, is_new, family) VALUES (?, ?, ?, ?, ?)", g.kitRows, 5);
    insertAll("INSERT INTO items (id, name, price) VALUES (?, ?, ?)", g.itemRows, 3);
    insertAll("INSERT INTO kits_items (kitId, itemId, qty) VALUES (?, ?, ?)", g.lineRows, 3);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    const double seconds = timer.nsecsElapsed() / 1e9;
    sqlite3_close(db);
    return seconds;
}

// The two load queries stepped through with the SQLite API.
double referenceRead(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    QElapsedTimer timer;
    timer.start();
    qint64 bytes = 0;
    for (const char* sql :
         {"SELECT kitId, is_new, kits.name as kitName, itemId, items.name as itemName, qty, "
          "kits.price as price, kits.family as family, items.price as itemPrice FROM kits_items "
          "INNER JOIN kits ON kits.id = kitId INNER JOIN items ON items.id = itemId",
          "SELECT * FROM items"}) {
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db);
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                bytes += sqlite3_column_type(st, c) == SQLITE_TEXT ? sqlite3_column_bytes(st, c) : 8;
        sqlite3_finalize(st);
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    sqlite3_close(db);
    return bytes > 0 ? seconds : 0;
}

// The future's result as soon as it is there: a loop woken by the future itself, where polling
// would add up to its interval to every figure.
template <typename T> T await(QFuture<T> future) {
    QEventLoop loop;
    QFutureWatcher<T> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(120000, &loop, [] { qFatal("the operation did not finish in time"); });
    watcher.setFuture(future);
    if (!future.isFinished())
        loop.exec();
    return future.result();
}

template <typename T> double timed(const std::function<QFuture<T>()>& start) {
    QElapsedTimer timer;
    timer.start();
    const auto result = await(start());
    if (!result)
        qFatal("operation failed: %s", qPrintable(result.error()));
    return timer.nsecsElapsed() / 1e9;
}

void report(const char* what, double seconds, const char* reference, double refSeconds, const char* target) {
    std::printf("%-44s %8.3f s   %-38s %8.3f s   ratio %5.2f   %s\n", what, seconds, reference, refSeconds,
                seconds / refSeconds, target);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    testsupport::CatalogueFixture fixture;
    // The loads' debug lines are short previews; keep the report readable.
    QLoggingCategory::setFilterRules(u"lumbra.debug=false"_s);

    std::printf("generating %d kits, %d kit lines, %d articles...\n", kKits, kKits * kLinesPerKit, kArticles);
    const Generated g = generate();
    const QString refPath = fixture.home() + u"/reference.db"_s;

    const double refInsert = best([&] { return referenceInsert(g, refPath); });
    const double replaceEmpty = best([&] {
        if (!fixture.createDatabase().isEmpty())
            qFatal("schema");
        return timed<std::expected<ExecuteResult, QString>>([&] { return replaceCatalogue(g.kits); });
    });
    const double replaceFull = best([&] {
        return timed<std::expected<ExecuteResult, QString>>([&] { return replaceCatalogue(g.kits); });
    });

    const double refRead = best([&] { return referenceRead(fixture.databasePath()); });
    // the best run's split between the two loads
    double kitsSeconds = 0;
    double itemsSeconds = 0;
    const double loads = best([&] {
        const double k = timed<std::expected<KitList, QString>>(loadKits);
        const double i = timed<std::expected<ItemList, QString>>(loadItems);
        if (kitsSeconds == 0 || k + i < kitsSeconds + itemsSeconds) {
            kitsSeconds = k;
            itemsSeconds = i;
        }
        return k + i;
    });
    const auto kits = await(loadKits());
    const auto items = await(loadItems());
    std::printf("loaded back: %lld kits, %lld articles\n\n", qlonglong(kits->size()),
                qlonglong(items->size()));

    std::printf("best of %d runs\n", kRuns);
    report("replaceCatalogue into an empty database", replaceEmpty, "prepared inserts, one transaction",
           refInsert, "(target: ratio within 2)");
    report("replaceCatalogue over the same catalogue", replaceFull, "prepared inserts, one transaction",
           refInsert, "");
    report("loadKits + loadItems", loads, "the two queries stepped in SQLite", refRead,
           "(target: under 0.300 s)");
    std::printf("  of which loadKits %.3f s, loadItems %.3f s\n", kitsSeconds, itemsSeconds);
    return 0;
}
