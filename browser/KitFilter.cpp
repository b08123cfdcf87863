/*
 * Builds a search index over a kit list and runs the kit filter on it. The constructor numbers
 * families, article codes and distinct articles, lays every kit's counted lines out in one flat
 * vector, and works out the compared texts once, so that filter only compares. Each
 * KitFilterResult shares the index's Source through a shared pointer and stores only kit positions
 * and highlighted code numbers, which its accessors turn back into kits and code strings.
 */
#include "browser/KitFilter.h"

#include "base/CodeMap.h"
#include "catalogue/Threads.h"

#include <numeric>

using namespace Qt::StringLiterals;

// A family met again lands on the same key, so each name appears once however many kits carry it.
QStringList familyMenuNames(const KitList& kits) {
    CodeMap<bool> names;
    for (const KitPtr& kit : kits)
        names.insert(familyName(*kit), true);
    return names.keys();
}

// The kit list and its prepared texts, shared by the index and its results.
struct KitFilterResult::Source {
    // A distinct article, keyed by code and name together; code is its number in codes, so two
    // articles with one code but different names share a highlight.
    struct Article {
        MarkedText searchCode;
        MarkedText searchName;
        int code; // number of the article code
    };
    // One per kit, at the kit's position; its lines are lines[firstLine, firstLine + lineCount).
    struct Entry {
        MarkedText searchCode;
        MarkedText searchName;
        int family;
        qsizetype firstLine;
        qsizetype lineCount;
    };

    KitList kits;
    std::vector<Entry> entries;
    std::vector<int> lines; // the article of each line of quantity above 0, kit after kit
    std::vector<Article> articles;
    QStringList codes; // article codes by number
    QHash<QString, int> codeNumbers;
    QHash<QString, int> families; // family name -> number
};

namespace {

// The number of a key in a table that numbers its keys from 0 as they come.
int numberOf(QHash<QString, int>& numbers, const QString& key) {
    // Numbers follow the order of first use: on an empty table "A" gets 0, "B" gets 1, and "A"
    // again gets 0.
    auto it = numbers.constFind(key);
    if (it == numbers.cend())
        it = numbers.insert(key, int(numbers.size()));
    return *it;
}

} // namespace

KitFilterResult::KitFilterResult() = default;

const KitPtr& KitFilterResult::kit(qsizetype i) const {
    return m_source->kits.at(m_kits.at(size_t(i)));
}

KitList KitFilterResult::kits() const {
    KitList out;
    out.reserve(size());
    for (int k : m_kits)
        out.append(m_source->kits.at(k));
    return out;
}

QStringList KitFilterResult::highlights(qsizetype max) const {
    // A negative max means all: with 5 highlights, max 3 gives 3 and max 9 gives 5.
    const qsizetype n = max < 0 ? highlightCount() : std::min(max, highlightCount());
    QStringList out;
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        out.append(m_source->codes.at(m_highlights[size_t(i)]));
    return out;
}

bool KitFilterResult::isHighlighted(const QString& articleCode) const {
    // The fast path of filter leaves m_marked empty, and this check keeps the lookup below from
    // indexing it; once highlights exist, m_marked holds one flag per code number.
    if (m_highlights.empty())
        return false;
    const auto it = m_source->codeNumbers.constFind(articleCode);
    return it != m_source->codeNumbers.cend() && m_marked[size_t(*it)];
}

// An empty Source, so kits() and filter work on a default index and give nothing.
KitSearchIndex::KitSearchIndex() : m_source(std::make_shared<KitFilterResult::Source>()) {}

KitSearchIndex::KitSearchIndex(const KitList& kits) {
    auto source = std::make_shared<KitFilterResult::Source>();
    source->kits = kits;
    // One article per code and name, so that an article held by many kits is compared once.
    QHash<std::pair<QString, QString>, int> articles;
    // Pushed in step with source->articles, so index i names the item behind article i; the
    // pointers are read only inside this constructor.
    std::vector<const Item*> articleOf; // the article behind each entry of source->articles
    source->entries.reserve(size_t(kits.size()));
    for (const KitPtr& kit : kits) {
        KitFilterResult::Source::Entry entry{
            {}, {}, numberOf(source->families, familyName(*kit)), qsizetype(source->lines.size()), 0};
        for (const auto& line : kit->items) {
            // Lines of quantity 0 or below get no slot, so they never match or highlight.
            if (!(line.value.qty > 0))
                continue;
            const Item& item = line.value.item;
            auto found = articles.constFind({item.id, item.name});
            if (found == articles.cend()) {
                const int code = numberOf(source->codeNumbers, item.id);
                // numberOf hands out the table's size for a new code, which equals codes.size()
                // only the first time the code is seen; a code met again under another name is not
                // appended twice.
                if (code == source->codes.size())
                    source->codes.append(item.id);
                source->articles.push_back({{}, {}, code});
                articleOf.push_back(&item);
                found = articles.insert({item.id, item.name}, int(source->articles.size() - 1));
            }
            source->lines.push_back(*found);
        }
        entry.lineCount = qsizetype(source->lines.size()) - entry.firstLine;
        source->entries.push_back(std::move(entry));
    }
    // The texts are worked out on several threads: each block writes only its own entries. On a
    // large catalogue this is most of the index's cost, which the window would otherwise wait for.
    using catalogue::detail::inBlocks;
    inBlocks(qsizetype(source->entries.size()), [&](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i) {
            auto& entry = source->entries[size_t(i)];
            entry.searchCode = MarkedText(searchCode(kits.at(i)->id));
            entry.searchName = MarkedText(searchName(kits.at(i)->name));
        }
    });
    inBlocks(qsizetype(source->articles.size()), [&](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i) {
            auto& article = source->articles[size_t(i)];
            article.searchCode = MarkedText(searchCode(articleOf[size_t(i)]->id));
            article.searchName = MarkedText(searchName(articleOf[size_t(i)]->name));
        }
    });
    m_source = std::move(source);
}

const KitList& KitSearchIndex::kits() const {
    return m_source->kits;
}

KitFilterResult KitSearchIndex::filter(const QString& query, const QSet<QString>& families) const {
    const KitFilterResult::Source& source = *m_source;
    KitFilterResult result;
    result.m_source = m_source;
    result.m_kits.reserve(source.entries.size());
    // No filtering: every position 0..n-1 and no highlight, without building the query texts.
    if (families.isEmpty() && isBlankQuery(query)) {
        result.m_kits.resize(source.entries.size());
        std::iota(result.m_kits.begin(), result.m_kits.end(), 0);
        return result;
    }
    const MarkedText code(searchCode(query));
    QList<MarkedText> words;
    for (const QString& word : queryWords(query))
        words.append(MarkedText(word));

    // Every family counts as ticked when none is given; ticked names the index never numbered are
    // ignored.
    std::vector<bool> ticked(size_t(source.families.size()), families.isEmpty());
    for (const QString& name : families)
        if (auto it = source.families.constFind(name); it != source.families.cend())
            ticked[size_t(*it)] = true;

    // Each article's two tests, worked out when it is first examined in this run.
    enum : unsigned char { Known = 1, CodeMatch = 2, NameMatch = 4 };
    std::vector<unsigned char> tests(source.articles.size(), 0);
    result.m_marked.assign(size_t(source.codes.size()), false);

    for (size_t k = 0; k < source.entries.size(); ++k) {
        const auto& entry = source.entries[k];
        if (!ticked[size_t(entry.family)])
            continue;
        // A kit whose code matches passes at once and its lines are not examined, so it adds no
        // highlights.
        if (containsText(entry.searchCode, code)) {
            result.m_kits.push_back(int(k));
            continue;
        }
        bool matched = false;
        // The loop does not stop at the first match: every matching article of the kit is
        // highlighted, each code once through m_marked.
        for (qsizetype l = entry.firstLine; l < entry.firstLine + entry.lineCount; ++l) {
            const int a = source.lines[size_t(l)];
            const auto& article = source.articles[size_t(a)];
            unsigned char& t = tests[size_t(a)];
            if (!(t & Known))
                t = Known | (containsText(article.searchCode, code) ? CodeMatch : 0) |
                    (containsWords(article.searchName, words) ? NameMatch : 0);
            if (t & (CodeMatch | NameMatch)) {
                if (!result.m_marked[size_t(article.code)]) {
                    result.m_marked[size_t(article.code)] = true;
                    result.m_highlights.push_back(article.code);
                }
                matched = true;
            }
        }
        if (matched || containsWords(entry.searchName, words))
            result.m_kits.push_back(int(k));
    }
    return result;
}

KitFilterResult filterKits(const KitList& kits, const QString& query, const QSet<QString>& families) {
    // Builds a new index on every call; repeated runs over one list keep a KitSearchIndex instead.
    return KitSearchIndex(kits).filter(query, families);
}
