#pragma once

#include "catalogue/Records.h"
#include "catalogue/Selection.h"
#include "documents/DocumentModel.h"
#include "search/KitCombination.h"

#include <QDateTime>

// The definitions of the two printed documents, the order form and the kit list, from the
// values at the moment of the call. `now` is printed in UTC whatever its time zone.

// "header", "subheader" and "tableHeader", the same in both documents.
pdf::StyleDictionary documentStyles();

// The line style of the kit table, of every article table and of the kit list's family tables:
// 1.5 pt lines above the first row, below it and below the last row, 1 pt lines between the
// other rows; black at the top and bottom, gray between; no vertical lines; the first row
// filled.
pdf::TableLayout pdfTableLayout();

// An article table: "Code", "Désignation", "Qté", "Cmdée", one row per line in map order, the
// header repeated on every further page; "Cmdée" is the selection's quantity, 0 without one.
pdf::Table itemsTableBlock(const CodeMap<KitLine>& lines, const Selection& selection);

// The order form of one combination: date, client box, title, kit table, total, then on a new
// page the article details and the composition of each kit.
pdf::Document orderPdfDefinition(const QString& title, const QString& client,
                                 const KitCombination& combination, const Selection& selection,
                                 const QDateTime& now);

// The kit list: date, title, count, then one section per family (code-keyed order of family
// names, kits without a family under "Autres", the empty text a family of its own), each kit in
// the order of the given list.
pdf::Document kitListPdfDefinition(const KitList& kits, const QDateTime& now);
