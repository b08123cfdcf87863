// The PDF documents: the kit list of 100, 1,000 and 10,000 kits in 20 families and an order form
// of 500 kits with 5,000 article lines, each laid out and written in memory. Prints the times,
// the page counts and the time per page, beside a reference measured in the same run: the same
// texts drawn one per row at fixed places on as many pages, with no layout.
#include "CatalogueGenerator.h"

#include "documents/PdfDefinitions.h"
#include "documents/gui/PdfWriter.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

double ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

// Rows of texts drawn at fixed places, `perPage` rows a page: what the writer costs by itself.
double plainWriter(const KitList& kits, int pages) {
    QElapsedTimer t;
    t.start();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(40, 40, 40, 40), QPageLayout::Point));
    QPainter painter(&writer);
    painter.setFont(pdf::documentFont(10, false));
    const qsizetype perPage = std::max<qsizetype>(1, kits.size() / std::max(1, pages));
    for (qsizetype i = 0; i < kits.size(); ++i) {
        if (i > 0 && i % perPage == 0)
            writer.newPage();
        const double y = 20 + double(i % perPage) * 20;
        painter.drawText(QPointF(0, y), kits[i]->id);
        painter.drawText(QPointF(60, y), kits[i]->name);
        painter.drawText(QPointF(460, y), u"%1"_s.arg(kits[i]->price, 0, 'f', 2));
    }
    painter.end();
    return ms(t);
}

KitList inTwentyFamilies(const KitList& kits) {
    KitList out;
    out.reserve(kits.size());
    for (qsizetype i = 0; i < kits.size(); ++i) {
        auto kit = std::make_shared<Kit>(*kits[i]);
        kit->family = u"Famille %1"_s.arg(i * 7 % 20 + 1);
        out.append(kit);
    }
    return out;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const KitList all = inTwentyFamilies(bench::generateCatalogue().kits);
    const QDateTime now = QDateTime::currentDateTimeUtc();

    // Once before measuring: the fonts load from the asset table on first use.
    if (!pdf::writePdf(kitListPdfDefinition(all.mid(0, 10), now)))
        return 1;

    std::printf("kit list (20 families)\n");
    for (qsizetype n : {100, 1000, 10000}) {
        const KitList kits = all.mid(0, n);
        QElapsedTimer t;
        t.start();
        const pdf::Document definition = kitListPdfDefinition(kits, now);
        const double defined = ms(t);
        const auto written = pdf::writePdf(definition);
        const double total = ms(t);
        if (!written) {
            std::printf("  failed: %s\n", qPrintable(written.error()));
            return 1;
        }
        const int pages = int(written->layout.pages.size());
        const double reference = plainWriter(kits, pages);
        std::printf("  %6lld kits: %8.1f ms (definition %.1f ms), %4d pages, %.2f ms/page, %.1f MB; "
                    "reference (texts at fixed places, no layout): %8.1f ms, %.2f ms/page\n",
                    qlonglong(n), total, defined, pages, total / pages, double(written->bytes.size()) / 1e6,
                    reference, reference / pages);
    }

    std::printf("order form\n");
    bench::CatalogueShape shape;
    shape.kits = 500;
    shape.lines = 5000;
    shape.articles = 20000;
    const bench::GeneratedCatalogue catalogue = bench::generateCatalogue(shape);
    KitCombination combination;
    for (qsizetype i = 0; i < catalogue.kits.size(); ++i)
        combination.add(catalogue.kits[i], double(1 + i % 3));
    const Selection selection = bench::generateSelection(catalogue, 50, 1000);
    qsizetype lines = 0;
    for (const KitPtr& kit : catalogue.kits)
        lines += kit->items.size();
    QElapsedTimer t;
    t.start();
    const auto written =
        pdf::writePdf(orderPdfDefinition(u"Chantier"_s, u"Client\nAdresse"_s, combination, selection, now));
    const double total = ms(t);
    if (!written) {
        std::printf("  failed: %s\n", qPrintable(written.error()));
        return 1;
    }
    const int pages = int(written->layout.pages.size());
    std::printf("  %lld kits, %lld kit lines, %lld articles: %.1f ms, %d pages, %.2f ms/page\n",
                qlonglong(combination.buckets.size()), qlonglong(lines), qlonglong(combination.items.size()),
                total, pages, total / pages);
    std::fflush(stdout);
    return 0;
}
