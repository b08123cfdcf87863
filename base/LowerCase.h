#pragma once

#include <QString>

// The Unicode default lower-case mapping, the same for every locale: QString::toLower() (full
// mappings, so İ gives i followed by a combining dot) plus the one context rule it lacks, the
// final sigma: a capital sigma preceded by a cased letter and not followed by one (characters
// that are case-ignorable, such as apostrophes and combining marks, skipped on both sides)
// gives ς; any other capital sigma gives σ.
QString lowerCase(const QString& text);
