#pragma once

#include <QFont>

class QWidget;

// Applies the interface's theme (ui/gui/Theme.h, assets/lumbra.qss) to a window's interface.
namespace theme {

// The base text: 14 px in the toolkit's font list.
QFont baseFont();

// Process-wide, done once: the French locale, the toolkit's French texts, and the style sheet
// and fonts of the asset table.
void applyToolkitSettings();
// The base text, the palette and the locale of one window's interface.
void apply(QWidget* root);

} // namespace theme
