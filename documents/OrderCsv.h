#pragma once

#include "search/KitCombination.h"

#include <QFuture>
#include <QString>

// The CSV file of an order: the header "Code Kit;Designation Kit;P.U;Qte;Total", then one line
// per kit in the buckets' order: code, name, unit price, quantity and their product, numbers as
// plain number text. Cells are joined by ";", lines by one line feed, none after the last.
QString orderCsvText(const CodeMap<KitBucket>& buckets);

// A text cell as the file holds it: unchanged, or, when it holds a ";", a double quote or a line
// break (which would shift or split its row), between double quotes with its quotes doubled.
QString csvCell(const QString& text);

// The CSV export of the combination's kits as they stand now: asks the Documents folder, then
// the save dialog ("bon-de-commande.csv" there, filter "CSV"/"csv"); unless cancelled, writes the
// text as UTF-8 without a byte-order mark to the chosen path, and opens it with the system's
// default application. A failing step ends the export and goes to the error output only.
// Finishes when the file was opened, the dialog cancelled or a step failed.
QFuture<void> exportOrderCsv(const KitCombination& combination);
