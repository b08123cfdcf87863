#pragma once

#include <QString>

// Quantities that a user can type hold whole numbers from -kMaxQuantity to kMaxQuantity; a
// number typed beyond commits the nearest bound. Every product and sum of such quantities with
// the catalogue's prices stays well inside a double's exact range, and the combination search
// adds a kit several units at once, so its work does not grow with the quantity.
inline constexpr long long kMaxQuantity = 2'147'483'647;

// The quantity a committed text stands for: white space removed, an optional sign, then 0x/0X
// and hexadecimal digits or decimal digits, read up to the first character that does not fit;
// 1 when no digit was read.
long long parseQuantity(const QString& text);
