#pragma once

#include <QString>

// A text as the screen shows it (labels, table cells, tooltips, alerts, notifications): whole up
// to `limit` characters, else its start and "…". Laying a text out and measuring it takes time
// in its length, and a 1 MB kit name would hold the window up for seconds at each click; the
// records, the database and the documents keep the whole text.
inline constexpr qsizetype kShownTextLimit = 2000;
QString shownText(const QString& text, qsizetype limit = kShownTextLimit);

// How many characters of a code or a name an error text quotes.
inline constexpr qsizetype kQuotedTextLimit = 60;
