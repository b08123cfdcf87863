// The search page on the generated catalogue (20,000 articles, 10,000 kits): one keystroke in
// the article picker, the suggestions rebuilt and the list laid out and drawn, against the
// matching alone; and one qualitative search of 50 articles in quantities up to 1,000,000.

#include "bench/CatalogueGenerator.h"
#include "bench/PageWindow.h"
#include "bench/Timing.h"
#include "catalogue/CatalogueContext.h"
#include "search/Matching.h"
#include "search/QualitativeSearch.h"
#include "search/QuantitativeSearch.h"
#include "search/gui/ArticlePicker.h"
#include "search/gui/SearchPage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QTest>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

using bench::Figures;
using bench::milliseconds;
using bench::summarise;

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(u"lumbra.debug=false"_s);

    const bench::GeneratedCatalogue catalogue = bench::generateCatalogue();
    std::printf("catalogue: %lld kits, %lld articles\n", qlonglong(catalogue.kits.size()),
                qlonglong(catalogue.items.size()));

    CatalogueContext context(catalogue.kits, catalogue.items);
    bench::PageWindow shown;
    auto* page = new SearchPage(context, &shown.window);
    if (!shown.show(page))
        return 1;
    shown.window.activateWindow();
    ArticlePicker* picker = page->picker();
    picker->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();

    // Typing a query a key at a time, then taking it back to the empty box (all 20,000 rows):
    // each keystroke is the key event, the rebuild and the list's layout and paint.
    const QString typed = u"écrou inox 4"_s;
    QList<double> keystrokes;
    double first = 0;
    for (int round = 0; round < 6; ++round) {
        // The first round also shows the list for the first time: reported apart.
        if (round == 1) {
            first = keystrokes.value(0);
            keystrokes.clear();
        }
        for (QChar c : typed)
            keystrokes.append(milliseconds([&] {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
                QApplication::sendEvent(picker, &press);
                QApplication::sendEvent(picker, &release);
                QCoreApplication::processEvents();
            }));
        for (qsizetype i = 0; i < typed.size(); ++i)
            keystrokes.append(milliseconds([&] {
                QTest::keyClick(picker, Qt::Key_Backspace);
                QCoreApplication::processEvents();
            }));
    }
    if (!picker->isPopupVisible() || picker->suggestions()->rowCount() != catalogue.items.size()) {
        std::printf("the list did not show every article at the empty query\n");
        return 1;
    }
    // The largest rebuild alone: from one match to all of them.
    QList<double> full;
    for (int round = 0; round < 10; ++round) {
        picker->suggestions()->setQuery(u"REF-00017"_s);
        QCoreApplication::processEvents();
        full.append(milliseconds([&] {
            picker->suggestions()->setQuery(QString());
            QCoreApplication::processEvents();
        }));
    }

    // References: the matching alone over the prepared texts, and matchesItem on every article
    // (lower-casing and folding each name at each keystroke).
    QList<MatchText> texts;
    for (const Item& item : catalogue.items)
        texts.append(matchText(item));
    QList<double> prepared;
    QList<double> naive;
    for (qsizetype n = 1; n <= typed.size(); ++n) {
        const QString query = typed.left(n);
        int count = 0;
        prepared.append(milliseconds([&] {
            const ItemMatcher matcher(query);
            for (const MatchText& text : texts)
                count += matcher.matches(text);
        }));
        naive.append(milliseconds([&] {
            for (const Item& item : catalogue.items)
                count -= matchesItem(query, item);
        }));
        if (count != 0)
            return 1;
    }
    const Figures key = summarise(keystrokes);
    const Figures all = summarise(full);
    std::printf(
        "keystroke over %lld articles, %lld keystrokes: median %.2f ms, 90th percentile %.2f ms, worst "
        "%.2f ms (target below 10 ms)\n",
        qlonglong(catalogue.items.size()), qlonglong(keystrokes.size()), key.median, key.p90, key.worst);
    std::printf("  the very first keystroke (the list shown for the first time): %.2f ms\n", first);
    std::printf("  rebuild to every article shown: median %.2f ms, worst %.2f ms\n", all.median, all.worst);
    const Figures matching = summarise(prepared);
    std::printf("  reference, matching alone: prepared texts median %.2f ms, worst %.2f ms; matchesItem per "
                "article %.2f ms (median)\n",
                matching.median, matching.worst, summarise(naive).median);

    // One qualitative search through the page, and the finder on the same copy alone.
    const Selection wanted = bench::generateSelection(catalogue, 50, 1000000);
    page->setSelectedItems(wanted);
    QCoreApplication::processEvents();
    QList<double> viaPage;
    QList<double> alone;
    const KitList priced = pricedKits(catalogue.kits);
    for (int round = 0; round < 3; ++round) {
        viaPage.append(milliseconds([&] { page->runQualitative(); }));
        alone.append(milliseconds([&] { qualitativeSearch(wanted, priced); }));
    }
    std::printf("qualitative search, 50 articles up to 1,000,000, %lld priced kits: %.1f ms with the results "
                "card, %.1f ms the search alone (best of 3), %lld combinations\n",
                qlonglong(priced.size()), *std::min_element(viaPage.begin(), viaPage.end()),
                *std::min_element(alone.begin(), alone.end()), qlonglong(page->qualitativeResults().size()));
    return 0;
}
