#pragma once

#include "catalogue/Records.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// A kit's family name: its family, or "Autres" when it has none (an empty text is a name of
// its own).
QString familyName(const Kit& kit);

// The family menu's entries over a kit list: every family name once, in the order of
// code-keyed maps (integer-like names first by value, then the others as first met).
QStringList familyMenuNames(const KitList& kits);

// What one run of filterKits gives.
class KitFilterResult {
public:
    // The kits that passed, in the kit list's order.
    KitList kits;
    // The article codes that matched in the lines examined, each once, in the order first found.
    QStringList highlights;

    bool isHighlighted(const QString& articleCode) const;

private:
    friend class KitSearchIndex;
    std::shared_ptr<const QHash<QString, int>> m_codes; // article code -> bit in m_marked
    std::vector<bool> m_marked;
};

// A kit list with the texts that the filter compares worked out once (codes lower-cased, names
// lower-cased and folded), so that a run does only the comparisons. Every run gives what
// working the texts out anew gives.
class KitSearchIndex {
public:
    KitSearchIndex();
    explicit KitSearchIndex(const KitList& kits);

    const KitList& kits() const { return m_kits; }

    // The kits and the highlight list for a query (as typed, untrimmed) and the ticked family
    // names. Each kit, in order: dropped when families are ticked and its family is not among
    // them; passes when its code contains the whole query; else every line of quantity above 0
    // is examined, its article's code appended when the code contains the query and again when
    // every word is found in its name, and the kit passes when a line matched; else it passes
    // when every word is found in its name. With no family ticked and a blank query, every
    // kit and no highlight.
    KitFilterResult filter(const QString& query, const QSet<QString>& families) const;

private:
    struct Article {
        QString code;
        QString searchCode;
        QString searchName;
        int codeBit;
    };
    struct Entry {
        QString searchCode;
        QString searchName;
        int family;
        qsizetype firstLine;
        qsizetype lineCount;
    };

    KitList m_kits;
    std::vector<Entry> m_entries;
    std::vector<int> m_lines; // the article of each line of quantity above 0, kit after kit
    std::vector<Article> m_articles;
    std::shared_ptr<const QHash<QString, int>> m_codes;
    QHash<QString, int> m_families;
};

// One run over a kit list (see KitSearchIndex::filter).
KitFilterResult filterKits(const KitList& kits, const QString& query, const QSet<QString>& families);
