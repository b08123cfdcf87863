#include "search/Matching.h"

#include "base/FoldAccents.h"

bool isQueryWhiteSpace(char16_t c) {
    switch (c) {
    case u'\t':
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case u' ':
    // Blanks that do not show on screen, hence written as escapes.
    case u'\u00A0':
    case u'\u1680':
    case u'\u2028':
    case u'\u2029':
    case u'\u202F':
    case u'\u205F':
    case u'\u3000':
    case u'\uFEFF':
        return true;
    default:
        return c >= u'\u2000' && c <= u'\u200A';
    }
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
