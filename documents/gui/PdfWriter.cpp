#include "documents/gui/PdfWriter.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

using namespace Qt::StringLiterals;

namespace pdf {

namespace {

void paint(QPainter& painter, const Page& page) {
    for (const Fill& fill : page.fills)
        painter.fillRect(fill.rect, fill.color);
    for (const Rule& rule : page.rules) {
        painter.setPen(QPen(rule.color, rule.width, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(rule.line);
    }
    for (const TextRun& run : page.texts) {
        painter.setFont(run.font);
        painter.setPen(run.color);
        painter.drawText(run.baseline, run.text);
    }
}

} // namespace

std::expected<WrittenPdf, QString> writePdf(const Document& document) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const PageGeometry geometry;
    WrittenPdf out;
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(72);
        writer.setCreator(u"Lumbra"_s);
        const QPageLayout pageLayout(
            QPageSize(QPageSize::A4), QPageLayout::Portrait,
            QMarginsF(geometry.margin, geometry.margin, geometry.margin, geometry.margin),
            QPageLayout::Point);
        if (!writer.setPageLayout(pageLayout))
            return std::unexpected(u"the PDF writer refused the A4 page layout"_s);

        PageGeometry actual = geometry;
        actual.size = writer.pageLayout().fullRectPoints().size();
        out.layout = layoutDocument(document, &writer, actual);

        QPainter painter;
        if (!painter.begin(&writer))
            return std::unexpected(u"the PDF writer could not start"_s);
        painter.setRenderHint(QPainter::Antialiasing);
        // The painter starts at the margins' corner; the layout is in page coordinates.
        painter.translate(-geometry.margin, -geometry.margin);
        for (qsizetype i = 0; i < out.layout.pages.size(); ++i) {
            if (i > 0 && !writer.newPage())
                return std::unexpected(u"the PDF writer could not start a new page"_s);
            paint(painter, out.layout.pages[i]);
        }
        if (!painter.end())
            return std::unexpected(u"the PDF writer could not finish the document"_s);
    }
    out.bytes = buffer.data();
    if (out.bytes.isEmpty())
        return std::unexpected(u"the PDF writer produced no data"_s);
    return out;
}

} // namespace pdf
