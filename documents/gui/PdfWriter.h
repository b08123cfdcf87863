#pragma once

#include "documents/DocumentModel.h"
#include "documents/gui/PdfLayout.h"

#include <QByteArray>

#include <expected>

namespace pdf {

struct WrittenPdf {
    QByteArray bytes;
    Layout layout;
};

// Lays the document out and writes it as a PDF in memory: A4 portrait at 72 dpi (one unit a
// point), 40 pt margins, Roboto Regular and Medium embedded, text selectable. An error text
// when the writer fails.
std::expected<WrittenPdf, QString> writePdf(const Document& document);

} // namespace pdf
