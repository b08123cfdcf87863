// The kits page on the generated catalogue (10,000 kits, 100,000 kit lines): one filterKits run
// for a code query, a one-word and a two-word name query, beside one pass that only reads every
// name; keystrokes through the page (the filter, the table and the count brought up to date and
// drawn), in catalogue order and sorted, beside the filter alone on the same queries; and a click
// on a title of the kits table re-sorting the 10,000 kits by "Désignation" and by "Prix", beside a
// bare stable sort of the same keys.

#include "CatalogueGenerator.h"
#include "PageWindow.h"
#include "Timing.h"

#include "base/TextCollation.h"
#include "browser/KitFilter.h"
#include "browser/gui/KitListModel.h"
#include "browser/gui/KitListView.h"
#include "browser/gui/KitsPage.h"
#include "catalogue/CatalogueContext.h"
#include "ui/gui/SortableTableView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QTest>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

using bench::milliseconds;

namespace {

template <typename F> double median(int rounds, F&& f) {
    return bench::timeRounds(rounds, f).median;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(u"lumbra.debug=false"_s);

    const bench::GeneratedCatalogue catalogue = bench::generateCatalogue();
    const KitList& kits = catalogue.kits;
    qsizetype lines = 0;
    for (const KitPtr& kit : kits)
        lines += kit->items.size();
    std::printf("catalogue: %lld kits, %lld kit lines\n", qlonglong(kits.size()), qlonglong(lines));

    // The reference: one pass that reads every kit name and every line's article name.
    char16_t sum = 0;
    const auto read = [&sum](const QString& text) {
        for (QChar c : text)
            sum += c.unicode();
    };
    const double reading = median(9, [&] {
        for (const KitPtr& kit : kits) {
            read(kit->name);
            for (const auto& line : kit->items)
                read(line.value.item.name);
        }
    });

    QElapsedTimer t;
    t.start();
    const KitSearchIndex index(kits);
    const double preparing = double(t.nsecsElapsed()) / 1e6;
    struct Query {
        const char* what;
        QString text;
    };
    const Query queries[] = {{"one letter", u"r"_s},
                             {"code query", u"KIT-0004"_s},
                             {"one-word name query", u"raccord"_s},
                             {"two-word name query", u"câble cuivre"_s}};
    std::printf(
        "filterKits (texts prepared once per kit list, %.1f ms; reference: reading every name %.2f ms)\n",
        preparing, reading);
    for (const Query& q : queries) {
        KitFilterResult result;
        const double run = median(9, [&] { result = index.filter(q.text, {}); });
        const double anew = median(3, [&] { filterKits(kits, q.text, {}); });
        std::printf(
            "  %-20s \"%s\": %6.2f ms (%lld kits, %lld articles highlighted); folding every text anew "
            "%6.1f ms\n",
            q.what, qPrintable(q.text), run, qlonglong(result.size()), qlonglong(result.highlightCount()),
            anew);
    }

    // The page, as the window shows it.
    CatalogueContext context(kits, catalogue.items);
    bench::PageWindow shown;
    auto* page = new KitsPage(context, &shown.window);
    if (!shown.show(page))
        return 1;
    QLineEdit* field = page->searchField();
    field->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();

    // Typing a query a key at a time and taking it back to the empty box (all 10,000 kits), with
    // the table in catalogue order and sorted by "Désignation"; beside it, the same queries through
    // the filter alone.
    SortableTableView* table = page->kitsTable();
    const QString typed = u"raccord cuivre"_s;
    constexpr int rounds = 10;
    const auto typeAndErase = [&] {
        QList<double> keystrokes;
        for (int round = 0; round < rounds; ++round) {
            for (QChar c : typed)
                keystrokes.append(milliseconds([&] {
                    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
                    QApplication::sendEvent(field, &press);
                    QCoreApplication::processEvents();
                }));
            for (qsizetype i = 0; i < typed.size(); ++i)
                keystrokes.append(milliseconds([&] {
                    QTest::keyClick(field, Qt::Key_Backspace);
                    QCoreApplication::processEvents();
                }));
        }
        return keystrokes;
    };
    const QList<double> unsorted = typeAndErase();
    table->sortHeader()->setSort(KitListModel::NameColumn);
    QCoreApplication::processEvents();
    const QList<double> sorted = typeAndErase();
    table->sortHeader()->setSort(-1);
    QCoreApplication::processEvents();
    if (page->filteredKits().size() != kits.size()) {
        std::printf("the table did not come back to every kit\n");
        return 1;
    }
    QList<double> filtering;
    KitFilterResult kept;
    for (int round = 0; round < rounds; ++round)
        for (qsizetype n = 0; n <= typed.size(); ++n) {
            const QString query = typed.left(n);
            filtering.append(milliseconds([&] { kept = index.filter(query, {}); }));
        }
    const auto print = [](const char* what, const bench::Figures& f) {
        std::printf("  %-34s median %6.2f ms, 90th percentile %6.2f ms, worst %6.2f ms\n", what, f.median,
                    f.p90, f.worst);
    };
    std::printf("keystroke through the page, %lld keystrokes each (target: a 90th percentile below 8 ms, the worst below 16 ms):\n",
                qlonglong(unsorted.size()));
    print("in catalogue order:", bench::summarise(unsorted));
    print("sorted by \"Désignation\":", bench::summarise(sorted));
    print("reference, the filter alone:", bench::summarise(filtering));

    // A click on a title: none -> ascending; the third click goes back to none.
    SortHeader* header = table->sortHeader();
    const auto click = [&](int column) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 20, header->height() / 2));
    };
    const auto sortBy = [&](int column) {
        QList<double> times;
        for (int round = 0; round < 5; ++round) {
            times.append(milliseconds([&] {
                click(column);
                QCoreApplication::processEvents();
            }));
            click(column);
            click(column);
            QCoreApplication::processEvents();
        }
        return bench::summarise(times).median;
    };
    const double byName = sortBy(KitListModel::NameColumn);
    const double byPrice = sortBy(KitListModel::PriceColumn);
    QList<QString> names;
    QList<double> prices;
    for (const KitPtr& kit : kits) {
        names.append(kit->name);
        prices.append(kit->price);
    }
    const double bareNames = median(5, [&] {
        QList<QString> n = names;
        std::stable_sort(n.begin(), n.end(),
                         [](const QString& a, const QString& b) { return compareText(a, b) < 0; });
    });
    const double bareKeys = median(5, [&] {
        QCollator collator = textCollator();
        QList<QCollatorSortKey> keys;
        keys.reserve(names.size());
        for (const QString& n : names)
            keys.append(collator.sortKey(n));
        std::stable_sort(keys.begin(), keys.end(), [](const QCollatorSortKey& a, const QCollatorSortKey& b) {
            return a.compare(b) < 0;
        });
    });
    const double barePrices = median(5, [&] {
        QList<double> p = prices;
        std::stable_sort(p.begin(), p.end());
    });
    std::printf("re-sort of %lld kits on a title click (target one frame, 16 ms):\n", qlonglong(kits.size()));
    std::printf(
        "  \"Désignation\": %6.1f ms (reference: bare stable_sort by the collation %6.1f ms, by collation "
        "keys made once %6.1f ms)\n",
        byName, bareNames, bareKeys);
    std::printf("  \"Prix\":        %6.1f ms (reference: bare stable_sort of the prices %6.2f ms)\n", byPrice,
                barePrices);
    return sum == 1 && reading < 0; // keeps the reading pass
}
