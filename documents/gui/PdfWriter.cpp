#include "documents/gui/PdfWriter.h"

#include "base/Log.h"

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

// The page box as the writer writes it: "/MediaBox [0 0 w h]", six decimals.
QByteArray mediaBox(QSizeF size) {
    return "/MediaBox [0 0 " + QByteArray::number(size.width(), 'f', 6) + ' ' +
           QByteArray::number(size.height(), 'f', 6) + ']';
}

// Qt writes each page's box in whole points (595 x 842 for A4); this writes the exact size in
// its place, the same number of characters, so that no object moves. Bytes not written as
// expected stay as they are.
QByteArray withExactPageBox(QByteArray bytes, QSizeF whole, QSizeF exact, qsizetype pages) {
    const QByteArray from = mediaBox(whole);
    const QByteArray to = mediaBox(exact);
    if (from.size() != to.size() || bytes.count(from) != pages) {
        qCWarning(lumbraLog).noquote() << "PDF page box left at" << whole.width() << "x" << whole.height();
        return bytes;
    }
    return bytes.replace(from, to);
}

} // namespace

std::expected<WrittenPdf, QString> writePdf(const Document& document) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const PageGeometry geometry;
    QSizeF whole;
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

        whole = writer.pageLayout().fullRectPoints().size();
        out.layout = layoutDocument(document, &writer, geometry);

        QPainter painter;
        if (!painter.begin(&writer))
            return std::unexpected(u"the PDF writer could not start"_s);
        painter.setRenderHint(QPainter::Antialiasing);
        // The painter starts at the margins' corner; the layout is in page coordinates. The
        // writer measures down from the top of its whole-point page, which stands that much
        // above the exact page's top.
        painter.translate(-geometry.margin, -geometry.margin + whole.height() - geometry.size.height());
        for (qsizetype i = 0; i < out.layout.pages.size(); ++i) {
            if (i > 0 && !writer.newPage())
                return std::unexpected(u"the PDF writer could not start a new page"_s);
            paint(painter, out.layout.pages[i]);
        }
        if (!painter.end())
            return std::unexpected(u"the PDF writer could not finish the document"_s);
    }
    out.bytes = withExactPageBox(buffer.data(), whole, geometry.size, out.layout.pages.size());
    if (out.bytes.isEmpty())
        return std::unexpected(u"the PDF writer produced no data"_s);
    return out;
}

} // namespace pdf
