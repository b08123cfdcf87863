/*
 * Builds small records for the search tests and compares search results exactly. kit() and
 * wanted() turn a list of Line values into a kit or a selection keyed by article code, each with
 * an item whose name is derived from its code. sameDouble, sameLines and sameCombination compare
 * bit for bit, so two ways of running a search can be required to give the same numbers, not just
 * close ones.
 */
#pragma once

#include "catalogue/Records.h"
#include "search/KitCombination.h"
#include "catalogue/Selection.h"

#include <QTest>

#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>

// Small records for the search tests.
namespace fixtures {

using namespace Qt::StringLiterals;

// One article line: its code, the quantity held or wanted, and the item's unit price.
struct Line {
    QString code;
    double qty;
    double price;
};

inline Item item(const QString& code, double price) {
    return Item{code, u"Article "_s + code, price};
}

// Every kit gets the family "Autres" and the name "Kit " plus its id; its lines are stored by
// article code.
inline KitPtr kit(const QString& id, double price, std::initializer_list<Line> lines) {
    auto k = std::make_shared<Kit>();
    k->id = id;
    k->name = u"Kit "_s + id;
    k->family = u"Autres"_s;
    k->price = price;
    for (const Line& l : lines)
        k->items.insert(l.code, KitLine{item(l.code, l.price), l.qty});
    return k;
}

inline Selection wanted(std::initializer_list<Line> lines) {
    Selection s;
    for (const Line& l : lines)
        s.insert(l.code, KitLine{item(l.code, l.price), l.qty});
    return s;
}

// Equal to the last bit; any two not-a-numbers count as equal.
inline bool sameDouble(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) ||
           std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The same keys in the same order, the same records and bit-equal quantities.
inline bool sameLines(const CodeMap<KitLine>& a, const CodeMap<KitLine>& b) {
    // With the sizes equal, walking b also ends a, so i never passes a's end.
    if (a.size() != b.size())
        return false;
    auto i = a.begin();
    for (auto j = b.begin(); j != b.end(); ++i, ++j)
        if (i->key != j->key || i->value.item.id != j->value.item.id ||
            i->value.item.name != j->value.item.name ||
            !sameDouble(i->value.item.price, j->value.item.price) || !sameDouble(i->value.qty, j->value.qty))
            return false;
    return true;
}

// Everything a combination holds and measured, compared to the last bit.
inline bool sameCombination(const KitCombination& a, const KitCombination& b) {
    // The cheap whole-value checks come first; the bucket keys must match in order before the loop
    // below pairs the buckets entry by entry.
    if (a.toString() != b.toString() || !sameDouble(a._distance, b._distance) ||
        !sameDouble(a.coverage, b.coverage) || !sameLines(a.extra, b.extra) ||
        !sameLines(a.missing, b.missing) || !sameLines(a.items, b.items) ||
        a.buckets.keys() != b.buckets.keys())
        return false;
    auto i = a.buckets.begin();
    for (auto j = b.buckets.begin(); j != b.buckets.end(); ++i, ++j)
        if (i->value.kit != j->value.kit || !sameDouble(i->value.qty, j->value.qty))
            return false;
    return true;
}

} // namespace fixtures
