#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

// A printed document described before it is laid out: text blocks, column sets, tables and
// page breaks, in reading order. All lengths are in points. The layout and the PDF writer
// (documents/gui/) turn it into pages.
namespace pdf {

enum class Align { Left, Center, Right };

// [left, top, right, bottom]; a side left empty takes the style's value, else 0.
using Margin = std::array<std::optional<double>, 4>;
inline Margin margin(double left, double top, double right, double bottom) {
    return {left, top, right, bottom};
}
inline Margin marginTop(double top) {
    return {std::nullopt, top, std::nullopt, std::nullopt};
}
inline Margin marginBottom(double bottom) {
    return {std::nullopt, std::nullopt, std::nullopt, bottom};
}

// Text properties, each one optional: a text's own values replace its named style's, which
// replace the defaults (Roboto 10 pt, regular, black, left-aligned, no margin).
struct TextStyle {
    std::optional<double> fontSize;
    std::optional<bool> bold;     // bold is set in Roboto Medium
    std::optional<QString> color; // a colour name or "#rgb" / "#rrggbb"
    std::optional<bool> underline;
    std::optional<Align> alignment;
    Margin margin;
};

// The named styles that texts refer to.
using StyleDictionary = QHash<QString, TextStyle>;

// Every property with a value: the defaults under the named style under the text's own.
struct ResolvedStyle {
    double fontSize = 10;
    bool bold = false;
    QString color = QStringLiteral("black");
    bool underline = false;
    Align alignment = Align::Left;
    std::array<double, 4> margin{0, 0, 0, 0};
};
ResolvedStyle resolve(const StyleDictionary& styles, const QString& styleName, const TextStyle& own);

// A column's width: as wide as its widest content but no wider than the room left ("auto"),
// all the room the other columns leave ("*"), or a fixed width in points (padding excluded).
struct Width {
    enum class Kind { Auto, Star, Fixed };
    Kind kind = Kind::Auto;
    double points = 0;

    static Width autoWidth() { return {Kind::Auto, 0}; }
    static Width star() { return {Kind::Star, 0}; }
    static Width fixed(double points) { return {Kind::Fixed, points}; }
    bool operator==(const Width&) const = default;
};

// A paragraph; line breaks in the text start new lines. An empty text prints no line, but
// its margins still count.
struct Text {
    QString text;
    QString style; // a name in the dictionary, or empty
    TextStyle own;
    // Goes to the next page with the start of the next block rather than stay alone at the
    // bottom of a page (headings).
    bool keepWithNext = false;
};

// One cell of a table: a text, never broken across lines when `noWrap`.
struct Cell {
    QString text;
    QString style;
    TextStyle own;
    bool noWrap = false;
};

// The lines, paddings and fills of a table. Horizontal lines are counted from 0 (above the
// first row) to the row count (below the last); vertical ones from 0 (left of the first
// column) to the column count. A function left empty means no line, no padding, no fill.
struct TableLayout {
    std::function<double(int line, int rowCount)> hLineWidth;
    std::function<QString(int line, int rowCount)> hLineColor;
    std::function<double(int line, int columnCount)> vLineWidth;
    std::function<QString(int line, int columnCount)> vLineColor;
    std::function<double(int column)> paddingLeft;
    std::function<double(int column)> paddingRight;
    std::function<double(int row)> paddingTop;
    std::function<double(int row)> paddingBottom;
    // The fill of a cell, or an empty text for none.
    std::function<QString(int row, int column)> fillColor;
};

// Rows are never split across pages (unless a row alone is taller than a page). The first
// `headerRows` rows are repeated at the top of every further page the table runs over.
struct Table {
    QList<Width> widths;
    QList<QList<Cell>> body;
    int headerRows = 0;
    TableLayout layout;
    Margin margin;
};

struct Block;

struct Column {
    Width width;
    std::vector<Block> blocks; // empty: an empty column
};

// Columns side by side, each holding blocks of its own.
struct Columns {
    std::vector<Column> columns;
    double gap = 0;
    Margin margin;
};

// The rest of the document starts on a new page; space owed below the block before it is
// taken at the top of that page.
struct PageBreak {};

struct Block {
    std::variant<Text, Columns, Table, PageBreak> content;

    Block(Text t) : content(std::move(t)) {}
    Block(Columns c) : content(std::move(c)) {}
    Block(Table t) : content(std::move(t)) {}
    Block(PageBreak b) : content(b) {}
};

struct Document {
    StyleDictionary styles;
    std::vector<Block> blocks;
};

} // namespace pdf
