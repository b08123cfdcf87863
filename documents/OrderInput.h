#pragma once

#include <QString>

// What the order form's price and quantity boxes store for the text typed into them. Every
// white-space character is removed first; no text is refused.

// The longest leading decimal number: an optional sign, digits with at most one decimal point
// (12, 12.5, .5, 5.) and an optional exponent (1e3, 2.5E-2); 0 when the text does not begin
// with one. Read to the nearest double: beyond the largest double, an infinity of its sign.
double parseOrderPrice(const QString& text);

// The longest leading integer: an optional sign and decimal digits, whatever follows (a decimal
// point included) ignored; 1 when the text does not begin with one. Read to the nearest double,
// as the price is.
double parseOrderQuantity(const QString& text);
