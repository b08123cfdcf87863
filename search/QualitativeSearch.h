#pragma once

#include "catalogue/Records.h"
#include "search/KitCombination.h"
#include "catalogue/Selection.h"

#include <QList>

// The ranked kit combinations for the wanted articles and quantities: the combination finder
// over the priced kits (in catalogue order), run on a copy of the selection of its own, so that
// the caller's selection stays as it was.
QList<KitCombination> qualitativeSearch(const Selection& selection, const KitList& pricedKits);
