/*
 * Turns a PDF definition (text, tables, side-by-side columns and page breaks) into pages of
 * positioned text runs, rules and fills, plus a record of where each table row landed. An Engine
 * walks the blocks in order with a Flow that carries the current x, width, page, y and the bottom
 * margin still owed. Text is split into measured units once, then wrapped greedily for the room at
 * hand. Tables are measured for their column needs, given widths by distributeWidths and wrapped
 * into rows in prepared(), whose one-slot cache lets a heading's look-ahead and the table's own
 * placement share the same geometry.
 */
#include "documents/gui/PdfLayout.h"

#include "base/Log.h"
#include "host/AssetKeys.h"
#include "host/Assets.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace pdf {

namespace {

// Tolerance for comparing positions and widths, so that a line that fits exactly is not pushed to
// the next line or page by rounding.
constexpr double kEpsilon = 1e-6;

// The family name of the fonts loaded from the asset table, loaded once.
const QString& robotoFamily() {
    // Built on first call and kept: both fonts are registered once, and the family of the last one
    // that loads wins; when neither loads, the name stays "Roboto".
    static const QString family = [] {
        QString name = u"Roboto"_s;
        for (QStringView key : {host::assetkeys::robotoRegular, host::assetkeys::robotoMedium}) {
            const std::optional<QByteArray> bytes = host::assetBytes(key);
            // Missing asset bytes and data the font database rejects both end up as -1 and are
            // only warned about.
            const int id = bytes ? QFontDatabase::addApplicationFontFromData(*bytes) : -1;
            if (id < 0)
                qCWarning(lumbraLog).noquote() << "font not loaded:" << key;
            else if (const QStringList families = QFontDatabase::applicationFontFamilies(id);
                     !families.isEmpty())
                name = families.first();
        }
        // The lambda's result initialises the static family, so later calls skip the loading.
        return name;
    }();
    return family;
}

// An empty or unrecognised colour name falls back to black instead of an invalid colour.
QColor colour(const QString& name) {
    QColor c = QColor::fromString(name);
    return c.isValid() ? c : QColor(Qt::black);
}

// Indices as used here: 0 left, 1 top, 2 right, 3 bottom; an unset side counts as 0.
double side(const Margin& margin, int index) {
    return margin[index].value_or(0);
}

// One unit of line breaking: a word with the blanks after it.
struct Unit {
    // For "ab " the text is "ab ", width measures "ab" and fullWidth measures "ab ", so trailing
    // blanks may hang past the room at a line's end.
    QString text;
    double width = 0;     // without the blanks after it
    double fullWidth = 0; // with them
};

// One wrapped line; its width is that of the text with its trailing blanks removed, which is what
// alignment uses.
struct Line {
    QString text;
    double width = 0;
};

// A font with its metrics and a cache of the widths it measured.
struct Face {
    // Widths are cached per exact string; the Engine shares one Face per size, weight and
    // underline across every text that uses it.
    QFont font;
    QFontMetricsF metrics;
    double ascent = 0;
    double lineHeight = 0;
    QHash<QString, double> widths;

    // Ascent and line spacing are read once; lineHeight is the advance from one line's top to the
    // next.
    Face(const QFont& f, QPaintDevice* device)
        : font(f), metrics(f, device), ascent(metrics.ascent()), lineHeight(metrics.lineSpacing()) {}

    double width(const QString& text) {
        auto it = widths.constFind(text);
        if (it != widths.cend())
            return *it;
        const double w = metrics.horizontalAdvance(text);
        widths.insert(text, w);
        return w;
    }
};

// A text split into paragraphs (at its line breaks) and units, measured.
struct Prepared {
    // Points into the Engine's face table, so a Prepared must not outlive the Engine that made it.
    Face* face = nullptr;
    QColor color;
    Align alignment = Align::Left;
    bool noWrap = false;
    QList<QList<Unit>> paragraphs;
    QStringList paragraphTexts;
    // With no-wrap every paragraph is one line, so the least width is the widest paragraph, not
    // the widest unit.
    double least = 0; // the widest unit, or line when no-wrap
    double most = 0;  // the widest paragraph
};

// Empty text yields no paragraphs, hence no lines and no height; "\r\n" is replaced first so it
// gives one break, not two. A trailing break leaves an empty last paragraph, which still takes a
// line.
QStringList splitParagraphs(const QString& text) {
    if (text.isEmpty())
        return {};
    QString normal = text;
    normal.replace(u"\r\n"_s, u"\n"_s);
    normal.replace(u'\r', u'\n');
    normal.replace(QChar::LineSeparator, u'\n');
    normal.replace(QChar::ParagraphSeparator, u'\n');
    return normal.split(u'\n');
}

bool isBlank(QChar c) {
    return c.isSpace();
}

// Only the end is trimmed; leading blanks stay and are measured and drawn.
QString trimmedEnd(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && isBlank(text.at(end - 1)))
        --end;
    return text.left(end);
}

class Engine {
public:
    // The device supplies the resolution for font metrics, so widths match the device the layout
    // is meant for.
    Engine(const Document& document, QPaintDevice* device, const PageGeometry& geometry)
        : m_doc(document), m_device(device) {
        m_out.geometry = geometry;
    }

    // The flow starts at the top left of the printable area with its full width and no margin
    // owed.
    Layout run() {
        Flow flow{m_out.geometry.left(), m_out.geometry.right() - m_out.geometry.left(), 0,
                  m_out.geometry.top(), 0};
        // The first page exists before any block, so even a document without blocks lays out one
        // empty page.
        m_out.pages.append(Page{});
        placeAll(m_doc.blocks, flow);
        return std::move(m_out);
    }

    struct Flow {
        double x;
        double width;
        int page;
        double y;
        // A block's bottom margin is not added when the block ends but when the next block starts,
        // so it can be dropped after a heading moves to a fresh page.
        double pending; // space owed below the last block
    };

    // The least and widest widths of a block, margins included.
    std::pair<double, double> measure(const Block& block) {
        if (const auto* text = std::get_if<Text>(&block.content)) {
            const ResolvedStyle style = resolve(m_doc.styles, text->style, text->own);
            const Prepared p = prepare(text->text, style, false);
            const double margins = style.margin[0] + style.margin[2];
            return {p.least + margins, p.most + margins};
        }
        if (const auto* table = std::get_if<Table>(&block.content)) {
            // A fixed column counts its set width for both bounds; the others count their widest
            // word and widest paragraph, each plus its paddings.
            const TableMeasure m = measureTable(*table);
            double least = 0, most = 0;
            for (const ColumnNeed& need : m.needs) {
                const bool fixed = need.width.kind == Width::Kind::Fixed;
                least += (fixed ? need.width.points : need.least) + need.extra;
                most += (fixed ? need.width.points : need.most) + need.extra;
            }
            // Horizontal margins and every vertical line, including the outer two, add to both
            // bounds.
            const double margins = side(table->margin, 0) + side(table->margin, 2) + m.vLines;
            return {least + margins, most + margins};
        }
        if (const auto* columns = std::get_if<Columns>(&block.content)) {
            double least = 0, most = 0;
            for (const Column& column : columns->columns) {
                double l = 0, w = 0;
                for (const Block& inner : column.blocks) {
                    const auto [bl, bw] = measure(inner);
                    l = std::max(l, bl);
                    w = std::max(w, bw);
                }
                // A fixed column ignores its content; for the others the widest inner block sets
                // each bound.
                if (column.width.kind == Width::Kind::Fixed)
                    l = w = column.width.points;
                least += l;
                most += w;
            }
            // Gaps lie only between columns: three columns with a gap of 10 add 20, and zero
            // columns add nothing.
            const double gaps = columns->gap * std::max<qsizetype>(0, qsizetype(columns->columns.size()) - 1);
            const double margins = side(columns->margin, 0) + side(columns->margin, 2) + gaps;
            return {least + margins, most + margins};
        }
        return {0, 0};
    }

private:
    // Column needs, the total width of vertical lines and the prepared cells, kept together so
    // prepared() does not measure the cells twice.
    struct TableMeasure {
        QList<ColumnNeed> needs;
        double vLines = 0;
        QList<QList<Prepared>> cells;
    };

    // One Face per combination of size, weight and underline; its width cache then serves every
    // text of that look.
    Face* face(double size, bool bold, bool underline) {
        const QString key = u"%1/%2/%3"_s.arg(size).arg(bold).arg(underline);
        auto it = m_faces.find(key);
        // Faces sit behind shared pointers so their addresses stay fixed when the hash grows,
        // keeping Prepared::face valid.
        if (it == m_faces.end())
            it = m_faces.insert(key, std::make_shared<Face>(documentFont(size, bold, underline), m_device));
        return it->get();
    }

    // Grows the page list as needed, so any index a flow reaches is valid; columns and split rows
    // can reach pages that do not exist yet.
    Page& page(int index) {
        while (m_out.pages.size() <= index)
            m_out.pages.append(Page{});
        return m_out.pages[index];
    }

    // Only the page and y move; the flow's pending margin stays as it was.
    void newPage(Flow& flow) {
        ++flow.page;
        page(flow.page);
        flow.y = m_out.geometry.top();
    }

    double bottom() const { return m_out.geometry.bottom(); }
    // Used to refuse a page break that would leave an empty page, which also stops a block taller
    // than a page from moving forever.
    bool atTop(const Flow& flow) const { return flow.y <= m_out.geometry.top() + kEpsilon; }

    // Builds paragraph units and the least and widest widths once, so wrapping at different widths
    // needs no new splitting.
    Prepared prepare(const QString& text, const ResolvedStyle& style, bool noWrap) {
        Prepared p;
        p.face = face(style.fontSize, style.bold, style.underline);
        p.color = colour(style.color);
        p.alignment = style.alignment;
        p.noWrap = noWrap;
        p.paragraphTexts = splitParagraphs(text);
        for (const QString& paragraph : std::as_const(p.paragraphTexts)) {
            // The paragraph's full width without trailing blanks is the widest this text can ever
            // need.
            const double whole = p.face->width(trimmedEnd(paragraph));
            p.most = std::max(p.most, whole);
            // A no-wrap paragraph keeps no units; wrap draws it as one line whatever the room.
            if (noWrap) {
                p.least = std::max(p.least, whole);
                p.paragraphs.append(QList<Unit>{});
                continue;
            }
            QList<Unit> units;
            // Units run from one line-break opportunity to the next, so each includes the blanks
            // that follow its word.
            QTextBoundaryFinder finder(QTextBoundaryFinder::Line, paragraph);
            qsizetype start = 0;
            while (start < paragraph.size()) {
                // A boundary that is missing, past the end or not moving forward makes the rest of
                // the paragraph one unit, so the loop always ends.
                qsizetype next = finder.toNextBoundary();
                if (next < 0 || next > paragraph.size())
                    next = paragraph.size();
                if (next <= start)
                    next = paragraph.size();
                Unit unit;
                unit.text = paragraph.mid(start, next - start);
                const QString word = trimmedEnd(unit.text);
                unit.width = p.face->width(word);
                // A unit with no trailing blanks reuses its width instead of measuring the same
                // text twice.
                unit.fullWidth = word.size() == unit.text.size() ? unit.width : p.face->width(unit.text);
                p.least = std::max(p.least, unit.width);
                units.append(std::move(unit));
                start = next;
            }
            p.paragraphs.append(std::move(units));
        }
        return p;
    }

    // Breaks one unit that is wider than the room wherever it has to, between graphemes.
    void breakUnit(const Unit& unit, Face* f, double room, QList<Line>& lines, QString& current,
                   double& currentWidth) {
        // Graphemes are appended to `current`, which may already hold text; when this returns,
        // `current` and `currentWidth` hold the tail, which the following units continue.
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, unit.text);
        qsizetype start = 0;
        while (start < unit.text.size()) {
            qsizetype next = finder.toNextBoundary();
            if (next < 0 || next <= start)
                next = unit.text.size();
            const QString grapheme = unit.text.mid(start, next - start);
            const double w = f->width(grapheme);
            // A line is flushed only when it already holds something, so a grapheme wider than the
            // room still goes on a line of its own; a blank never starts a new line and is trimmed
            // from the flushed one.
            if (!current.isEmpty() && currentWidth + w > room + kEpsilon && !isBlank(grapheme.at(0))) {
                lines.append(Line{current, f->width(trimmedEnd(current))});
                current.clear();
                currentWidth = 0;
            }
            current += grapheme;
            currentWidth += w;
            start = next;
        }
    }

    // Greedy line breaking at word boundaries, a word wider than the room broken inside.
    QList<Line> wrap(const Prepared& p, double room) {
        // Every paragraph yields at least one line, possibly empty, so a blank paragraph still
        // takes its height.
        QList<Line> lines;
        for (qsizetype i = 0; i < p.paragraphTexts.size(); ++i) {
            const QString& paragraph = p.paragraphTexts[i];
            // A no-wrap paragraph gives one line even when it is wider than the room.
            if (p.noWrap) {
                const QString text = trimmedEnd(paragraph);
                lines.append(Line{text, p.face->width(text)});
                continue;
            }
            QString current;
            double currentWidth = 0; // the blanks at its end included
            for (const Unit& unit : p.paragraphs[i]) {
                // The fit test uses the next word's width without its blanks, while `currentWidth`
                // includes the blanks already placed: with room 100, "ab " at 30 and a word of 70,
                // the word still fits.
                if (current.isEmpty() || currentWidth + unit.width <= room + kEpsilon) {
                    // Reached only with an empty current line in practice; a word wider than the
                    // whole room is cut between graphemes.
                    if (unit.width > room + kEpsilon) {
                        breakUnit(unit, p.face, room, lines, current, currentWidth);
                        continue;
                    }
                    current += unit.text;
                    currentWidth += unit.fullWidth;
                    continue;
                }
                // The word does not fit: the current line ends here, trailing blanks removed, and
                // the word starts the next line.
                const QString text = trimmedEnd(current);
                lines.append(Line{text, p.face->width(text)});
                current.clear();
                currentWidth = 0;
                if (unit.width > room + kEpsilon) {
                    breakUnit(unit, p.face, room, lines, current, currentWidth);
                } else {
                    current = unit.text;
                    currentWidth = unit.fullWidth;
                }
            }
            // The last line of the paragraph is flushed even when empty.
            const QString text = trimmedEnd(current);
            lines.append(Line{text, p.face->width(text)});
        }
        return lines;
    }

    // Alignment uses the line's trimmed width, so trailing blanks do not shift right or centred
    // text.
    void drawLine(int pageIndex, const Line& line, const Prepared& p, double x, double room, double top) {
        double offset = 0;
        if (p.alignment == Align::Right)
            offset = room - line.width;
        else if (p.alignment == Align::Center)
            offset = (room - line.width) / 2;
        // Empty lines draw nothing, but the callers still advance by a line height, so blank lines
        // keep their space.
        if (line.text.isEmpty())
            return;
        // The run is placed one ascent below the line's top.
        page(pageIndex).texts.append(
            TextRun{QPointF(x + offset, top + p.face->ascent), line.text, p.face->font, p.color, line.width});
    }

    void placeAll(const std::vector<Block>& blocks, Flow& flow) {
        for (size_t i = 0; i < blocks.size(); ++i) {
            // A heading goes to the next page with the start of what it heads when that start
            // does not fit below it.
            const auto* text = std::get_if<Text>(&blocks[i].content);
            // Only a heading that is not already at the top of a page can gain from moving.
            if (text && text->keepWithNext && !atTop(flow)) {
                const double lead = leadHeight(blocks, i, flow.width, flow.pending);
                // It moves only when the heading with the start of what follows fits on an empty
                // page; otherwise moving would just leave a gap. Example: top 50, bottom 800, y
                // 760 and a lead of 55 go to a new page.
                if (flow.y + lead > bottom() + kEpsilon && lead <= bottom() - m_out.geometry.top()) {
                    newPage(flow);
                    // At the top of the new page the owed bottom margin is dropped.
                    flow.pending = 0;
                }
            }
            std::visit([&](const auto& content) { placeContent(content, flow); }, blocks[i].content);
        }
    }

    // The height that block i needs before any of it shows (a text kept with the next block:
    // all of it and the next block's start), `pending` owed above it.
    double leadHeight(const std::vector<Block>& blocks, size_t i, double width, double pending) {
        // Example: a heading of two lines of 14 with a top margin of 10 and a bottom margin of 5,
        // followed by text with lines of 12 and no top margin, needs 10 + 28 + 5 + 12 = 55.
        const Block& block = blocks[i];
        if (const auto* text = std::get_if<Text>(&block.content)) {
            const ResolvedStyle style = resolve(m_doc.styles, text->style, text->own);
            const Prepared p = prepare(text->text, style, false);
            const double room = width - style.margin[0] - style.margin[2];
            const qsizetype lines = wrap(p, room).size();
            double lead = pending + style.margin[1];
            // A text that ends the chain counts only its first line, the least that must show with
            // the heading.
            if (!text->keepWithNext || i + 1 >= blocks.size())
                return lead + (lines > 0 ? p.face->lineHeight : 0);
            lead += double(lines) * p.face->lineHeight;
            // A chain of headings kept with each other recurses, each passing its bottom margin as
            // the space owed above the next.
            return lead + leadHeight(blocks, i + 1, width, style.margin[3]);
        }
        if (const auto* table = std::get_if<Table>(&block.content)) {
            const TableGeometry& t = prepared(*table, width);
            // Uses prepared(), so the geometry measured here is cached and reused when the table
            // is placed right after.
            double lead = pending + side(table->margin, 1) + (t.rows > 0 ? t.hLine[0] : 0);
            for (int r = 0; r < together(t); ++r)
                lead += t.heights[r] + t.hLine[r + 1];
            return lead;
        }
        // Only the top margin of side-by-side columns counts; their contents are not looked ahead.
        if (const auto* columns = std::get_if<Columns>(&block.content))
            return pending + side(columns->margin, 1);
        return 0;
    }

    // The break always moves on, even at the top of a page, so consecutive breaks leave empty
    // pages.
    void placeContent(const PageBreak&, Flow& flow) {
        // The space owed below the block before stays owed, at the top of the new page.
        newPage(flow);
    }

    void placeContent(const Text& text, Flow& flow) {
        const ResolvedStyle style = resolve(m_doc.styles, text.style, text.own);
        // The owed margin and this block's top margin are added before the first line, and may be
        // added at the top of a new page after a break.
        flow.y += flow.pending + style.margin[1];
        flow.pending = 0;
        const double x = flow.x + style.margin[0];
        const double room = flow.width - style.margin[0] - style.margin[2];
        const Prepared p = prepare(text.text, style, false);
        const double lineHeight = p.face->lineHeight;
        for (const Line& line : wrap(p, room)) {
            // A line moves to a new page only when something is already above it on this page, so
            // a line taller than a page is still placed.
            if (flow.y + lineHeight > bottom() + kEpsilon && !atTop(flow))
                newPage(flow);
            drawLine(flow.page, line, p, x, room, flow.y);
            flow.y += lineHeight;
        }
        // The bottom margin is left owed for the next block instead of being added now.
        flow.pending = style.margin[3];
    }

    // Every column flows on its own from the same page and y, sharing the page list, so columns
    // may break pages independently.
    void placeContent(const Columns& columns, Flow& flow) {
        flow.y += flow.pending + side(columns.margin, 1);
        flow.pending = 0;
        const qsizetype count = qsizetype(columns.columns.size());
        const double gaps = columns.gap * std::max<qsizetype>(0, count - 1);
        const double room = flow.width - side(columns.margin, 0) - side(columns.margin, 2) - gaps;
        QList<ColumnNeed> needs;
        for (const Column& column : columns.columns) {
            ColumnNeed need{column.width, 0, 0, 0, 0};
            for (const Block& inner : column.blocks) {
                const auto [least, most] = measure(inner);
                need.least = std::max(need.least, least);
                need.most = std::max(need.most, most);
            }
            needs.append(need);
        }
        // Columns get widths as table columns do, from their content's least and widest widths and
        // their width kinds.
        const QList<double> widths = distributeWidths(needs, room);
        double x = flow.x + side(columns.margin, 0);
        int endPage = flow.page;
        double endY = flow.y;
        for (qsizetype i = 0; i < count; ++i) {
            // Each inner flow starts with nothing owed, so the column's first block adds only its
            // own top margin.
            Flow inner{x, widths[i], flow.page, flow.y, 0};
            placeAll(columns.columns[size_t(i)].blocks, inner);
            // A column's end includes the margin its last block still owes.
            const double innerEnd = inner.y + inner.pending;
            if (inner.page > endPage || (inner.page == endPage && innerEnd > endY)) {
                endPage = inner.page;
                endY = innerEnd;
            }
            x += widths[i] + columns.gap;
        }
        // The block ends where its longest column ends: a later page wins, then a lower y on the
        // same page.
        flow.page = endPage;
        flow.y = endY;
        flow.pending = side(columns.margin, 3);
    }

    // Cells missing from a short row count as empty cells; cells beyond the declared columns are
    // ignored.
    TableMeasure measureTable(const Table& table) {
        TableMeasure m;
        const int columns = int(table.widths.size());
        const int rows = int(table.body.size());
        const TableLayout& l = table.layout;
        // There are columns + 1 vertical lines, the outer two included.
        for (int c = 0; c <= columns; ++c)
            m.vLines += l.vLineWidth ? l.vLineWidth(c, columns) : 0;
        for (int c = 0; c < columns; ++c) {
            const double extra =
                (l.paddingLeft ? l.paddingLeft(c) : 0) + (l.paddingRight ? l.paddingRight(c) : 0);
            m.needs.append(ColumnNeed{table.widths[c], 0, 0, 0, extra});
        }
        m.cells.reserve(rows);
        for (int r = 0; r < rows; ++r) {
            const QList<Cell>& source = table.body[r];
            QList<Prepared> row;
            row.reserve(columns);
            for (int c = 0; c < columns; ++c) {
                const Cell empty;
                const Cell& cell = c < source.size() ? source[c] : empty;
                Prepared p = prepare(cell.text, resolve(m_doc.styles, cell.style, cell.own), cell.noWrap);
                ColumnNeed& need = m.needs[c];
                need.least = std::max(need.least, p.least);
                need.most = std::max(need.most, p.most);
                // A no-wrap cell sets a floor of its full width, below which distributeWidths
                // never narrows the column.
                if (cell.noWrap)
                    need.floor = std::max(need.floor, p.most);
                row.append(std::move(p));
            }
            m.cells.append(std::move(row));
        }
        return m;
    }

    // The x positions stay relative to the table's left edge until placeContent adds it; index is
    // set only when the table is placed.
    struct TableGeometry {
        const Table* table = nullptr;
        int index = 0;
        int rows = 0;
        int columns = 0;
        QList<double> x;      // left of each column's cell
        QList<double> widths; // each column's cell, padding included
        double left = 0;
        double width = 0;
        QList<double> vLine; // widths of the vertical lines
        QList<double> hLine; // widths of the horizontal lines
        QList<QList<Prepared>> cells;
        QList<QList<QList<Line>>> lines;
        QList<double> heights; // rows, paddings included
    };

    // Missing layout callbacks mean no padding.
    double paddingLeft(const TableGeometry& t, int c) const {
        return t.table->layout.paddingLeft ? t.table->layout.paddingLeft(c) : 0;
    }
    double paddingRight(const TableGeometry& t, int c) const {
        return t.table->layout.paddingRight ? t.table->layout.paddingRight(c) : 0;
    }
    double paddingTop(const TableGeometry& t, int r) const {
        return t.table->layout.paddingTop ? t.table->layout.paddingTop(r) : 0;
    }
    double paddingBottom(const TableGeometry& t, int r) const {
        return t.table->layout.paddingBottom ? t.table->layout.paddingBottom(r) : 0;
    }

    // Draws horizontal line `line` in the band [y, y + its width] and moves below it.
    void hLine(const TableGeometry& t, int line, int pageIndex, double& y) {
        // Lines of zero width draw nothing and take no vertical space.
        const double w = t.hLine[line];
        if (w <= 0)
            return;
        const TableLayout& l = t.table->layout;
        const QColor c = colour(l.hLineColor ? l.hLineColor(line, t.rows) : u"black"_s);
        // The stroke is centred in its band, so the line covers [y, y + w] exactly.
        page(pageIndex).rules.append(Rule{QLineF(t.left, y + w / 2, t.left + t.width, y + w / 2), w, c});
        y += w;
    }

    // Draws the lines [first, first + count) of each cell of row r in [top, top + height].
    void drawRow(const TableGeometry& t, int r, int pageIndex, double top, double height,
                 const QList<qsizetype>& first, const QList<qsizetype>& count, double above, double below,
                 bool repeated, bool piece) {
        // `above` and `below` extend the vertical lines through the horizontal line bands, so
        // lines meet at the corners.
        const TableLayout& l = t.table->layout;
        Page& target = page(pageIndex);
        for (int c = 0; c < t.columns; ++c) {
            if (l.fillColor) {
                const QString fill = l.fillColor(r, c);
                if (!fill.isEmpty())
                    target.fills.append(Fill{QRectF(t.x[c], top, t.widths[c], height), colour(fill)});
            }
        }
        // The last vertical line sits after the last column, at the table's right edge.
        for (int c = 0; c <= t.columns; ++c) {
            const double w = t.vLine[c];
            if (w <= 0)
                continue;
            const double x = (c < t.columns ? t.x[c] : t.left + t.width) - w / 2;
            const QColor colourOf = colour(l.vLineColor ? l.vLineColor(c, t.columns) : u"black"_s);
            target.rules.append(Rule{QLineF(x, top - above, x, top + height + below), w, colourOf});
        }
        for (int c = 0; c < t.columns; ++c) {
            const Prepared& p = t.cells[r][c];
            const double x = t.x[c] + paddingLeft(t, c);
            const double room = t.widths[c] - paddingLeft(t, c) - paddingRight(t, c);
            double y = top + paddingTop(t, r);
            const QList<Line>& lines = t.lines[r][c];
            // The count is bounded by the cell's own lines, since cells of one row may have
            // different numbers of lines.
            for (qsizetype i = first[c]; i < first[c] + count[c] && i < lines.size(); ++i) {
                drawLine(pageIndex, lines[i], p, x, room, y);
                y += p.face->lineHeight;
            }
        }
        // Every drawn row or piece is recorded with its table, page and vertical extent, marked as
        // a repeated header or a piece of a split row.
        m_out.rows.append(PlacedRow{t.index, r, pageIndex, top, top + height, repeated, piece});
    }

    // A whole row at y; moves below its bottom line.
    void wholeRow(const TableGeometry& t, int r, int pageIndex, double& y, bool repeated) {
        QList<qsizetype> first(t.columns, 0), count(t.columns);
        for (int c = 0; c < t.columns; ++c)
            count[c] = t.lines[r][c].size();
        drawRow(t, r, pageIndex, y, t.heights[r], first, count, t.hLine[r], t.hLine[r + 1], repeated, false);
        y += t.heights[r];
        hLine(t, r + 1, pageIndex, y);
    }

    // The top of a new page inside a table: the header rows again, or the line above row r.
    void continueOnNewPage(const TableGeometry& t, int r, Flow& flow) {
        // The header count is capped at the number of rows, so a header longer than the body
        // repeats only the rows that exist.
        newPage(flow);
        const int header = std::min(t.table->headerRows, t.rows);
        // The header repeats only when the row being continued lies below it; a page break inside
        // the header just redraws the line above row r.
        if (header > 0 && r >= header) {
            hLine(t, 0, flow.page, flow.y);
            for (int h = 0; h < header; ++h)
                wholeRow(t, h, flow.page, flow.y, true);
        } else {
            // Line r is the line above row r, so the row still shows its top border on the new
            // page.
            hLine(t, r, flow.page, flow.y);
        }
    }

    // A row taller than a page is the one row that is split: it starts on a page of its own
    // (below the repeated header), each of its cells takes as many of its lines as the page
    // holds, and the remaining lines go on in a piece of the same row, with its paddings, fill
    // and lines, at the top of the next page; every piece holds at least one line.
    void splitRow(const TableGeometry& t, int r, Flow& flow) {
        // Lines already drawn per cell; each piece starts every cell from there.
        QList<qsizetype> done(t.columns, 0);
        const double padding = paddingTop(t, r) + paddingBottom(t, r);
        while (true) {
            // The room for lines leaves space for the row's bottom line and both paddings.
            const double room = bottom() - flow.y - t.hLine[r + 1] - padding;
            QList<qsizetype> count(t.columns, 0);
            double content = 0;
            bool any = false;
            for (int c = 0; c < t.columns; ++c) {
                const QList<Line>& lines = t.lines[r][c];
                const double lh = t.cells[r][c].face->lineHeight;
                double used = 0;
                // `any` lets the first line of the whole piece go in even when no line fits, so
                // each pass makes progress and the loop ends.
                while (done[c] + count[c] < lines.size() && (used + lh <= room + kEpsilon || !any)) {
                    used += lh;
                    ++count[c];
                    any = true;
                }
                content = std::max(content, used);
            }
            // A piece is as tall as its fullest cell plus the row's paddings.
            const double height = content + padding;
            drawRow(t, r, flow.page, flow.y, height, done, count, t.hLine[r], t.hLine[r + 1], false, true);
            flow.y += height;
            hLine(t, r + 1, flow.page, flow.y);
            bool rest = false;
            for (int c = 0; c < t.columns; ++c) {
                done[c] += count[c];
                rest = rest || done[c] < t.lines[r][c].size();
            }
            if (!rest)
                return;
            // The next piece starts below the repeated header, or the line above the row, on a new
            // page.
            continueOnNewPage(t, r, flow);
        }
    }

    // The first rows that go on one page together: the header with the first row under it.
    static int together(const TableGeometry& t) {
        // Example: with 0 or 1 header rows the first 2 rows stay together, with 2 header rows the
        // first 3, and never more than the table has.
        return std::min(t.rows, std::max(t.table->headerRows, 1) + 1);
    }

    // The table's columns, lines and rows for a flow of that width, made once per table.
    const TableGeometry& prepared(const Table& table, double width) {
        // A single slot keyed on the table's address and the flow width; another table or another
        // width measures anew.
        if (m_prepared && m_prepared->table == &table && m_preparedWidth == width)
            return *m_prepared;
        // Emplacing replaces whatever the slot held, so earlier references into it no longer hold.
        TableGeometry& t = m_prepared.emplace();
        m_preparedWidth = width;
        t.table = &table;
        t.columns = int(table.widths.size());
        t.rows = int(table.body.size());
        const TableLayout& l = table.layout;
        const double room = width - side(table.margin, 0) - side(table.margin, 2);

        TableMeasure m = measureTable(table);
        // The room shared out leaves out the margins and all vertical lines.
        t.widths = distributeWidths(m.needs, room - m.vLines);
        for (int c = 0; c <= t.columns; ++c)
            t.vLine.append(l.vLineWidth ? l.vLineWidth(c, t.columns) : 0);
        for (int i = 0; i <= t.rows; ++i)
            t.hLine.append(l.hLineWidth ? std::max(0.0, l.hLineWidth(i, t.rows)) : 0);
        double x = 0;
        // Each column starts after its left line: lines of 1 and widths 100 and 50 give x 1 and
        // 102, and a table width of 153.
        for (int c = 0; c < t.columns; ++c) {
            x += t.vLine[c];
            t.x.append(x);
            x += t.widths[c];
        }
        t.width = x + t.vLine[t.columns];
        t.cells = std::move(m.cells);
        t.lines.reserve(t.rows);
        t.heights.reserve(t.rows);
        for (int r = 0; r < t.rows; ++r) {
            QList<QList<Line>> row;
            double content = 0;
            for (int c = 0; c < t.columns; ++c) {
                const Prepared& p = t.cells[r][c];
                QList<Line> lines = wrap(p, t.widths[c] - paddingLeft(t, c) - paddingRight(t, c));
                content = std::max(content, double(lines.size()) * p.face->lineHeight);
                row.append(std::move(lines));
            }
            t.lines.append(std::move(row));
            // A row is as tall as its cell with the most lines times that cell's line height, plus
            // the row's paddings.
            t.heights.append(paddingTop(t, r) + content + paddingBottom(t, r));
        }
        return t;
    }

    void placeContent(const Table& table, Flow& flow) {
        flow.y += flow.pending + side(table.margin, 1);
        flow.pending = 0;
        // A copy is taken before the slot is reset, since prepared() returns a reference into it.
        TableGeometry t = prepared(table, flow.width);
        // Clearing the cache makes a later table that reuses this address measure anew.
        m_prepared.reset();
        // Tables are numbered in the order they are placed, nested ones included.
        t.index = m_tables++;
        t.left = flow.x + side(table.margin, 0);
        for (double& x : t.x)
            x += t.left;

        // The top line, the header and the first row under it go to a new page together when they
        // do not fit here, unless already at the top.
        if (t.rows > 0 && !atTop(flow)) {
            double need = t.hLine[0];
            for (int r = 0; r < together(t); ++r)
                need += t.heights[r] + t.hLine[r + 1];
            if (flow.y + need > bottom() + kEpsilon)
                newPage(flow);
        }
        // Whether the next row would be the first thing on its page anyway, so that a new page
        // would gain nothing.
        bool fresh = atTop(flow);
        // The top line is drawn only after the page is chosen, so it never stays alone at a page's
        // foot.
        hLine(t, 0, flow.page, flow.y);
        for (int r = 0; r < t.rows; ++r) {
            const double need = t.heights[r] + t.hLine[r + 1];
            // A row that does not fit starts a new page, unless it is already the first thing on
            // its page, where moving would gain nothing.
            if (flow.y + need > bottom() + kEpsilon && !fresh) {
                continueOnNewPage(t, r, flow);
                fresh = true;
            }
            // A row that still does not fit after any move is taller than the room and is split.
            if (flow.y + need > bottom() + kEpsilon)
                splitRow(t, r, flow);
            else
                wholeRow(t, r, flow.page, flow.y, false);
            fresh = false;
        }
        // The table's bottom margin is owed to the next block, like a text's.
        flow.pending = side(table.margin, 3);
    }

    // Held by reference: the document must outlive the Engine.
    const Document& m_doc;
    QPaintDevice* m_device;
    Layout m_out;
    // Keyed by size, weight and underline; each Face lives as long as the Engine.
    QHash<QString, std::shared_ptr<Face>> m_faces;
    int m_tables = 0;
    // Filled by leadHeight for a heading kept with a table, used and cleared by the table's
    // placement.
    std::optional<TableGeometry> m_prepared; // measured ahead for a heading kept with it
    double m_preparedWidth = 0;
};

} // namespace

// Every text of the document uses this family; the family name triggers the one-time font loading.
QFont documentFont(double size, bool bold, bool underline) {
    QFont font(robotoFamily());
    font.setStyleName(bold ? u"Medium"_s : u"Regular"_s);
    font.setWeight(bold ? QFont::Medium : QFont::Normal);
    font.setStyle(QFont::StyleNormal);
    font.setPointSizeF(size);
    font.setUnderline(underline);
    // Hinting is turned off, so measured widths are not adjusted by it.
    font.setHintingPreference(QFont::PreferNoHinting);
    // No ligatures: "fi" stays two letters in the text that readers extract and search.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

// A new Engine per call, so font faces and cached widths do not carry over between documents.
Layout layoutDocument(const Document& document, QPaintDevice* metrics, const PageGeometry& geometry) {
    return Engine(document, metrics, geometry).run();
}

// Fixed columns are taken first at their width plus paddings; the rest share what is left, by
// whether everything fits at its natural width.
QList<double> distributeWidths(const QList<ColumnNeed>& columns, double room) {
    const qsizetype n = columns.size();
    QList<double> out(n, 0);
    double left = room;
    double autoDesire = 0, starLeast = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const ColumnNeed& c = columns[i];
        // Auto columns want their widest paragraph; star columns need at least their widest word
        // or no-wrap floor.
        switch (c.width.kind) {
        case Width::Kind::Fixed:
            out[i] = c.width.points + c.extra;
            left -= out[i];
            break;
        case Width::Kind::Auto:
            autoDesire += c.most + c.extra;
            break;
        case Width::Kind::Star:
            starLeast += std::max(c.least, c.floor) + c.extra;
            break;
        }
    }
    // Example: room 300, a fixed 50 and an auto of 80 leave 170; stars needing 100 and 20 get
    // max(100, 85) = 100, then max(20, 70) = 70.
    if (autoDesire + starLeast <= left + kEpsilon) {
        // Every auto column as wide as its content; the star columns share the rest equally,
        // none below its longest word.
        QList<qsizetype> stars;
        for (qsizetype i = 0; i < n; ++i) {
            if (columns[i].width.kind == Width::Kind::Auto) {
                out[i] = columns[i].most + columns[i].extra;
                left -= out[i];
            } else if (columns[i].width.kind == Width::Kind::Star) {
                stars.append(i);
            }
        }
        auto least = [&](qsizetype i) {
            return std::max(columns[i].least, columns[i].floor) + columns[i].extra;
        };
        // The stars with the largest minimum go first, so a column whose minimum beats the equal
        // share takes it and the others split what remains.
        std::sort(stars.begin(), stars.end(), [&](qsizetype a, qsizetype b) { return least(a) > least(b); });
        qsizetype remaining = stars.size();
        for (qsizetype i : stars) {
            // Once nothing is left the share is 0, so each remaining star gets just its minimum.
            const double share = std::max(0.0, left) / double(remaining);
            out[i] = std::max(least(i), share);
            left -= out[i];
            --remaining;
        }
        return out;
    }
    // Not enough room: each column gets what it wants up to a common level, the wider ones
    // capped at that level, none below its floor.
    QList<qsizetype> flexible;
    // Fixed columns keep their widths here too, and only the others are squeezed.
    for (qsizetype i = 0; i < n; ++i)
        if (columns[i].width.kind != Width::Kind::Fixed)
            flexible.append(i);
    auto desire = [&](qsizetype i) {
        const ColumnNeed& c = columns[i];
        return (c.width.kind == Width::Kind::Auto ? c.most : std::max(c.least, c.floor)) + c.extra;
    };
    // The floor includes paddings and is kept whatever the level.
    auto floorOf = [&](qsizetype i) { return columns[i].floor + columns[i].extra; };
    auto total = [&](double level) {
        double sum = 0;
        for (qsizetype i : flexible)
            sum += std::max(floorOf(i), std::min(desire(i), level));
        return sum;
    };
    // The level is searched between 0 and the widest desire, where every column would get all it
    // wants.
    double low = 0, high = 0;
    for (qsizetype i : flexible)
        high = std::max(high, desire(i));
    // Sixty halvings take the level to within floating-point precision; low always keeps the total
    // within the room unless the floors alone exceed it.
    for (int step = 0; step < 60; ++step) {
        const double mid = (low + high) / 2;
        if (total(mid) > left)
            high = mid;
        else
            low = mid;
    }
    // Example: 100 left for autos wanting 80 and 60 gives a level of 50, so each gets 50; when
    // floors alone exceed the room, the level stays 0 and each column gets its floor.
    for (qsizetype i : flexible)
        out[i] = std::max(floorOf(i), std::min(desire(i), low));
    return out;
}

} // namespace pdf
