#pragma once

#include "catalogue/Records.h"

#include <QString>

// The white-space characters that split a query into words and that a quantity commit removes.
bool isQueryWhiteSpace(char16_t c);

// True when the article is offered for the query: a query of white space only offers every
// article; otherwise the untrimmed query must be a piece of the lower-cased code, or every
// word of it (split at each single white-space character) a piece of the folded name.
bool matchesItem(const QString& query, const Item& item);

// The query prepared once per keystroke, so that the suggestion rebuild over a large item list
// does the query's own work only once.
class ItemMatcher {
public:
    explicit ItemMatcher(const QString& query);
    bool matches(const Item& item) const;

private:
    bool m_all = false;
    QString m_code;      // lower-cased query
    QStringList m_words; // lower-cased then folded, empty words dropped (they match anything)
};
