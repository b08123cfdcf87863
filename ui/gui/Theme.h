#pragma once

#include <QColor>

class QWidget;

// The interface's look: the colours and sizes that code paints with, and the helpers that set
// the dynamic properties the application style sheet (assets/lumbra.qss) selects on.
//
// Style sheet properties (set them with the helpers below, or with setProperty before the
// widget is first shown; after that call theme::restyle):
//   textSize  "small" 14/20 px, "medium" 16/24, "large" 18/28, "xl" 20/28, "title" 24/32
//   weight    "semibold" (600), "bold" (700)
//   variant   on QPushButton/QToolButton: "primary" (filled #00A900), "danger" (red), "text"
//             (no border, transparent); none: the default bordered button
//   size      on QPushButton/QToolButton: "small" (24 px high)
//   surface   on a plain QWidget or QFrame: "white" (#ffffff), "layout" (#f5f5f5),
//             "card" (white, light border, rounded)
// Object names with their own rules: QLabel#tableTitle (a table's title row).
namespace theme {

inline constexpr QColor primary{0x00, 0xA9, 0x00};
inline constexpr QColor primaryHover{0x2E, 0xB8, 0x2A};
inline constexpr QColor primaryActive{0x00, 0x8F, 0x05};
inline constexpr QColor primaryTint{0xE3, 0xF5, 0xDF};
// The keyboard focus ring: a dark shade of the primary colour, at least 3:1 against the white
// page and against the filled primary and danger buttons that it surrounds.
inline constexpr QColor focusRing{0x00, 0x4D, 0x00};
inline constexpr QColor text{0, 0, 0, 224};          // rgba(0, 0, 0, 0.88)
inline constexpr QColor textDisabled{0, 0, 0, 64};   // rgba(0, 0, 0, 0.25)
inline constexpr QColor textSecondary{0, 0, 0, 166}; // rgba(0, 0, 0, 0.65)
inline constexpr QColor surface{0xFF, 0xFF, 0xFF};
inline constexpr QColor layoutBackground{0xF5, 0xF5, 0xF5};
inline constexpr QColor border{0xD9, 0xD9, 0xD9};
inline constexpr QColor borderLight{0xF0, 0xF0, 0xF0};
inline constexpr QColor headerBackground{0xFA, 0xFA, 0xFA};
inline constexpr QColor rowHover{0xFA, 0xFA, 0xFA};
// Rows of the articles that the user looks for: this background and semibold text.
inline constexpr QColor highlightBackground{220, 252, 231};
// The hover background of small icon buttons.
inline constexpr QColor iconHover{226, 232, 240};
inline constexpr QColor backdrop{0, 0, 0, 115}; // rgba(0, 0, 0, 0.45) behind dialogs

inline constexpr int weightSemibold = 600;
inline constexpr int weightBold = 700;
inline constexpr int gapSmall = 4;
inline constexpr int gapMedium = 8;
inline constexpr int gapLarge = 16;

enum class TextSize { Base, Small, Medium, Large, ExtraLarge, Title };
enum class Weight { Normal, Semibold, Bold };

void setTextSize(QWidget* widget, TextSize size);
void setWeight(QWidget* widget, Weight weight);
// Re-applies the style sheet after a dynamic property changed on a shown widget.
void restyle(QWidget* widget);

} // namespace theme
