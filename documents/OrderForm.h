#pragma once

#include "base/CodeMap.h"
#include "catalogue/Records.h"
#include "search/KitCombination.h"

#include <QString>

#include <memory>
#include <optional>

// One kit of an order form: the form's own copy of the kit, whose price the form edits in
// place, and the number of such kits.
struct OrderEntry {
    std::shared_ptr<Kit> kit;
    double qty = 0;
};

// The order form's edited copy of a combination's kits, in the combination's order.
using OrderDataSource = CodeMap<OrderEntry>;

// The form's typed values; absent until typed, read as empty text.
struct FormHeader {
    std::optional<QString> title;
    std::optional<QString> client;
};

// A deep copy of the kits: each kit copied with its lines and their articles, so that edits
// reach neither the catalogue nor any other combination.
OrderDataSource copyBuckets(const CodeMap<KitBucket>& buckets);

// Makes the entries the combination's kits: its buckets then hold the entries' own kit records
// (later price edits reach it at once) with their quantities, and each of its articles gets the
// quantity that these kits bring, its articles and their order kept.
void adoptOrderEntries(KitCombination& combination, const OrderDataSource& entries);

// True while the combination's kits are these entries' own records (it adopted them, and no
// search has replaced it since).
bool holdsOrderEntries(const KitCombination& combination, const OrderDataSource& entries);

// After an edit: a combination that holds the entries takes their quantities as well.
void followOrderEntries(KitCombination& combination, const OrderDataSource& entries);
