#include "search/QualitativeSearch.h"

#include "search/CombinationFinder.h"

QList<KitCombination> qualitativeSearch(const Selection& selection, const KitList& pricedKits) {
    // Entries and Item records are values: the copy shares nothing that the finder could change.
    const Selection wanted = selection;
    return CombinationFinder(pricedKits).optimize2(wanted);
}
