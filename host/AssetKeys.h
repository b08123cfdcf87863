#pragma once

#include <QStringView>

// The keys of the interface's files in the asset table (host/Assets.h). A file dropped under
// assets/ is keyed "/assets/" + its path inside assets/; one under assets/public/ is keyed
// "/" + its path inside public/.
namespace host::assetkeys {

inline constexpr QStringView styleSheet = u"/assets/lumbra.qss";
inline constexpr QStringView logo = u"/logo-velqo.ico"; // one 256x106 32-bit image with alpha

// Side-menu icons: 24x24 SVG, drawn in black strokes on a transparent ground (tint as needed).
inline constexpr QStringView orgChartIcon = u"/assets/icons/org-chart.svg"; // "Kits"
inline constexpr QStringView searchIcon = u"/assets/icons/search.svg";      // "Recherche"
inline constexpr QStringView downloadIcon = u"/assets/icons/download.svg";  // "Mise a jour"

// Interface icons, the same kind of drawing.
inline constexpr QStringView deleteIcon = u"/assets/icons/delete.svg";                // a dustbin
inline constexpr QStringView unorderedListIcon = u"/assets/icons/unordered-list.svg"; // kit composition
inline constexpr QStringView expandArrowIcon = u"/assets/icons/expand-arrow.svg"; // points right when closed
inline constexpr QStringView checkIcon = u"/assets/icons/check.svg";              // a tick
// The order form's trigger (a sheet with a tick), "CSV/Excel" (a row, a plus below) and "PDF".
inline constexpr QStringView fileDoneIcon = u"/assets/icons/file-done.svg";
inline constexpr QStringView insertRowBelowIcon = u"/assets/icons/insert-row-below.svg";
inline constexpr QStringView filePdfIcon = u"/assets/icons/file-pdf.svg";

inline constexpr QStringView robotoRegular = u"/fonts/Roboto-Regular.ttf";
inline constexpr QStringView robotoMedium = u"/fonts/Roboto-Medium.ttf";
inline constexpr QStringView robotoBold = u"/fonts/Roboto-Bold.ttf";
inline constexpr QStringView robotoItalic = u"/fonts/Roboto-Italic.ttf";
inline constexpr QStringView fonts[] = {robotoRegular, robotoMedium, robotoBold, robotoItalic};

} // namespace host::assetkeys
