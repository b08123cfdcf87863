// Very long texts in a real window: a catalogue of 1,000 kits that holds a kit whose name is
// 1 MB long, and a kit list refused for a kit whose code is 1 MB long. Each click or keystroke
// is timed from the event to the window drawn again, beside the same one on an ordinary kit in
// the same run. Target: none over 100 ms.

#include "CatalogueGenerator.h"

#include "app/Router.h"
#include "app/gui/AppRoot.h"
#include "app/gui/MainLayout.h"
#include "app/gui/RouterView.h"
#include "browser/gui/KitListModel.h"
#include "browser/gui/KitListView.h"
#include "browser/gui/KitsPage.h"
#include "catalogue/CatalogueService.h"
#include "catalogue/gui/UpdatePage.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/support/TestService.h"
#include "ui/gui/SortableTableView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The length, in UTF-16 code units, of both long texts: 1024 × 1024 = 1,048,576 characters for the
// kit name and for the refused code.
constexpr qsizetype kLong = 1024 * 1024;

// The milliseconds from the event to the window handled and drawn again.
double timed(QWidget& window, const std::function<void()>& event) {
    QElapsedTimer clock;
    clock.start();
    event();
    // Posted events are delivered first, then the rest are processed, and the grab paints the
    // whole window, so the figure counts the work queued by the event and its redraw, not just the
    // handler's direct cost.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    (void)window.grab();
    return double(clock.nsecsElapsed()) / 1e6;
}

// Returns null while no router view exists or its current page is of another type; the waits below
// poll it until the page appears.
template <class Page> Page* routedPage(const AppRoot& root) {
    RouterView* view = root.routerView();
    return view ? qobject_cast<Page*>(view->page()) : nullptr;
}

// Gives both added kits the same family, price and first three articles, at quantities 1, 2 and 3,
// so they differ only by code and name; items must hold at least three articles.
KitPtr makeKit(const QString& code, const QString& name, const ItemList& items) {
    auto kit = std::make_shared<Kit>();
    kit->id = code;
    kit->name = name;
    kit->family = u"Famille longue"_s;
    kit->price = 12.5;
    for (int i = 0; i < 3; ++i)
        kit->items.insert(items.at(i).id, KitLine{items.at(i), double(i + 1)});
    return kit;
}

// Ends the process at once with status 1, so a broken step never yields figures.
void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

// Running maxima over every reported step, one per column.
struct Worst {
    double longText = 0;
    double reference = 0;
};

} // namespace

int main(int argc, char* argv[]) {
    // Set before the QApplication is built, since the platform is picked then; a platform given by
    // the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(u"lumbra.debug=false"_s);
    // The update page's replace forms the database's path before it reads the list.
    testsupport::CatalogueFixture fixture;
    // An empty message means the database was made.
    if (!fixture.createDatabase().isEmpty())
        fail("cannot create the database");

    bench::CatalogueShape shape;
    shape.kits = 1000;
    shape.lines = 10000;
    shape.articles = 2000;
    bench::GeneratedCatalogue catalogue = bench::generateCatalogue(shape);
    QString longName;
    longName.reserve(kLong);
    // Appending the 8-character word 131,072 times gives exactly 1,048,576 characters; the
    // truncate only matters if the word's length does not divide kLong.
    while (longName.size() < kLong)
        longName += u"raccord "_s;
    longName.truncate(kLong);
    catalogue.kits.prepend(makeKit(u"NORMAL-1"_s, u"Kit ordinaire de raccords"_s, catalogue.items));
    // Prepended after the ordinary kit, so the long kit sits at index 0 and the ordinary one at
    // index 1, which the check on the chosen kit relies on.
    catalogue.kits.prepend(makeKit(u"LONGUE-1"_s, longName, catalogue.items));
    // Both loads answer with ready futures from `catalogue`, captured by reference, so the window
    // sees this generated data and `catalogue` must outlive it.
    const CatalogueLoader loader{
        [&] { return QtFuture::makeReadyFuture(std::expected<KitList, QString>(catalogue.kits)); },
        [&] { return QtFuture::makeReadyFuture(std::expected<ItemList, QString>(catalogue.items)); }};

    testsupport::TestService service;
    catalogueservice::settings().baseUrl = service.url();
    service.answerImports(u"2026-01-01T00:00:00Z"_s);

    std::printf("%lld kits, one named with %lld characters; each figure: the worst of its rounds, in ms\n\n",
                qlonglong(catalogue.kits.size()), qlonglong(kLong));
    std::printf("%-52s %10s %12s\n", "", "1 MB text", "ordinary");

    Worst overall;
    // Prints one row and raises the overall maxima with both figures.
    auto report = [&overall](const char* what, double longText, double reference) {
        std::printf("%-52s %10.1f %12.1f\n", what, longText, reference);
        overall.longText = std::max(overall.longText, longText);
        overall.reference = std::max(overall.reference, reference);
    };

    AppRoot root(u"/kits"_s, loader);
    root.resize(1280, 900);
    root.show();
    if (!QTest::qWaitForWindowExposed(&root))
        fail("the window does not show");
    KitsPage* page = nullptr;
    // Waits up to 20 s, filling `page` as a side effect of the condition.
    if (!QTest::qWaitFor([&] { return (page = routedPage<KitsPage>(root)) != nullptr; }, 20000))
        fail("the kits page did not show");
    QTest::qWait(50);

    // On the kits page: the query typed, the kit chosen, another chosen, the query cleared.
    struct Steps {
        double typing = 0, choosing = 0, leaving = 0, clearing = 0;
    };
    // Three rounds per code, keeping the worst of each step. Typing the code should leave its kit
    // as row 0; clearing runs before the last click so the full list is back and row 5 is another
    // kit.
    auto kitsPageSteps = [&](const QString& code) {
        Steps worst;
        for (int round = 0; round < 3; ++round) {
            QLineEdit* search = page->searchField();
            search->setFocus();
            // Codes are plain ASCII, so toLatin1 loses nothing; each keystroke is timed on its
            // own.
            for (QChar c : code)
                worst.typing =
                    std::max(worst.typing, timed(root, [&] { QTest::keyClick(search, c.toLatin1()); }));
            SortableTableView* table = page->kitsTable();
            const QModelIndex first = table->model()->index(0, KitListModel::NameColumn);
            worst.choosing = std::max(worst.choosing, timed(root, [&] {
                                          QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                                                            table->visualRect(first).center());
                                      }));
            // Compares the shared pointers: index 0 is the long kit, 1 the ordinary one.
            if (page->chosenKit() != catalogue.kits.at(code == u"LONGUE-1"_s ? 0 : 1))
                fail("the click did not choose the kit");
            // Select-all and Delete are timed together as one clearing step.
            worst.clearing = std::max(worst.clearing, timed(root, [&] {
                                          QTest::keyClick(search, Qt::Key_A, Qt::ControlModifier);
                                          QTest::keyClick(search, Qt::Key_Delete);
                                      }));
            const QModelIndex other = table->model()->index(5, KitListModel::NameColumn);
            worst.leaving = std::max(worst.leaving, timed(root, [&] {
                                         QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                                                           table->visualRect(other).center());
                                     }));
        }
        return worst;
    };
    const Steps longSteps = kitsPageSteps(u"LONGUE-1"_s);
    const Steps ordinarySteps = kitsPageSteps(u"NORMAL-1"_s);
    report("kits page: a keystroke of the kit's code", longSteps.typing, ordinarySteps.typing);
    report("kits page: a click that chooses the kit", longSteps.choosing, ordinarySteps.choosing);
    report("kits page: the search cleared (Ctrl+A, Delete)", longSteps.clearing, ordinarySteps.clearing);
    report("kits page: a click that chooses another kit", longSteps.leaving, ordinarySteps.leaving);

    // A kit list refused for its code: the error alert shows, then the side menu is clicked.
    auto refusedThenMenu = [&](const QString& code) {
        double worst = 0;
        for (int round = 0; round < 3; ++round) {
            // Each round starts from a fresh push of the update page.
            root.router().push(u"/update"_s);
            UpdatePage* update = nullptr;
            if (!QTest::qWaitFor([&] { return (update = routedPage<UpdatePage>(root)) != nullptr; }, 20000))
                fail("the update page did not show");
            // Serves a list of one kit with the given code, price 1 and no products.
            service.answerKits(
                QJsonArray{QJsonObject{{u"code"_s, code}, {u"price"_s, 1}, {u"products"_s, QJsonArray()}}});
            QTest::mouseClick(update->updateButton(), Qt::LeftButton);
            if (!QTest::qWaitFor(
                    [&] { return update->errorAlert()->isVisible() && !root.provider().isBusy(); }, 20000))
                fail("the refused list did not show its error");
            // Guards that the refusal is the invalid-list error, so the two columns time the same
            // case.
            if (!update->errorAlert()->text().startsWith(u"Liste de kits invalide"_s))
                fail(qPrintable(u"another error: "_s + update->errorAlert()->text().left(200)));
            (void)root.grab();
            // The untimed grab just before has already drawn the alert, so the timed click covers
            // only the menu's reaction.
            MainLayout* layout = root.routerView()->mainLayout();
            worst = std::max(worst, timed(root, [&] {
                                 QTest::mouseClick(layout->entry(u"menu-search"_s), Qt::LeftButton);
                             }));
        }
        return worst;
    };
    // One 'K' plus 1,048,575 sevens: again 1,048,576 characters, against the two-character "K7".
    QString longCode = u"K"_s + QString(kLong - 1, u'7');
    const double refusedLong = refusedThenMenu(longCode);
    const double refusedOrdinary = refusedThenMenu(u"K7"_s);
    report("update page, list refused: a click on the side menu", refusedLong, refusedOrdinary);

    std::printf(
        "\nworst of all: %.1f ms with the 1 MB texts, %.1f ms with ordinary ones   (target: under 100 ms)\n",
        overall.longText, overall.reference);
    return 0;
}
