#pragma once

#include "base/TextSearch.h"
#include "catalogue/Records.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The family menu's entries over a kit list: every family name once, in the order of
// code-keyed maps (integer-like names first by value, then the others as first met).
QStringList familyMenuNames(const KitList& kits);

class KitSearchIndex;

// What one run of filterKits gives. It refers to the kit list it ran over, so copies are cheap.
class KitFilterResult {
public:
    KitFilterResult();

    // The kits that passed, in the kit list's order.
    qsizetype size() const { return qsizetype(m_kits.size()); }
    bool isEmpty() const { return m_kits.empty(); }
    const KitPtr& kit(qsizetype i) const;
    KitList kits() const;
    // Their positions in the kit list, ascending.
    const std::vector<int>& positions() const { return m_kits; }

    // The article codes that matched in the lines examined, each once, in the order first found;
    // at most `max` of them when max >= 0.
    QStringList highlights(qsizetype max = -1) const;
    qsizetype highlightCount() const { return qsizetype(m_highlights.size()); }
    bool isHighlighted(const QString& articleCode) const;

private:
    friend class KitSearchIndex;
    struct Source;
    std::shared_ptr<const Source> m_source;
    std::vector<int> m_kits;       // positions in the kit list
    std::vector<int> m_highlights; // article codes by number
    std::vector<bool> m_marked;    // by article code number: highlighted
};

// A kit list with the texts that the filter compares worked out once (codes lower-cased, names
// lower-cased and folded), so that a run does only the comparisons. Every run gives what
// working the texts out anew gives.
class KitSearchIndex {
public:
    KitSearchIndex();
    explicit KitSearchIndex(const KitList& kits);

    const KitList& kits() const;

    // The kits and the highlight list for a query (as typed, untrimmed) and the ticked family
    // names. Each kit, in order: dropped when families are ticked and its family is not among
    // them; passes when its code contains the whole query; else every line of quantity above 0
    // is examined, its article's code appended when the code contains the query and again when
    // every word is found in its name, and the kit passes when a line matched; else it passes
    // when every word is found in its name. With no family ticked and a blank query, every
    // kit and no highlight.
    KitFilterResult filter(const QString& query, const QSet<QString>& families) const;

private:
    std::shared_ptr<const KitFilterResult::Source> m_source;
};

// One run over a kit list (see KitSearchIndex::filter).
KitFilterResult filterKits(const KitList& kits, const QString& query, const QSet<QString>& families);
