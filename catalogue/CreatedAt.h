#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>

#include <optional>

// The time of a catalogue import as the service writes it (its `created_at`), and the time of
// the last update: ISO 8601 date and time, "T" or a blank between them, seconds and a fraction
// optional, then "Z" (either case), an offset ("+hh:mm", "+hhmm", "+hh", or with "-"), or no
// zone at all, which is the computer's local time. The fraction counts to the millisecond;
// further digits are dropped. Anything else (and a value that is not a text) reads as no time.
std::optional<QDateTime> readCreatedAt(const QJsonValue& value);
std::optional<QDateTime> readCreatedAt(const QString& text);

// A time as the update page shows it: local time, "DD/MM/YYYY HH:mm"; "-" for no time.
QString localTimeText(const std::optional<QDateTime>& time);
