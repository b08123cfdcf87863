#pragma once

#include <QString>

// The text decomposed canonically (NFD) without the combining marks U+0300 to U+036F; nothing
// else changes (Élève gives Eleve; œ, ß and marks outside that block stay). Callers lower-case
// first and fold both sides of a comparison.
QString foldAccents(const QString& text);
