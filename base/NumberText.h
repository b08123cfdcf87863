#pragma once

#include <QString>

// The shortest decimal text that reads back as the same double, in the form a script engine
// gives a number: fixed notation from 1e-7 up to below 1e21 (whole numbers without a point),
// exponent form such as 1e+21 or 1e-7 outside; -0 as 0; NaN, Infinity, -Infinity.
QString numberText(double value);

// The shortest round-trip digits of |value| (no leading or trailing zeros) and the decimal
// exponent of the first digit: value = 0.d1d2d3... x 10^(point). Zero gives "0" and point 1.
struct ShortestDigits {
    QByteArray digits;
    int point = 0;
};
ShortestDigits shortestDigits(double value);
