#pragma once

#include "catalogue/Records.h"
#include "catalogue/Selection.h"

// For one wanted article, the priced kit that holds the most of it.
struct BestKit {
    Item item;
    KitPtr kit;
};
using BestKitMap = CodeMap<BestKit>;

// For each selected article, in the selection's order: the kit whose line holds the most units,
// then the lower kit price, then the first in catalogue order. An article that no kit holds
// gets no entry. The wanted quantity plays no part.
BestKitMap quantitativeSearch(const Selection& selection, const KitList& pricedKits);

// The catalogue's kits whose price is above zero, in catalogue order.
KitList pricedKits(const KitList& kits);
