#pragma once

#include "documents/DocumentModel.h"

#include <QColor>
#include <QFont>
#include <QLineF>
#include <QList>
#include <QRectF>
#include <QSizeF>

class QPaintDevice;

namespace pdf {

// A4 portrait in points (210 x 297 mm), 40 pt margins on every side.
struct PageGeometry {
    QSizeF size{595.28, 841.89};
    double margin = 40;

    double top() const { return margin; }
    double bottom() const { return size.height() - margin; }
    double left() const { return margin; }
    double right() const { return size.width() - margin; }
};

// What one page holds, in page coordinates (points from the top-left corner), painted in
// this order: fills, then lines, then texts.
struct TextRun {
    QPointF baseline; // the left end of the baseline
    QString text;
    QFont font;
    QColor color;
    double width = 0;
};
struct Fill {
    QRectF rect;
    QColor color;
};
struct Rule {
    QLineF line; // drawn with flat caps
    double width = 0;
    QColor color;
};
struct Page {
    QList<Fill> fills;
    QList<Rule> rules;
    QList<TextRun> texts;
};

// Where one table row (or one piece of a row taller than a page) went. Tables are counted in
// reading order from 0, nested ones included.
struct PlacedRow {
    int table = 0;
    int row = 0;
    int page = 0;
    double top = 0;    // below the line above the row
    double bottom = 0; // above the line below the row
    bool repeatedHeader = false;
    bool piece = false; // a part of a row taller than a page
};

struct Layout {
    PageGeometry geometry;
    QList<Page> pages;
    QList<PlacedRow> rows;
};

// Roboto Regular (or Medium when bold) at `size` points, as the asset table holds them.
QFont documentFont(double size, bool bold, bool underline = false);

// Lays the document out on pages, measuring text with `metrics`, a paint device at 72 dpi
// (the PDF writer's).
Layout layoutDocument(const Document& document, QPaintDevice* metrics, const PageGeometry& geometry = {});

// Column widths (each one's padding and content) from their kinds and the room: fixed widths
// as given; "auto" columns as wide as their widest content and "*" columns sharing what is
// left; when that does not fit, the widest columns give way first, down to what their no-wrap
// texts need. `floor` is a column's least width, `least` its longest word, `most` its widest
// line, `extra` its padding.
struct ColumnNeed {
    Width width;
    double floor = 0;
    double least = 0;
    double most = 0;
    double extra = 0;
};
QList<double> distributeWidths(const QList<ColumnNeed>& columns, double room);

} // namespace pdf
