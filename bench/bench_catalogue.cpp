// Loading and replacing a large catalogue (10,000 kits, 100,000 kit lines, 20,000 articles)
// through the bridge, each beside a plain SQLite reference measured in the same run:
// - replace, into an empty database and over the same catalogue: the replacement's own statements,
//   each prepared once, bound and stepped for every kit and line in one transaction, from a copy
//   of the same starting file and on a connection set up as the bridge sets up its own; every
//   value bound as the bridge binds it (numbers as their number text), and the rows that both
//   store compared, types included;
// - loads: the same two queries stepped through with the SQLite API, every column read;
// - memory: a process of its own (this program again) that only loads both lists, as the program
//   does at start: its peak resident size and what the two lists keep, beside the file's size.

#include "Loads.h"
#include "ProcessMemory.h"
#include "base/NumberText.h"
#include "catalogue/Database.h"
#include "catalogue/ReplaceBatch.h"
#include "tests/support/CatalogueFixture.h"

#include <QFileInfo>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QProcess>

#include <sqlite3.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr int kKits = 10000;
constexpr int kLinesPerKit = 10;
constexpr int kArticles = 20000;
constexpr int kRuns = 5;

struct Generated {
    QJsonArray kits; // the service's kit list
    // the texts that the bridge binds, for the reference: per kit, then per line
    struct Line {
        QByteArray item, name, price, qty;
    };
    struct KitRow {
        QByteArray code, name, price, isNew, family;
        QList<Line> lines;
    };
    QList<KitRow> rows;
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
    for (int k = 0; k < kKits; ++k) {
        // a third of the codes are plain integers, as some catalogues number their kits
        const QString code = k % 3 == 0 ? QString::number(100000 + k) : u"KIT-%1"_s.arg(k);
        const QString name = u"Kit %1 de montage pour façade ventilée"_s.arg(k);
        const double price = double(random() % 1000000) / 100;
        const bool isNew = k % 7 == 0;
        const QString family = u"Famille %1"_s.arg(k % 40);
        Generated::KitRow row{code.toUtf8(),
                              name.toUtf8(),
                              numberText(price).toUtf8(),
                              isNew ? "true" : "false",
                              family.toUtf8(),
                              {}};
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
            row.lines.append({itemCode.toUtf8(), names[a].toUtf8(), numberText(prices[a]).toUtf8(),
                              numberText(qty).toUtf8()});
        }
        g.kits.append(testsupport::kit(code, name, price, products, family, isNew));
        g.rows.append(std::move(row));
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

void copyFile(const QString& from, const QString& to) {
    QFile::remove(to);
    QFile::remove(to + u"-journal"_s);
    if (!QFile::copy(from, to))
        qFatal("cannot copy %s", qPrintable(from));
}

// The replacement's statements, each prepared once and stepped for every kit and line, in one
// transaction, on a copy of the starting file: from the open to the close, as the bridge's
// figure runs from the request to the answer.
double referenceReplace(const Generated& g, const QString& start, const QString& path) {
    using namespace replacement;
    copyFile(start, path);
    QElapsedTimer timer;
    timer.start();
    sqlite3* db = nullptr;
    check(sqlite3_open(path.toUtf8().constData(), &db), db);
    check(sqlite3_exec(db, "PRAGMA foreign_keys = ON; PRAGMA cache_spill = OFF", nullptr, nullptr, nullptr),
          db);
    // Prepares the first statement of text and moves text past it.
    auto prepare = [db](std::string_view& text) {
        sqlite3_stmt* st = nullptr;
        const char* tail = nullptr;
        check(sqlite3_prepare_v3(db, text.data(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &st, &tail),
              db);
        text.remove_prefix(size_t(tail - text.data()));
        return st;
    };
    std::string_view kitText = kKitUpsert;
    std::string_view lineTexts = kLineUpserts;
    sqlite3_stmt* const kit = prepare(kitText);
    sqlite3_stmt* const item = prepare(lineTexts);
    sqlite3_stmt* const line = prepare(lineTexts);
    auto text = [](sqlite3_stmt* st, int i, const QByteArray& t) {
        sqlite3_bind_text(st, i, t.constData(), int(t.size()), SQLITE_STATIC);
    };
    auto step = [db](sqlite3_stmt* st) {
        check(sqlite3_step(st), db);
        sqlite3_reset(st);
    };
    check(sqlite3_exec(db, std::string(kBeginAndDeletes).c_str(), nullptr, nullptr, nullptr), db);
    for (const Generated::KitRow& k : g.rows) {
        text(kit, 1, k.code);
        text(kit, 2, k.name);
        text(kit, 3, k.price);
        text(kit, 4, k.isNew);
        text(kit, 5, k.family);
        step(kit);
        for (const Generated::Line& l : k.lines) {
            text(item, 1, l.item);
            text(item, 2, l.name);
            text(item, 3, l.price);
            step(item);
            text(line, 1, k.code);
            text(line, 2, l.item);
            text(line, 3, l.qty);
            step(line);
        }
    }
    check(sqlite3_exec(db, std::string(kCommit).c_str(), nullptr, nullptr, nullptr), db);
    for (sqlite3_stmt* st : {kit, item, line})
        sqlite3_finalize(st);
    sqlite3_close(db);
    return timer.nsecsElapsed() / 1e9;
}

// Every stored row of the three tables with each value's type, in key order.
QByteArray storedRows(const QString& path) {
    sqlite3* db = nullptr;
    check(sqlite3_open(path.toUtf8().constData(), &db), db);
    QByteArray out;
    for (const char* sql : {"SELECT quote(id), quote(name), quote(price), quote(is_new), quote(family) "
                            "FROM kits ORDER BY id",
                            "SELECT quote(id), quote(name), quote(price) FROM items ORDER BY id",
                            "SELECT quote(kitId), quote(itemId), quote(qty) FROM kits_items "
                            "ORDER BY kitId, itemId"}) {
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db);
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                out += reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                out += '\t';
            }
        sqlite3_finalize(st);
        out += '\n';
    }
    sqlite3_close(db);
    return out;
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

void report(const char* what, double seconds, const char* reference, double refSeconds, const char* target) {
    std::printf("%-44s %8.3f s   %-38s %8.3f s   ratio %5.2f   %s\n", what, seconds, reference, refSeconds,
                seconds / refSeconds, target);
}

// The memory run: both loads from the database at the fixture's place (HOME is inherited), the
// lists held; prints "base peak kept" in bytes.
int loadsOnly() {
    host::Channel& channel = host::Channel::instance();
    host::registerDocumentFolder(channel);
    host::registerSqlBridge(channel);
    const qint64 base = bench::statusBytes("VmRSS");
    const auto kits = bench::await(loadKits());
    const auto items = bench::await(loadItems());
    if (!kits || !items)
        qFatal("load failed");
    malloc_trim(0); // what the loads freed goes back, so that the resident size is what they keep
    std::printf("%lld %lld %lld\n", qlonglong(base), qlonglong(bench::statusBytes("VmHWM")),
                qlonglong(bench::statusBytes("VmRSS") - base));
    return 0;
}

double mib(qint64 bytes) {
    return double(bytes) / (1 << 20);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (app.arguments().contains(u"--loads-only"_s))
        return loadsOnly();
    testsupport::CatalogueFixture fixture;
    // The loads' debug lines are short previews; keep the report readable.
    QLoggingCategory::setFilterRules(u"lumbra.debug=false"_s);

    std::printf("generating %d kits, %d kit lines, %d articles...\n", kKits, kKits * kLinesPerKit, kArticles);
    const Generated g = generate();
    const QString refPath = fixture.home() + u"/reference.db"_s;

    // The two starting files: the schema alone, and the catalogue already there.
    const QString emptyStart = fixture.home() + u"/empty-start.db"_s;
    const QString fullStart = fixture.home() + u"/full-start.db"_s;
    if (!fixture.createDatabase().isEmpty() || !QFile::copy(fixture.databasePath(), emptyStart))
        qFatal("schema");
    bench::timed<std::expected<ExecuteResult, QString>>([&] { return replaceCatalogue(g.kits); });
    if (!QFile::copy(fixture.databasePath(), fullStart))
        qFatal("copy");

    // Each replace and its reference start from copies of the same file, alternately, so that
    // the load of other programs weighs on both alike.
    auto replaceFrom = [&](const QString& start) {
        copyFile(start, fixture.databasePath());
        return bench::timed<std::expected<ExecuteResult, QString>>([&] { return replaceCatalogue(g.kits); });
    };
    double replaceEmpty = 1e300, refEmpty = 1e300, replaceFull = 1e300, refFull = 1e300;
    for (int i = 0; i < kRuns; ++i) {
        replaceEmpty = std::min(replaceEmpty, replaceFrom(emptyStart));
        refEmpty = std::min(refEmpty, referenceReplace(g, emptyStart, refPath));
        replaceFull = std::min(replaceFull, replaceFrom(fullStart));
        refFull = std::min(refFull, referenceReplace(g, fullStart, refPath));
    }

    // quote() writes a REAL with a point and an INTEGER without, so the types are compared too.
    if (storedRows(refPath) != storedRows(fixture.databasePath()))
        qFatal("the reference stores other rows than the replace");

    const double refRead = best([&] { return referenceRead(fixture.databasePath()); });
    // the best run's split between the two loads
    double kitsSeconds = 0;
    double itemsSeconds = 0;
    const double loads = best([&] {
        const bench::LoadSeconds run = bench::timeLoads();
        if (kitsSeconds == 0 || run.both() < kitsSeconds + itemsSeconds) {
            kitsSeconds = run.kits;
            itemsSeconds = run.items;
        }
        return run.both();
    });
    const auto kits = bench::await(loadKits());
    const auto items = bench::await(loadItems());
    std::printf("loaded back: %lld kits, %lld articles\n\n", qlonglong(kits->size()),
                qlonglong(items->size()));

    std::printf("best of %d runs\n", kRuns);
    report("replaceCatalogue into an empty database", replaceEmpty, "the same statements, prepared", refEmpty,
           "(target: ratio within 1.3)");
    report("replaceCatalogue over the same catalogue", replaceFull, "the same statements, prepared", refFull,
           "(target: ratio within 1.3)");
    report("loadKits + loadItems", loads, "the two queries stepped in SQLite", refRead,
           "(target: under 0.300 s)");
    std::printf("  of which loadKits %.3f s, loadItems %.3f s\n", kitsSeconds, itemsSeconds);

    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {u"--loads-only"_s});
    if (!child.waitForFinished(120000) || child.exitCode() != 0)
        qFatal("the memory run failed: %s", child.readAllStandardError().constData());
    const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
    if (figures.size() != 3)
        qFatal("the memory run printed no figures");
    const qint64 file = QFileInfo(fixture.databasePath()).size();
    std::printf(
        "\nmemory of a process that loads both lists from a %.1f MiB file (%.1f MiB before the loads)\n",
        mib(file), mib(figures[0].toLongLong()));
    std::printf("  peak resident %8.1f MiB   (target: under 90 MiB)\n", mib(figures[1].toLongLong()));
    std::printf("  kept by both lists %5.1f MiB   (target: under 35 MiB)\n", mib(figures[2].toLongLong()));
    return 0;
}
