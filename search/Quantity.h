#pragma once

#include <QString>

// Quantities that a user can type hold whole numbers from -kMaxQuantity to kMaxQuantity; a
// number typed beyond commits the nearest bound. The bound keeps every downstream product and
// sum exact in a double and keeps the combination search's work bounded.
inline constexpr long long kMaxQuantity = 1'000'000;

// The quantity a committed text stands for: white space removed, an optional sign, then 0x/0X
// and hexadecimal digits or decimal digits, read up to the first character that does not fit;
// 1 when no digit was read.
long long parseQuantity(const QString& text);
