#pragma once

// The white-space characters of a script engine's text rules: tab, line feed, vertical tab,
// form feed, carriage return, the blank, the no-break and other Unicode space separators, the
// line and paragraph separators and the byte-order mark. Typed numbers and queries drop them.
bool isWhiteSpace(char16_t c);
