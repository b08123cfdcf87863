#pragma once

#include "catalogue/Records.h"
#include "catalogue/Selection.h"
#include "base/CodeMap.h"

#include <QString>
#include <QtGlobal>

// One kit of a combination: the catalogue's own record (shared, never copied) and its units.
struct KitBucket {
    KitPtr kit;
    double qty = 0;
};

// One candidate answer of the qualitative search: units of some kits, the articles they bring,
// and, once measured against the wanted articles, what it holds in surplus or short.
//
// The fields are public: the results view and the order form read them, and the order form may
// replace `buckets` (then bring the quantities of `items` up to date) after the search.
class KitCombination {
public:
    double _distance = 99999999999;
    double coverage = 0;
    CodeMap<KitLine> extra;
    CodeMap<KitLine> missing;
    CodeMap<KitBucket> buckets;
    CodeMap<KitLine> items;

    KitCombination() = default;
    // Adds each entry, in the map's order, with its kit and quantity.
    explicit KitCombination(const CodeMap<KitBucket>& buckets);

    // Adds qty units of the kit: its bucket grows by qty, each of its articles by line qty x qty.
    void add(const KitPtr& kit, double qty);
    // The same as `units` calls of add(kit, 1), bit for bit, without making them one by one.
    void addUnits(const KitPtr& kit, quint64 units);

    // The sum of kit price x units over the buckets, in map order; read afresh at every call.
    double cost() const;
    // The canonical compact JSON text of the buckets: the combination's identity.
    QString toString() const;

    // Measures the combination against the wanted articles: replaces extra, missing, coverage
    // and _distance, and returns the distance.
    double distance(const Selection& wanted);
    // The distance of the last measurement (99999999999 before any).
    double distance() const { return _distance; }
};

// Repeated double additions `x = x + step`, worked out without making them one by one, with the
// result of each addition rounded exactly as the addition itself would round it.

// The value of x after `times` additions `x = x + step`, starting from `start`.
double repeatedSum(double start, double step, quint64 times);

struct SumWalk {
    double value = 0;     // x after `steps` additions
    quint64 steps = 0;    // additions made
    bool stalled = false; // x + step == x: no further addition changes x
};

// From a finite start with a finite non-zero step: makes at most `limit` additions, stopping
// early when x + step == x, and, with stopAtNonPositive, right after the first addition that
// leaves x at 0 or below.
SumWalk walkSum(double start, double step, quint64 limit, bool stopAtNonPositive);
