#pragma once

#include "base/TextSearch.h"
#include "catalogue/Records.h"

#include <QString>
#include <QStringList>

// True when the article is offered for the query: a query of white space only offers every
// article; otherwise the untrimmed query must be a piece of the lower-cased code, or every
// word of it (split at each single white-space character) a piece of the folded name.
bool matchesItem(const QString& query, const Item& item);

// An article's texts as the matching compares them: the code lower-cased, the name lower-cased
// then folded. Worked out once per item list, so that a keystroke does only the comparisons.
struct MatchText {
    QString code;
    QString name;
};
MatchText matchText(const Item& item);

// The query prepared once per keystroke.
class ItemMatcher {
public:
    explicit ItemMatcher(const QString& query);
    // True when every article is offered (white space only, or nothing).
    bool matchesAll() const { return m_all; }
    bool matches(const Item& item) const { return matches(matchText(item)); }
    bool matches(const MatchText& text) const;

private:
    bool m_all = false;
    QString m_code;      // the whole query in its code form
    QStringList m_words; // queryWords
};
