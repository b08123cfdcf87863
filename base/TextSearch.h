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
// True when `piece` stands in `text` (a plain substring test, as QString::contains, without its
// set-up cost on short texts: the searches make tens of thousands of tests per keystroke).
bool containsText(QStringView text, QStringView piece);
// True when every word is a piece of the name (both in their search form).
bool containsWords(const QString& name, const QStringList& words);

// A text kept with the set of characters it holds, each character as one of 64 bits: a piece
// can stand in a text only when the text holds every bit of the piece, so that most tests end
// without a search. For texts tested many times over.
struct MarkedText {
    MarkedText() = default;
    explicit MarkedText(QString text);
    QString text;
    quint64 bits = 0;
};
// containsText over marked texts.
inline bool containsText(const MarkedText& text, const MarkedText& piece) {
    return (text.bits & piece.bits) == piece.bits && containsText(text.text, piece.text);
}
bool containsWords(const MarkedText& name, const QList<MarkedText>& words);
