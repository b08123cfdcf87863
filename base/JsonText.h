#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QStringView>

// Writing JSON text for QJsonDocument::fromJson to read back. Building a large array or object
// through QJsonArray::append or QJsonObject::insert copies every text several times over; Qt's
// parser builds the same values in one pass, so large requests and answers are written as text
// first. Every writer gives exactly the value that it was handed once the text is read back.
namespace host::json {

// A text as a JSON string: UTF-8, with '"', '\' and control characters escaped, and an unpaired
// surrogate and U+FEFF as their \u escapes (the parser gives back the very code unit; a raw
// U+FEFF that opens a string it drops).
void appendString(QByteArray& out, QStringView text);
// Well-formed UTF-8 (no surrogates, no overlong forms) as a JSON string, escaped as above.
void appendUtf8String(QByteArray& out, const char* utf8, qsizetype size);

// QJsonDocument::fromJson, except that a U+FEFF written raw inside a string is kept: Qt's reader
// drops one that opens a string (a code "\uFEFFK1" would read as "K1"). A byte-order mark that
// opens the whole text is still skipped.
QJsonDocument readJson(QByteArray text, QJsonParseError* error);
void appendInteger(QByteArray& out, qint64 value);
// A number that reads back as the very element QJsonValue(value) puts in an array or object:
// whole numbers up to 2^53 as integers, other finite numbers in their shortest round-trip form.
// Appends nothing and answers false for the others (not finite, or whole beyond 2^53, which the
// parser would read as integers): the caller sets those through the QJson API afterwards.
bool appendNumber(QByteArray& out, double value);
// A null, a boolean, a number or a text, as above. Appends nothing and answers false for a
// list, an object or a number that the text cannot carry.
bool appendValue(QByteArray& out, const QJsonValue& value);

} // namespace host::json
