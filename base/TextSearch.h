#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// The text tests of the searches. A query is looked for in codes whole and in names word by
// word: codes are compared lower-cased (lowerCase), names and words lower-cased and then
// folded (foldAccents); "contains" is a plain substring test, and every text contains the
// empty text.

// True when the query holds nothing but white space (isWhiteSpace), or nothing.
bool isBlankQuery(QStringView query);

// A code, or the whole query for the code test: lower-cased, blanks and accents kept.
QString searchCode(const QString& code);
// A name as the word test compares it: lower-cased, then folded.
QString searchName(const QString& name);
// The words of a query, split at every single white-space character (isWhiteSpace), each lower-cased then
// folded. Empty words are left out: they are found in every name.
QStringList queryWords(const QString& query);
// True when every word is a piece of the name (both in their search form).
bool containsWords(const QString& name, const QStringList& words);
