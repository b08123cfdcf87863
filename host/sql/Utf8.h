#pragma once

#include <QString>

namespace host::sql {

// Whether bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool isValidUtf8(const unsigned char* s, qsizetype n);

// UTF-8 as text, a U+FEFF at its start kept (QString::fromUtf8 drops it as a byte-order mark).
QString utf8Text(const char* s, qsizetype n);

} // namespace host::sql
