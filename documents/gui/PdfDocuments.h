#pragma once

#include "catalogue/Records.h"
#include "catalogue/Selection.h"
#include "search/KitCombination.h"

#include <QByteArray>
#include <QString>

class QObject;

// The two PDF documents and the viewer window that shows them.
//
// Both builders take the values at the moment of the call, return at once, then write the PDF
// from the event loop and hand it to openPdfWindow. A failure goes to the error output only.
// `from` is any object of the window that asks (a page or a dialog): the document's address
// lives as long as that window. Without it, the active window is taken.

// The order form of one combination: `title` and `client` as the user typed them (the client
// text may hold line breaks), the combination's kits (`buckets`) and articles (`items`), and
// the search page's selection for the "Cmdée" column.
void buildOrderPdf(const QString& title, const QString& client, const KitCombination& combination,
                   const Selection& selection, const QObject* from = nullptr);

// The kit list of the kits page: the kits in the order given, grouped by family.
void buildKitListPdf(const KitList& kits, const QObject* from = nullptr);

// The names that the viewer proposes for a copy of each document.
inline constexpr QStringView orderPdfFileName = u"bon-de-commande.pdf";
inline constexpr QStringView kitListPdfFileName = u"liste-des-kits.pdf";

// Shows a finished PDF in the viewer window "pdf-view", titled "Bon de commande PDF": opens it
// when no viewer is open, else makes the open viewer start again on the new document (it
// keeps its place and size). Returns at once. `fileName`: the name proposed for a copy.
void openPdfWindow(const QByteArray& document, const QObject* from = nullptr,
                   const QString& fileName = orderPdfFileName.toString());

// The label, title and address of the viewer window.
inline constexpr QStringView pdfViewerLabel = u"pdf-view";
inline constexpr QStringView pdfViewerTitle = u"Bon de commande PDF";
QString pdfViewerAddress(const QString& objectUrl);
