/*
 * Puts codes, names and queries into search form and tests whether pieces stand in texts. Names
 * and query words pass through lowerCase then foldAccents, and codes through lowerCase only, so
 * both sides of a word test share one form.
 */
#include "base/TextSearch.h"

#include "base/FoldAccents.h"
#include "base/LowerCase.h"
#include "base/WhiteSpace.h"

#include <algorithm>

bool isBlankQuery(QStringView query) {
    return std::all_of(query.begin(), query.end(), [](QChar c) { return isWhiteSpace(c.unicode()); });
}

QString searchCode(const QString& code) {
    return lowerCase(code);
}

QString searchName(const QString& name) {
    return foldAccents(lowerCase(name));
}

QStringList queryWords(const QString& query) {
    QStringList words;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= query.size(); ++i) {
        // i == size acts as a last separator so the final word is kept; runs of blanks give empty
        // spans, which i > start skips.
        if (i == query.size() || isWhiteSpace(query.at(i).unicode())) {
            if (i > start)
                words.append(searchName(query.mid(start, i - start)));
            start = i + 1;
        }
    }
    return words;
}

bool containsText(QStringView text, QStringView piece) {
    const qsizetype n = piece.size();
    if (n == 0)
        return true;
    const QChar* t = text.data();
    const QChar* p = piece.data();
    const QChar first = p[0];
    // A piece longer than the text makes last negative, so the loop never runs.
    for (qsizetype i = 0, last = text.size() - n; i <= last; ++i)
        if (t[i] == first && std::equal(p + 1, p + n, t + i + 1))
            return true;
    return false;
}

bool containsWords(const QString& name, const QStringList& words) {
    return std::all_of(words.begin(), words.end(),
                       [&](const QString& word) { return containsText(name, word); });
}

MarkedText::MarkedText(QString t) : text(std::move(t)) {
    for (QChar c : std::as_const(text))
        bits |= quint64(1) << ((c.unicode() * 40503u) >> 10 & 63);
}

bool containsWords(const MarkedText& name, const QList<MarkedText>& words) {
    return std::all_of(words.begin(), words.end(),
                       [&](const MarkedText& word) { return containsText(name, word); });
}
