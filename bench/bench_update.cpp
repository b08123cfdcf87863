// A catalogue update of 9,999 kits with ten lines each from the sample catalogue service over
// loopback: the download and its reading, the replace and the reload of both lists, beside the
// replace alone of the same list measured in the same run. Both start from the same stored
// catalogue. Target: the whole update within 1.5 x the replace alone.

#include "CatalogueGenerator.h"
#include "catalogue/CatalogueService.h"
#include "catalogue/CatalogueUpdate.h"
#include "catalogue/Database.h"
#include "host/Channel.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/support/SampleService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QLoggingCategory>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int kKits = 9999;
constexpr int kLinesPerKit = 10;
constexpr int kArticles = 20000;
constexpr int kRuns = 5;

// The service's kit list: every kit with ten different articles.
QJsonArray generateKits() {
    bench::Random random(20261216);
    QJsonArray kits;
    for (int k = 0; k < kKits; ++k) {
        QJsonArray products;
        QList<int> chosen;
        while (chosen.size() < kLinesPerKit) {
            const int a = random.below(kArticles);
            if (chosen.contains(a))
                continue;
            chosen.append(a);
            products.append(QJsonObject{
                {u"product"_s, QJsonObject{{u"code"_s, bench::generatedArticleCode(a)},
                                           {u"name"_s, u"Article %1 — raccord laiton à sertir Ø 16"_s.arg(a)},
                                           {u"price"_s, double(1 + a % 50000) / 100}}},
                {u"qty"_s, double(1 + random.below(12))}});
        }
        kits.append(QJsonObject{{u"code"_s, bench::generatedKitCode(k)},
                                {u"name"_s, u"Kit %1 d'alimentation pour salle d'eau"_s.arg(k)},
                                {u"price"_s, double(random.below(1000000)) / 100},
                                {u"is_new"_s, k % 9 == 0},
                                {u"family"_s, u"Famille %1"_s.arg(k % 8)},
                                {u"products"_s, products}});
    }
    return kits;
}

// Runs the event loop until `start` calls its argument; the seconds that took.
double timed(const std::function<void(std::function<void()>)>& start) {
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    start([&loop] { loop.quit(); });
    loop.exec();
    return double(clock.nsecsElapsed()) / 1e9;
}

template <typename T> void settle(QFuture<T> future, QObject* context, std::function<void(T)> done) {
    host::whenReady(std::move(future), context, std::move(done));
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(u"lumbra.debug=false"_s);
    testsupport::CatalogueFixture fixture;
    if (const QString error = fixture.createDatabase(); !error.isEmpty()) {
        std::fprintf(stderr, "cannot create the database: %s\n", qPrintable(error));
        return 1;
    }

    std::printf("generating %d kits with %d lines each over %d articles...\n", kKits, kLinesPerKit,
                kArticles);
    const QJsonArray generated = generateKits();
    const QByteArray kitsText = QJsonDocument(generated).toJson(QJsonDocument::Compact);
    // The replace alone takes the list as the update reads it from the service's answer.
    const QJsonArray kits = QJsonDocument::fromJson(kitsText).array();
    const QString dataPath = fixture.home() + u"/catalogue.json"_s;
    QFile data(dataPath);
    if (!data.open(QIODevice::WriteOnly) ||
        data.write("{\"kitimports\": [{\"created_at\": \"2026-01-01T00:00:00Z\"}], \"kits\": " + kitsText +
                   "}") < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(dataPath));
        return 1;
    }
    data.close();

    testsupport::SampleService service;
    if (!service.start(0, dataPath)) {
        std::fprintf(stderr, "the sample service did not start: %s\n", qPrintable(service.error()));
        return 1;
    }
    catalogueservice::settings().baseUrl = service.url();
    std::printf("sample service at %s, kit list %.1f MB\n", qPrintable(service.url()), kitsText.size() / 1e6);

    QObject context;
    bool failed = false;
    auto replace = [&](std::function<void()> done) {
        settle<std::expected<ExecuteResult, QString>>(
            replaceCatalogue(kits), &context, [&, done](auto result) {
                if (!result) {
                    std::fprintf(stderr, "replace failed: %s\n", qPrintable(result.error()));
                    failed = true;
                }
                done();
            });
    };
    // The window's reload as the catalogue provider runs it: the kits, then the items.
    qsizetype loadedKits = 0;
    auto reload = [&](std::function<void()> done) {
        settle<std::expected<KitList, QString>>(loadKits(), &context, [&, done](auto loaded) {
            loadedKits = loaded ? loaded->size() : -1;
            settle<std::expected<ItemList, QString>>(loadItems(), &context, [done](auto) { done(); });
        });
    };
    timed(replace); // the stored catalogue that every run starts from

    double bestReplace = 1e9, bestUpdate = 1e9, bestDownload = 1e9, bestApply = 1e9, bestReload = 1e9;
    for (int run = 0; run < kRuns && !failed; ++run) {
        bestReplace = std::min(bestReplace, timed(replace));

        QElapsedTimer clock;
        double downloaded = 0, applied = 0;
        const double whole = timed([&](std::function<void()> done) {
            clock.start();
            CatalogueUpdate* update = CatalogueUpdate::start([&, done] { reload(done); });
            QObject::connect(update, &CatalogueUpdate::applying, &context,
                             [&] { downloaded = double(clock.nsecsElapsed()) / 1e9; });
            QObject::connect(update, &CatalogueUpdate::finished, &context, [&](const QString& error) {
                applied = double(clock.nsecsElapsed()) / 1e9;
                if (!error.isEmpty()) {
                    std::fprintf(stderr, "update failed: %s\n", qPrintable(error));
                    failed = true;
                }
            });
        });
        if (loadedKits != kKits) {
            std::fprintf(stderr, "the reload gave %lld kits\n", static_cast<long long>(loadedKits));
            failed = true;
        }
        bestUpdate = std::min(bestUpdate, whole);
        bestDownload = std::min(bestDownload, downloaded);
        bestApply = std::min(bestApply, applied - downloaded);
        bestReload = std::min(bestReload, whole - applied);
    }
    if (failed)
        return 1;

    std::printf("\nbest of %d runs, each over the same stored catalogue\n", kRuns);
    std::printf(
        "update: download, replace and reload   %.3f s   replaceCatalogue alone   %.3f s   ratio %5.2f   "
        "(target: ratio within 1.5)\n",
        bestUpdate, bestReplace, bestUpdate / bestReplace);
    std::printf("  of which download and reading %.3f s, replace %.3f s, reload %.3f s (best of each)\n",
                bestDownload, bestApply, bestReload);
    return 0;
}
