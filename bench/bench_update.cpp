// Repeated catalogue updates through a real window, as a user runs them in the program: the
// window's update page downloads 9,999 kits of 17 to 20 lines from the sample catalogue service
// over loopback, stores them and reloads the window's catalogue; then the kits page shows the
// new list, drawn, and the window goes back to the update page for the next update.
//
// Memory: the resident size after the first update and after the last, and the peak. Target: the
// last within 1.3 x the first, the peak under 500 MB.
// Time: each update from the click to the reloaded catalogue, beside the replace alone of the
// same list measured afterwards in the same process.

#include "CatalogueGenerator.h"
#include "Loads.h"
#include "ProcessMemory.h"
#include "app/Router.h"
#include "app/gui/AppRoot.h"
#include "app/gui/RouterView.h"
#include "browser/gui/KitsPage.h"
#include "catalogue/CatalogueService.h"
#include "catalogue/Database.h"
#include "catalogue/gui/UpdatePage.h"
#include "host/Channel.h"
#include "host/gui/Application.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/support/SampleService.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <memory>

#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace Qt::StringLiterals;

namespace {

constexpr int kKits = 9999;
constexpr int kMinLines = 17;
constexpr int kMaxLines = 20;
constexpr int kArticles = 20000;
constexpr int kUpdates = 8;
constexpr int kReplaceRuns = 3;

// The service's kit list: every kit with 17 to 20 different articles.
QJsonArray generateKits() {
    bench::Random random(20261216);
    QJsonArray kits;
    for (int k = 0; k < kKits; ++k) {
        QJsonArray products;
        QList<int> chosen;
        const int lines = kMinLines + random.below(kMaxLines - kMinLines + 1);
        while (chosen.size() < lines) {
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

double mb(qint64 bytes) {
    return double(bytes) / 1e6;
}

template <class Page> Page* routedPage(const AppRoot& root) {
    RouterView* view = root.routerView();
    return view ? qobject_cast<Page*>(view->page()) : nullptr;
}

void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the program makes it: the allocator's arenas bounded before any thread starts.
    const auto app = host::createApplication(argc, argv);
    QLoggingCategory::setFilterRules(u"lumbra.debug=false"_s);
    testsupport::CatalogueFixture fixture;
    if (const QString error = fixture.createDatabase(); !error.isEmpty()) {
        std::fprintf(stderr, "cannot create the database: %s\n", qPrintable(error));
        return 1;
    }

    std::printf("generating %d kits with %d to %d lines each over %d articles...\n", kKits, kMinLines,
                kMaxLines, kArticles);
    const QString dataPath = fixture.home() + u"/catalogue.json"_s;
    double listMb = 0;
    {
        const QByteArray kitsText = QJsonDocument(generateKits()).toJson(QJsonDocument::Compact);
        listMb = kitsText.size() / 1e6;
        QFile data(dataPath);
        if (!data.open(QIODevice::WriteOnly) ||
            data.write("{\"kitimports\": [{\"created_at\": \"2026-01-01T00:00:00Z\"}], \"kits\": " +
                       kitsText + "}") < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(dataPath));
            return 1;
        }
    }
    // The list as the update reads it from the service's answer.
    auto readKits = [&dataPath] {
        QFile data(dataPath);
        if (!data.open(QIODevice::ReadOnly))
            fail("cannot read the kit list back");
        return QJsonDocument::fromJson(data.readAll()).object().value(u"kits"_s).toArray();
    };
    testsupport::SampleService service;
    if (!service.start(0, dataPath)) {
        std::fprintf(stderr, "the sample service did not start: %s\n", qPrintable(service.error()));
        return 1;
    }
    catalogueservice::settings().baseUrl = service.url();
    std::printf("sample service at %s, kit list %.1f MB\n", qPrintable(service.url()), listMb);

    // The stored catalogue that the window starts with.
    if (auto stored = bench::await(replaceCatalogue(readKits())); !stored)
        fail("the first replace failed");
#ifdef __GLIBC__
    // What the set-up above freed goes back, so that the window starts as the program's does.
    malloc_trim(0);
#endif

    QList<double> seconds;
    QList<qint64> resident;
    {
        auto root = std::make_unique<AppRoot>(u"/update"_s);
        root->resize(1280, 900);
        root->show();
        if (!QTest::qWaitFor([&] { return routedPage<UpdatePage>(*root) && !root->provider().isBusy(); },
                             60000))
            fail("the update page did not show");
        const qint64 before = bench::statusBytes("VmRSS");
        std::printf("window on the update page with the stored catalogue: resident %.0f MB\n\n", mb(before));

        for (int run = 0; run < kUpdates; ++run) {
            UpdatePage* page = routedPage<UpdatePage>(*root);
            const KitList previous = root->provider().catalogue().kits();
            QElapsedTimer clock;
            clock.start();
            QTest::mouseClick(page->updateButton(), Qt::LeftButton);
            // The update has ended and the window holds the reloaded list.
            if (!QTest::qWaitFor(
                    [&] {
                        return !page->isBusy() && !root->provider().isBusy() &&
                               root->provider().catalogue().kits() != previous;
                    },
                    120000))
                fail("the update did not end");
            seconds.append(double(clock.nsecsElapsed()) / 1e9);
            if (!page->errorAlert()->text().isEmpty())
                fail(qPrintable(u"the update failed: "_s + page->errorAlert()->text()));
            if (root->provider().catalogue().kits().size() != kKits)
                fail("the reload gave another number of kits");

            // The kits page with the new list, drawn; then back for the next update.
            root->router().push(u"/kits"_s);
            KitsPage* kitsPage = nullptr;
            if (!QTest::qWaitFor([&] { return (kitsPage = routedPage<KitsPage>(*root)) != nullptr; }, 20000))
                fail("the kits page did not show");
            for (int i = 0; i < 5; ++i)
                QTest::qWait(20);
            resident.append(bench::statusBytes("VmRSS"));
            std::printf("update %d: %.2f s, resident %.0f MB with the kits page shown\n", run + 1,
                        seconds.last(), mb(resident.last()));
            root->router().push(u"/update"_s);
            if (!QTest::qWaitFor([&] { return routedPage<UpdatePage>(*root) != nullptr; }, 20000))
                fail("the update page did not show again");
        }
    }
    const qint64 peak = bench::statusBytes("VmHWM");

    const QJsonArray kits = readKits();
    double bestReplace = 1e9;
    for (int run = 0; run < kReplaceRuns; ++run) {
        QElapsedTimer clock;
        clock.start();
        if (auto replaced = bench::await(replaceCatalogue(kits)); !replaced)
            fail("the replace failed");
        bestReplace = std::min(bestReplace, double(clock.nsecsElapsed()) / 1e9);
    }
    const double bestUpdate = *std::min_element(seconds.begin(), seconds.end());

    std::printf("\n%d updates of %d kits through the window\n", kUpdates, kKits);
    std::printf("memory: resident after the first update %.0f MB, after the last %.0f MB, ratio %.2f; "
                "peak %.0f MB   (target: ratio within 1.3, peak under 500 MB)\n",
                mb(resident.first()), mb(resident.last()), double(resident.last()) / double(resident.first()),
                mb(peak));
    std::printf("time: best update (download, replace, reload) %.3f s, worst %.3f s   replaceCatalogue alone "
                "%.3f s   ratio %.2f\n",
                bestUpdate, *std::max_element(seconds.begin(), seconds.end()), bestReplace,
                bestUpdate / bestReplace);
    return 0;
}
