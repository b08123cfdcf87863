#pragma once

#include "catalogue/Records.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QString>

#include <expected>

// The rows that the catalogue database answers, read as records.

// A code as text: a text unchanged, a number as its decimal text (an integer exactly, a real
// number as its plain number text), no value as a null text.
QString codeText(const QJsonValue& stored);
// A stored price or quantity: no value reads 0, a text that is not a number NaN.
double storedNumber(const QJsonValue& stored);
// The is_new rule: the number 1, the text "true", a text that reads as the number 1, or true.
bool isNewValue(const QJsonValue& stored);

// The rows of the kit query as kits (prices times 1.19, in the kit map's listing order), and the
// rows of the items table as items (prices as stored). A row set without one of the columns
// fails with a French text naming them.
std::expected<KitList, QString> kitsFromRows(const QJsonArray& rows);
std::expected<ItemList, QString> itemsFromRows(const QJsonArray& rows);
// The same from the bridge's columns layout of the rows ({rows, columns}), which a large
// catalogue crosses in a fraction of the memory. Lines of one article share its code and name.
std::expected<KitList, QString> kitsFromColumns(const QJsonValue& rows);
std::expected<ItemList, QString> itemsFromColumns(const QJsonValue& rows);
