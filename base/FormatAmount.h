#pragma once

#include <QString>

// The text of an amount or a quantity as tables, dialogs and documents show it: `decimals`
// places (2 for prices, 0 for quantities), rounded half away from zero on the shortest
// decimal text that reads back as the same double (1.005 gives 1.01), the integer part in
// full and grouped in threes by one blank, a point, and a leading hyphen-minus for every
// negative value, negative zero and negatives that round to zero included (-0.00).
// NaN gives "NaN", the infinities "∞" and "-∞". A negative `decimals` counts as 0.
QString formatAmount(double value, int decimals = 2);
