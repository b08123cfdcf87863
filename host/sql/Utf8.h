#pragma once

#include <QtGlobal>

namespace host::sql {

// Whether bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool isValidUtf8(const unsigned char* s, qsizetype n);

} // namespace host::sql
