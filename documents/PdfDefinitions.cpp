/*
 * Builds the printable definitions of the order form and the kit list as plain pdf::Document
 * values. Small helpers in the anonymous namespace each return one text block, cell, style or
 * table, and the two document functions append them to doc.blocks in page order. Tables use the
 * shared pdfTableLayout, except the client box and the total, which set their own line, padding
 * and fill callbacks. Named styles are referred to by string, so every name used here must be a
 * key in documentStyles. Nothing is kept between calls.
 */
#include "documents/PdfDefinitions.h"

#include "base/FormatAmount.h"

#include <cmath>

using namespace Qt::StringLiterals;
using pdf::Align;
using pdf::Cell;
using pdf::Width;

namespace {

// Ordinary text: the fourth field is false, whereas heading passes true so its block is kept with
// what follows.
pdf::Text text(const QString& content, const QString& style = {}, pdf::TextStyle own = {}) {
    return pdf::Text{content, style, std::move(own), false};
}

// A heading: never alone at the bottom of a page, away from what it heads.
pdf::Text heading(const QString& content, const QString& style = {}, pdf::TextStyle own = {}) {
    return pdf::Text{content, style, std::move(own), true};
}

// The cell takes the shared "tableHeader" style by name and its alignment from its own style;
// Right is passed only for the number columns, so their headers line up with the figures below.
Cell headerCell(const QString& content, Align alignment = Align::Left) {
    Cell cell{content, u"tableHeader"_s, {}, false};
    cell.own.alignment = alignment;
    return cell;
}

// Only this helper sets a cell's fourth field to true; the value is formatted by formatAmount, so
// 0 decimals gives whole quantities and 2 gives prices.
Cell numberCell(double value, int decimals) {
    Cell cell{formatAmount(value, decimals), {}, {}, true};
    cell.own.alignment = Align::Right;
    return cell;
}

Cell plainCell(const QString& content) {
    return Cell{content, {}, {}, false};
}

// A style with only its margin set, for blocks that need spacing but no other change.
pdf::TextStyle withMargin(pdf::Margin margin) {
    pdf::TextStyle style;
    style.margin = margin;
    return style;
}

// Sets the font size and, if given, the colour; every other field keeps its default, so callers
// add bold or underline afterwards.
pdf::TextStyle sized(double size, std::optional<QString> color = {}) {
    pdf::TextStyle style;
    style.fontSize = size;
    style.color = std::move(color);
    return style;
}

// A column set with an empty "*" column on the left, so that its one block sits against the
// right margin.
pdf::Columns rightAligned(Width width, pdf::Block block, pdf::Margin margin) {
    pdf::Columns columns;
    columns.columns.push_back(pdf::Column{Width::star(), {}});
    pdf::Column right{width, {}};
    right.blocks.push_back(std::move(block));
    columns.columns.push_back(std::move(right));
    // The margin belongs to the whole column set, not to the block inside it.
    columns.margin = margin;
    return columns;
}

pdf::Table clientTable(const QString& client) {
    pdf::Table table;
    table.widths = {Width::fixed(38), Width::star()};
    table.body = {{Cell{u"Client:"_s, u"tableHeader"_s, {}, false}, plainCell(client)}};
    table.layout.hLineWidth = [](int, int) { return 1.0; };
    table.layout.hLineColor = [](int, int) { return u"black"_s; };
    table.layout.vLineWidth = [](int line, int columns) { return line == 0 || line == columns ? 1.0 : 0.0; };
    table.layout.vLineColor = [](int, int) { return u"black"_s; };
    table.layout.paddingLeft = [](int) { return 8.0; };
    table.layout.paddingRight = [](int) { return 8.0; };
    table.layout.paddingTop = [](int) { return 6.0; };
    table.layout.paddingBottom = [](int) { return 6.0; };
    return table;
}

// One header row plus one row per bucket, in the buckets' order. The row total is the kit price
// times the bucket quantity, computed here.
pdf::Table kitTable(const KitCombination& combination) {
    pdf::Table table;
    table.widths = {Width::autoWidth(), Width::star(), Width::autoWidth(), Width::autoWidth(),
                    Width::autoWidth()};
    table.layout = pdfTableLayout();
    table.body.reserve(combination.buckets.size() + 1);
    table.body.append({headerCell(u"Code"_s), headerCell(u"Désignation"_s),
                       headerCell(u"P.U"_s, Align::Right), headerCell(u"Qté"_s, Align::Right),
                       headerCell(u"Total"_s, Align::Right)});
    for (const auto& entry : combination.buckets) {
        // A default Kit is used when the bucket holds no kit pointer, so the row is still printed
        // and nothing null is dereferenced.
        const Kit empty;
        const Kit& kit = entry.value.kit ? *entry.value.kit : empty;
        table.body.append({plainCell(kit.id), plainCell(kit.name), numberCell(kit.price, 2),
                           numberCell(entry.value.qty, 0), numberCell(kit.price * entry.value.qty, 2)});
    }
    return table;
}

pdf::Table totalTable(double total) {
    pdf::Table table;
    table.widths = {Width::autoWidth(), Width::autoWidth()};
    Cell label{u"Total "_s, {}, {}, false};
    label.own.bold = true;
    label.own.alignment = Align::Right;
    Cell amount{formatAmount(total, 2), {}, {}, false};
    amount.own.bold = true;
    amount.own.alignment = Align::Right;
    table.body = {{label, amount}};
    table.layout.hLineWidth = [](int line, int rows) { return line == rows ? 1.0 : 0.0; };
    table.layout.hLineColor = [](int, int) { return u"black"_s; };
    table.layout.paddingLeft = [](int column) { return column == 0 ? 4.0 : 16.0; };
    table.layout.paddingRight = [](int) { return 4.0; };
    table.layout.paddingTop = [](int) { return 2.0; };
    table.layout.paddingBottom = [](int) { return 2.0; };
    table.layout.fillColor = [](int, int column) { return column == 0 ? u"#ebebeb"_s : QString(); };
    return table;
}

// Callers pass only the non-null kits grouped in kitListPdfDefinition, because each kit is
// dereferenced here. A NaN price prints as 0.00, and an empty code or name prints as "-".
pdf::Table familyTable(const QList<KitPtr>& kits) {
    pdf::Table table;
    table.widths = {Width::autoWidth(), Width::star(), Width::autoWidth()};
    table.layout = pdfTableLayout();
    table.body.reserve(kits.size() + 1);
    table.body.append(
        {headerCell(u"Code"_s), headerCell(u"Désignation"_s), headerCell(u"P.U"_s, Align::Right)});
    const QString none = u"-"_s;
    for (const KitPtr& kit : kits) {
        const double price = std::isnan(kit->price) ? 0 : kit->price;
        table.body.append({plainCell(kit->id.isEmpty() ? none : kit->id),
                           plainCell(kit->name.isEmpty() ? none : kit->name), numberCell(price, 2)});
    }
    return table;
}

} // namespace

// Only these three style names exist; "header" and "subheader" are bold at 16 and 12 pt, and
// "tableHeader" is bold black at 10 pt.
pdf::StyleDictionary documentStyles() {
    pdf::TextStyle header;
    header.fontSize = 16;
    header.bold = true;
    header.margin = pdf::margin(0, 0, 0, 10);
    pdf::TextStyle subheader;
    subheader.fontSize = 12;
    subheader.bold = true;
    subheader.margin = pdf::margin(0, 0, 0, 5);
    pdf::TextStyle tableHeader;
    tableHeader.fontSize = 10;
    tableHeader.bold = true;
    tableHeader.color = u"black"_s;
    return {{u"header"_s, header}, {u"subheader"_s, subheader}, {u"tableHeader"_s, tableHeader}};
}

pdf::TableLayout pdfTableLayout() {
    pdf::TableLayout layout;
    layout.hLineWidth = [](int line, int rows) { return line == 0 || line == 1 || line == rows ? 1.5 : 1.0; };
    layout.hLineColor = [](int line, int rows) {
        return line == 0 || line == rows ? u"black"_s : u"#808080"_s;
    };
    layout.vLineWidth = [](int, int) { return 0.0; };
    layout.paddingLeft = [](int) { return 8.0; };
    layout.paddingRight = [](int) { return 8.0; };
    layout.paddingTop = [](int) { return 4.0; };
    layout.paddingBottom = [](int) { return 4.0; };
    // Only row 0, the header, is tinted; the empty string is returned for every other row.
    layout.fillColor = [](int row, int) { return row == 0 ? u"#edeaef"_s : QString(); };
    return layout;
}

// The selection is looked up with the same key as the article line. A line the selection lacks
// shows 0 under "Cmdée", and its own quantity still shows under "Qté".
pdf::Table itemsTableBlock(const CodeMap<KitLine>& lines, const Selection& selection) {
    pdf::Table table;
    table.widths = {Width::autoWidth(), Width::star(), Width::autoWidth(), Width::autoWidth()};
    table.headerRows = 1;
    table.layout = pdfTableLayout();
    table.body.reserve(lines.size() + 1);
    table.body.append({headerCell(u"Code"_s), headerCell(u"Désignation"_s),
                       headerCell(u"Qté"_s, Align::Right), headerCell(u"Cmdée"_s, Align::Right)});
    for (const auto& line : lines) {
        const KitLine* wanted = selection.find(line.key);
        table.body.append({plainCell(line.value.item.id), plainCell(line.value.item.name),
                           numberCell(line.value.qty, 0), numberCell(wanted ? wanted->qty : 0, 0)});
    }
    return table;
}

pdf::Document orderPdfDefinition(const QString& title, const QString& client,
                                 const KitCombination& combination, const Selection& selection,
                                 const QDateTime& now) {
    pdf::Document doc;
    doc.styles = documentStyles();
    auto& blocks = doc.blocks;
    // The date has a two-digit year, unlike the kit list's four-digit year, and is converted to
    // UTC first.
    blocks.emplace_back(text(now.toUTC().toString(u"dd/MM/yy HH:mm"_s)));
    // The 250 pt client box sits against the right margin, 20 pt above the title.
    blocks.emplace_back(rightAligned(Width::fixed(250), clientTable(client), pdf::marginBottom(20)));
    pdf::TextStyle centred;
    centred.alignment = Align::Center;
    blocks.emplace_back(text(title, u"header"_s, centred));
    blocks.emplace_back(kitTable(combination));
    blocks.emplace_back(
        rightAligned(Width::autoWidth(), totalTable(combination.cost()), pdf::margin(0, 8, 0, 12)));
    // Everything after this break starts on a new page: first the article details, then the
    // composition of each kit.
    blocks.emplace_back(pdf::PageBreak{});
    blocks.emplace_back(heading(u"Détails du bon de commande"_s, u"header"_s));
    blocks.emplace_back(itemsTableBlock(combination.items, selection));
    // The 24 pt top margin separates this heading from the article table above it.
    blocks.emplace_back(heading(u"Composition des Kits"_s, u"header"_s, withMargin(pdf::marginTop(24))));
    for (const auto& entry : combination.buckets) {
        // As in kitTable, a bucket without a kit prints under a heading of " - " followed by a
        // table holding only its header row.
        const Kit empty;
        const Kit& kit = entry.value.kit ? *entry.value.kit : empty;
        blocks.emplace_back(heading(kit.id + u" - "_s + kit.name, u"subheader"_s));
        pdf::Table lines = itemsTableBlock(kit.items, selection);
        // Each kit's table gets 12 pt below it, which keeps it apart from the next kit's
        // subheading.
        lines.margin = pdf::marginBottom(12);
        blocks.emplace_back(std::move(lines));
    }
    return doc;
}

pdf::Document kitListPdfDefinition(const KitList& kits, const QDateTime& now) {
    // Null kit pointers are skipped. The non-null kits are grouped under familyName, and within a
    // family they keep the list's order.
    CodeMap<QList<KitPtr>> families;
    for (const KitPtr& kit : kits)
        if (kit)
            families[familyName(*kit)].append(kit);

    pdf::Document doc;
    doc.styles = documentStyles();
    auto& blocks = doc.blocks;
    blocks.emplace_back(
        text(now.toUTC().toString(u"dd/MM/yyyy HH:mm"_s), {}, withMargin(pdf::marginBottom(10))));
    pdf::TextStyle title = sized(18);
    title.bold = true;
    title.underline = true;
    blocks.emplace_back(text(u"Liste des KITS"_s, {}, title));
    pdf::TextStyle count = sized(10, u"#444"_s);
    count.margin = pdf::marginBottom(10);
    // The count shows the size of the list as given.
    blocks.emplace_back(text(u"Nombre de Kits: %1 kit(s)"_s.arg(kits.size()), {}, count));
    for (const auto& family : families) {
        blocks.emplace_back(heading(u"Famille: "_s + family.key, {}, sized(14)));
        // The family count is a heading too, so it stays with its table; it reuses the gray 10 pt
        // count style.
        blocks.emplace_back(heading(u"%1 kit(s)"_s.arg(family.value.size()), {}, count));
        pdf::Table table = familyTable(family.value);
        table.margin = pdf::marginBottom(16);
        blocks.emplace_back(std::move(table));
    }
    return doc;
}
