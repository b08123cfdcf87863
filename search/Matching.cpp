#include "search/Matching.h"

#include "base/FoldAccents.h"
#include "base/WhiteSpace.h"

bool isQueryWhiteSpace(char16_t c) {
    return isWhiteSpace(c);
}

ItemMatcher::ItemMatcher(const QString& query) {
    m_all = true;
    for (QChar c : query)
        if (!isQueryWhiteSpace(c.unicode())) {
            m_all = false;
            break;
        }
    if (m_all)
        return;
    m_code = query.toLower();
    qsizetype start = 0;
    for (qsizetype i = 0; i <= query.size(); ++i) {
        if (i == query.size() || isQueryWhiteSpace(query.at(i).unicode())) {
            if (i > start)
                m_words.append(foldAccents(query.mid(start, i - start).toLower()));
            start = i + 1;
        }
    }
}

MatchText matchText(const Item& item) {
    return {item.id.toLower(), foldAccents(item.name.toLower())};
}

bool ItemMatcher::matches(const MatchText& text) const {
    if (m_all)
        return true;
    if (text.code.contains(m_code))
        return true;
    for (const QString& word : m_words)
        if (!text.name.contains(word))
            return false;
    return true;
}

bool matchesItem(const QString& query, const Item& item) {
    return ItemMatcher(query).matches(item);
}
