#include "browser/KitFilter.h"

#include "base/CodeMap.h"
#include "base/TextSearch.h"

using namespace Qt::StringLiterals;

QString familyName(const Kit& kit) {
    return kit.family.isNull() ? u"Autres"_s : kit.family;
}

QStringList familyMenuNames(const KitList& kits) {
    CodeMap<bool> names;
    for (const KitPtr& kit : kits)
        names.insert(familyName(*kit), true);
    return names.keys();
}

namespace {

// The number of a key in a table that numbers its keys from 0 as they come.
int numberOf(QHash<QString, int>& numbers, const QString& key) {
    auto it = numbers.constFind(key);
    if (it == numbers.cend())
        it = numbers.insert(key, int(numbers.size()));
    return *it;
}

} // namespace

bool KitFilterResult::isHighlighted(const QString& articleCode) const {
    if (highlights.isEmpty() || !m_codes)
        return false;
    const auto it = m_codes->constFind(articleCode);
    return it != m_codes->cend() && m_marked[size_t(*it)];
}

KitSearchIndex::KitSearchIndex() : m_codes(std::make_shared<QHash<QString, int>>()) {}

KitSearchIndex::KitSearchIndex(const KitList& kits) : m_kits(kits) {
    auto codes = std::make_shared<QHash<QString, int>>();
    // One article per code and name, so that an article held by many kits is compared once.
    QHash<std::pair<QString, QString>, int> articles;
    m_entries.reserve(size_t(kits.size()));
    for (const KitPtr& kit : kits) {
        Entry entry{searchCode(kit->id), searchName(kit->name), numberOf(m_families, familyName(*kit)),
                    qsizetype(m_lines.size()), 0};
        for (const auto& line : kit->items) {
            if (!(line.value.qty > 0))
                continue;
            const Item& item = line.value.item;
            auto found = articles.constFind({item.id, item.name});
            if (found == articles.cend()) {
                m_articles.push_back(
                    {item.id, searchCode(item.id), searchName(item.name), numberOf(*codes, item.id)});
                found = articles.insert({item.id, item.name}, int(m_articles.size() - 1));
            }
            m_lines.push_back(*found);
        }
        entry.lineCount = qsizetype(m_lines.size()) - entry.firstLine;
        m_entries.push_back(std::move(entry));
    }
    m_codes = std::move(codes);
}

KitFilterResult KitSearchIndex::filter(const QString& query, const QSet<QString>& families) const {
    KitFilterResult result;
    result.m_codes = m_codes;
    if (families.isEmpty() && isBlankQuery(query)) {
        result.kits = m_kits;
        return result;
    }
    const QString code = searchCode(query);
    const QStringList words = queryWords(query);

    std::vector<bool> ticked(size_t(m_families.size()), families.isEmpty());
    for (const QString& name : families)
        if (auto it = m_families.constFind(name); it != m_families.cend())
            ticked[size_t(*it)] = true;

    // Each article's two tests, worked out when it is first examined in this run.
    enum : unsigned char { Known = 1, CodeMatch = 2, NameMatch = 4 };
    std::vector<unsigned char> tests(m_articles.size(), 0);
    result.m_marked.assign(size_t(m_codes->size()), false);
    const auto highlight = [&](const Article& article) {
        if (!result.m_marked[size_t(article.codeBit)]) {
            result.m_marked[size_t(article.codeBit)] = true;
            result.highlights.append(article.code);
        }
    };

    for (size_t k = 0; k < m_entries.size(); ++k) {
        const Entry& entry = m_entries[k];
        if (!ticked[size_t(entry.family)])
            continue;
        if (entry.searchCode.contains(code)) {
            result.kits.append(m_kits[qsizetype(k)]);
            continue;
        }
        bool matched = false;
        for (qsizetype l = entry.firstLine; l < entry.firstLine + entry.lineCount; ++l) {
            const int a = m_lines[size_t(l)];
            const Article& article = m_articles[size_t(a)];
            unsigned char& t = tests[size_t(a)];
            if (!(t & Known))
                t = Known | (article.searchCode.contains(code) ? CodeMatch : 0) |
                    (containsWords(article.searchName, words) ? NameMatch : 0);
            if (t & (CodeMatch | NameMatch)) {
                highlight(article);
                matched = true;
            }
        }
        if (matched || containsWords(entry.searchName, words))
            result.kits.append(m_kits[qsizetype(k)]);
    }
    return result;
}

KitFilterResult filterKits(const KitList& kits, const QString& query, const QSet<QString>& families) {
    return KitSearchIndex(kits).filter(query, families);
}
