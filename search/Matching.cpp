/*
 * Prepares a query once into its code form and its words, then tests an article's prepared code
 * and name texts against it; matchesItem does both steps for a single article.
 */
#include "search/Matching.h"

#include "base/TextSearch.h"

ItemMatcher::ItemMatcher(const QString& query) {
    m_all = isBlankQuery(query);
    if (m_all)
        return;
    m_code = searchCode(query);
    m_words = queryWords(query);
}

MatchText matchText(const Item& item) {
    return {searchCode(item.id), searchName(item.name)};
}

bool ItemMatcher::matches(const MatchText& text) const {
    return m_all || containsText(text.code, m_code) || containsWords(text.name, m_words);
}

bool matchesItem(const QString& query, const Item& item) {
    return ItemMatcher(query).matches(item);
}
