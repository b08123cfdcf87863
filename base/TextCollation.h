#pragma once

#include <QCollator>
#include <QLocale>
#include <QString>

// Text order for table sorting: the Unicode collation of the user's language settings with
// default options (punctuation before digits, digits before letters, digit runs one digit at
// a time so K10 sorts before K9, accents then case as later differences, lower case first).
// A "C"/POSIX system locale, which names no language, collates by the root order.

// The locale whose collation is used.
QLocale collationLocale();

// A collator for collationLocale() with default options.
QCollator textCollator();

// Negative, zero or positive as a sorts before, equal to, or after b. Safe on any thread.
int compareText(const QString& a, const QString& b);
