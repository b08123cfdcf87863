/*
 * Tests the PDF layout and writing of the order form and the kit list. distributeWidths is checked
 * on its own. Whole documents come from orderPdfDefinition or kitListPdfDefinition and go through
 * pdf::writePdf. Each document is checked twice: through the returned layout, meaning the placed
 * rows, text runs, fills and rules of each page, and by reading the bytes back with readback::Pdf
 * or the poppler tools. OrderFixture supplies a fixed combination, selection and UTC time so that
 * page texts compare exactly. Margins are checked at 40 pt, with 802 as the lowest point and
 * 555.28 as the right edge.
 */
#include "documents/PdfDefinitions.h"
#include "documents/gui/PdfWriter.h"

#include "PdfReadBack.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPdfWriter>
#include <QTest>

#include <cmath>
#include <ctime>

using namespace Qt::StringLiterals;

namespace {

// Each line becomes a KitLine on a fresh Item named "Article <code>". The kit's family and lines
// are optional.
KitPtr makeKit(const QString& id, const QString& name, double price, const QString& family = {},
               QList<std::pair<QString, double>> lines = {}) {
    auto k = std::make_shared<Kit>();
    k->id = id;
    k->name = name;
    k->price = price;
    k->family = family;
    for (const auto& [code, qty] : lines)
        k->items.insert(code, KitLine{Item{code, u"Article "_s + code, 1}, qty});
    return k;
}

// K1 (11.899999999999999) three times and K2 (29.75) twice; the selection wants 5 of A1.
struct OrderFixture {
    // K1 has 4 × A1 and 4 × B2. K2 has 10 × A1 and no family.
    KitCombination combination;
    Selection selection;
    OrderFixture() {
        combination.add(makeKit(u"K1"_s, u"Kit fixation"_s, 11.899999999999999, u"Fixations"_s,
                                {{u"A1"_s, 4}, {u"B2"_s, 4}}),
                        3);
        combination.add(makeKit(u"K2"_s, u"Kit vis"_s, 29.75, {}, {{u"A1"_s, 10}}), 2);
        // Only A1 is wanted (5), so B2 shows 0 in the "Cmdée" column.
        selection.insert(u"A1"_s, KitLine{Item{u"A1"_s, u"Article A1"_s, 1}, 5});
    }
    pdf::Document document(const QString& title = u"Devis"_s, const QString& client = u"Dupont"_s) const {
        return orderPdfDefinition(title, client, combination, selection, kNow);
    }
    // A fixed UTC instant. The order form shows it as 05/03/24 09:07, the kit list as 05/03/2024
    // 09:07.
    static inline const QDateTime kNow{QDate(2024, 3, 5), QTime(9, 7), Qt::UTC};
};

// The order form's tables in reading order.
enum OrderTable { ClientTable, KitTable, TotalTable, DetailsTable, FirstComposition };

pdf::WrittenPdf written(const pdf::Document& document) {
    // A failed write aborts the run through qFatal, so callers can use the result without checking
    // it.
    auto out = pdf::writePdf(document);
    if (!out)
        qFatal("%s", qPrintable(out.error()));
    return *out;
}

// Keeps only the placed rows of one table index, in layout order, across all pages.
QList<pdf::PlacedRow> rowsOf(const pdf::Layout& layout, int table) {
    QList<pdf::PlacedRow> out;
    for (const pdf::PlacedRow& row : layout.rows)
        if (row.table == table)
            out.append(row);
    return out;
}

// The text runs of a page whose text is `text`.
QList<pdf::TextRun> runs(const pdf::Layout& layout, int page, const QString& text) {
    // Matches whole runs only, so a run that merely contains the text is not counted.
    QList<pdf::TextRun> out;
    for (const pdf::TextRun& run : layout.pages[page].texts)
        if (run.text == text)
            out.append(run);
    return out;
}

double ascent(double size, bool bold) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // A 72 dpi writer makes the font metrics come out in points, the same unit as the layout.
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    return QFontMetricsF(pdf::documentFont(size, bold), &writer).ascent();
}

// Every row inside the page's margins, none split.
void checkRowsWithinPages(const pdf::Layout& layout) {
    for (const pdf::PlacedRow& row : layout.rows) {
        // The 1e-6 tolerance absorbs floating-point error at the margin edges.
        QVERIFY2(row.top >= 40 - 1e-6 && row.bottom <= 802 + 1e-6,
                 qPrintable(u"table %1 row %2 on page %3 at %4..%5"_s.arg(row.table)
                                .arg(row.row)
                                .arg(row.page)
                                .arg(row.top)
                                .arg(row.bottom)));
        // No row may be split into pieces. Only a row taller than a page is split.
        QVERIFY(!row.piece);
    }
    for (const pdf::Page& page : layout.pages)
        for (const pdf::Rule& rule : page.rules)
            QVERIFY(rule.line.y1() >= 40 - 1e-6 && rule.line.y2() <= 802 + 1e-6);
}

} // namespace

class TestPdfDocuments : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void columnWidths_data();
    void columnWidths();
    void orderBlocksInOrder();
    void amounts_data();
    void amounts();
    void detailsStartOnANewPage();
    void longKitTableRepeatsNoHeader();
    void longDetailsRepeatTheirHeader();
    void kitWithoutLinesIsFramed();
    void headingsStayWithWhatTheyHead();
    void emptyTitleKeepsItsSpace_data();
    void emptyTitleKeepsItsSpace();
    void clientLineBreaks();
    void longNameWrapsInsideItsCell();
    void rowTallerThanAPageIsSplit();
    void kitList_data();
    void kitList();
    void datesInUtc();
    void fontsEmbedded();
    void pagesAreExactA4_data();
    void pagesAreExactA4();
};

void TestPdfDocuments::columnWidths_data() {
    using pdf::ColumnNeed;
    using pdf::Width;
    QTest::addColumn<QList<ColumnNeed>>("columns");
    QTest::addColumn<double>("room");
    QTest::addColumn<QList<double>>("widths");
    const Width a = Width::autoWidth(), star = Width::star();
    // {width, floor (no-wrap text), least (longest word), most (widest line), extra (padding)}
    QTest::newRow("auto as wide as its content, star the rest")
        << QList<ColumnNeed>{{a, 0, 20, 30, 16}, {star, 0, 50, 300, 16}, {a, 40, 40, 40, 16}} << 515.0
        << QList<double>{46, 413, 56};
    // The fixed column is 38 + 16 = 54, and the star column takes the remaining 248 - 54 = 194.
    QTest::newRow("fixed width plus padding")
        << QList<ColumnNeed>{{Width::fixed(38), 0, 30, 30, 16}, {star, 0, 10, 90, 16}} << 248.0
        << QList<double>{54, 194};
    // A star column's 2000 pt word does not widen it. The column still gets the 413 that is left.
    QTest::newRow("a word wider than the page in the star column")
        << QList<ColumnNeed>{{a, 0, 20, 30, 16}, {star, 0, 2000, 2000, 16}, {a, 40, 40, 40, 16}} << 515.0
        << QList<double>{46, 413, 56};
    // The three widest lines total 820 and overflow the 500 pt room. The 20 pt column keeps its
    // width and the other two split the remaining 480 equally.
    QTest::newRow("autos too wide share the room")
        << QList<ColumnNeed>{{a, 0, 50, 400, 0}, {a, 0, 50, 400, 0}, {a, 0, 20, 20, 0}} << 500.0
        << QList<double>{240, 240, 20};
    // No-wrap floors are kept even though their sum of 600 exceeds the 500 pt room.
    QTest::newRow("no-wrap texts wider than the room")
        << QList<ColumnNeed>{{a, 300, 300, 300, 0}, {a, 300, 300, 300, 0}} << 500.0
        << QList<double>{300, 300};
    // Star columns share equally regardless of their widest lines.
    QTest::newRow("stars share equally")
        << QList<ColumnNeed>{{star, 0, 10, 10, 0}, {star, 0, 10, 90, 0}} << 100.0 << QList<double>{50, 50};
    // A star column's longest word (70) is a floor. The other star column gets the remaining 30.
    QTest::newRow("a star keeps its longest word")
        << QList<ColumnNeed>{{star, 0, 70, 70, 0}, {star, 0, 10, 90, 0}} << 100.0 << QList<double>{70, 30};
}

void TestPdfDocuments::columnWidths() {
    QFETCH(QList<pdf::ColumnNeed>, columns);
    QFETCH(double, room);
    QFETCH(QList<double>, widths);
    const QList<double> got = pdf::distributeWidths(columns, room);
    QCOMPARE(got.size(), widths.size());
    // Compared with a 1e-6 tolerance because the widths are computed in doubles.
    for (qsizetype i = 0; i < got.size(); ++i)
        QVERIFY2(std::abs(got[i] - widths[i]) < 1e-6, qPrintable(u"column %1: %2"_s.arg(i).arg(got[i])));
}

void TestPdfDocuments::orderBlocksInOrder() {
    OrderFixture f;
    const pdf::WrittenPdf out = written(f.document(u"Devis chantier"_s, u"Dupont SA\n12 rue des Lilas"_s));
    readback::keepForLooking(out.bytes, u"order-form"_s);
    readback::Pdf pdf(out.bytes);
    QVERIFY(pdf.ok());
    QCOMPARE(pdf.pageCount(), 2);
    // The "Cmdée" column on page 2 is fixed by the order's totals. A1 is 4 × 3 + 10 × 2 = 32 and
    // B2 is 4 × 3 = 12.
    QCOMPARE(
        pdf.pageText(0),
        u"05/03/24 09:07 Client: Dupont SA 12 rue des Lilas Devis chantier Code Désignation P.U Qté Total "
        "K1 Kit fixation 11.90 3 35.70 K2 Kit vis 29.75 2 59.50 Total 95.20"_s);
    // The compositions show one kit's quantities; "Cmdée" is 0 for what the selection lacks.
    QCOMPARE(pdf.pageText(1),
             u"Détails du bon de commande Code Désignation Qté Cmdée A1 Article A1 32 5 B2 Article B2 12 0 "
             "Composition des Kits K1 - Kit fixation Code Désignation Qté Cmdée A1 Article A1 4 5 B2 Article "
             "B2 4 0 "
             "K2 - Kit vis Code Désignation Qté Cmdée A1 Article A1 10 5"_s);

    // The client box against the right margin (inside its 1 pt line and 8 pt padding), the
    // title centred.
    const double client = pdf.find(0, u"Client:"_s)->box.left();
    // The client box is 250 pt wide at the right edge (555.28). Its text starts 1 pt of line plus
    // 8 pt of padding inside the box.
    QVERIFY2(std::abs(client - (555.28 - 250 + 1 + 8)) < 0.05, qPrintable(QString::number(client)));
    const QRectF devis = pdf.find(0, u"Devis"_s)->box;
    const QRectF chantier = pdf.find(0, u"chantier"_s)->box;
    // The title's two words are centred on 297.5 within half a point.
    QVERIFY(std::abs((devis.left() + chantier.right()) / 2 - 297.5) < 0.5);
}

void TestPdfDocuments::amounts_data() {
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("qty");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("total");
    // Thousands are grouped with a space in both the price and the quantity. With an empty name,
    // the row runs straight from code to price.
    QTest::newRow("grouped price") << 1200.5 << 1.0 << u"K 1 200.50 1 1 200.50"_s << u"1 200.50"_s;
    QTest::newRow("grouped quantity") << 0.5 << 1000.0 << u"K 0.50 1 000 500.00"_s << u"500.00"_s;
    // 0.125 is rounded half up to 0.13.
    QTest::newRow("half a cent up") << 0.125 << 1.0 << u"K 0.13 1 0.13"_s << u"0.13"_s;
    QTest::newRow("no kits' worth") << 0.0 << 0.0 << u"K 0.00 0 0.00"_s << u"0.00"_s;
}

void TestPdfDocuments::amounts() {
    QFETCH(double, price);
    QFETCH(double, qty);
    QFETCH(QString, row);
    QFETCH(QString, total);
    KitCombination combination;
    combination.add(makeKit(u"K"_s, {}, price), qty);
    readback::Pdf pdf(written(orderPdfDefinition({}, {}, combination, {}, OrderFixture::kNow)).bytes);
    const QString text = pdf.pageText(0);
    // The kit table with its row and the total box must end page 1's text.
    QVERIFY2(text.endsWith(u"Code Désignation P.U Qté Total "_s + row + u" Total "_s + total),
             qPrintable(text));
}

void TestPdfDocuments::detailsStartOnANewPage() {
    OrderFixture f;
    const pdf::WrittenPdf out = written(f.document());
    const QList<pdf::TextRun> heading = runs(out.layout, 1, u"Détails du bon de commande"_s);
    QCOMPARE(heading.size(), 1);
    // The 12 pt owed below the total box are taken at the top of the new page.
    QCOMPARE(heading[0].baseline.y(), 40 + 12 + ascent(16, true));
    QCOMPARE(heading[0].baseline.x(), 40);
    QCOMPARE(rowsOf(out.layout, TotalTable).first().page, 0);
    QCOMPARE(rowsOf(out.layout, DetailsTable).first().page, 1);
}

void TestPdfDocuments::longKitTableRepeatsNoHeader() {
    KitCombination combination;
    for (int i = 1; i <= 60; ++i)
        combination.add(makeKit(u"K%1"_s.arg(i), u"Kit numéro %1"_s.arg(i), i, {}, {{u"A"_s, 1}}), 1);
    const pdf::WrittenPdf out =
        written(orderPdfDefinition(u"T"_s, u"C"_s, combination, {}, OrderFixture::kNow));
    checkRowsWithinPages(out.layout);
    const QList<pdf::PlacedRow> rows = rowsOf(out.layout, KitTable);
    // 61 rows: the header plus the 60 kits. None of them is a repeated header.
    QCOMPARE(rows.size(), 61);
    QCOMPARE(rows.last().page, 1);
    for (const pdf::PlacedRow& row : rows)
        QVERIFY(!row.repeatedHeader);

    readback::Pdf pdf(out.bytes);
    // The header is printed once, so the second page starts directly with a kit code.
    QCOMPARE(pdf.pagesWith(u"P.U"_s), QList<int>{0}); // the header once, on the first page
    QVERIFY(pdf.pageText(1).startsWith(u"K"_s));
    // The total under the table on its last page, the details on the page after.
    QCOMPARE(rowsOf(out.layout, TotalTable).first().page, 1);
    QCOMPARE(rowsOf(out.layout, DetailsTable).first().page, 2);
    QVERIFY(pdf.pageText(2).startsWith(u"Détails du bon de commande"_s));
}

void TestPdfDocuments::longDetailsRepeatTheirHeader() {
    auto big = std::make_shared<Kit>();
    big->id = u"BIG"_s;
    big->name = u"Grand kit"_s;
    big->price = 10;
    // Ninety articles make both the details table and BIG's composition table run over a page
    // break.
    for (int i = 1; i <= 90; ++i)
        big->items.insert(u"A%1"_s.arg(i), KitLine{Item{u"A%1"_s.arg(i), u"Article %1"_s.arg(i), 1}, 2});
    KitCombination combination;
    combination.add(big, 1);
    const pdf::WrittenPdf out =
        written(orderPdfDefinition(u"T"_s, u"C"_s, combination, {}, OrderFixture::kNow));
    readback::keepForLooking(out.bytes, u"order-form-long"_s);
    checkRowsWithinPages(out.layout);

    for (int table : {int(DetailsTable), int(FirstComposition)}) {
        const QList<pdf::PlacedRow> rows = rowsOf(out.layout, table);
        QSet<int> pages;
        for (const pdf::PlacedRow& row : rows)
            pages.insert(row.page);
        QVERIFY2(pages.size() >= 2, "the table runs over a page break");
        // On each further page, the header row first, then the rows going on in order.
        int expected = 1;
        int page = rows.first().page;
        for (qsizetype i = 1; i < rows.size(); ++i) {
            if (rows[i].page != page) {
                page = rows[i].page;
                QCOMPARE(rows[i].row, 0);
                QVERIFY(rows[i].repeatedHeader);
                // 41.5 is the 40 pt margin plus the 1.5 pt line above the header.
                QCOMPARE(rows[i].top, 40 + 1.5);
                continue;
            }
            QCOMPARE(rows[i].row, expected++);
        }
        // Ending at 91 shows that all 90 body rows were placed, each exactly once.
        QCOMPARE(expected, 91);
    }

    // Read back: the repeated header with its fill and its lines at the top of the next page.
    readback::Pdf pdf(out.bytes);
    const int second = rowsOf(out.layout, DetailsTable).last().page;
    QVERIFY(pdf.pageText(second).startsWith(u"Code Désignation Qté Cmdée"_s));
    const pdf::Page& page = out.layout.pages[second];
    QVERIFY(std::any_of(page.fills.cbegin(), page.fills.cend(), [](const pdf::Fill& f) {
        // The repeated header's fill begins just under its 1.5 pt line. The line is centred at
        // 40.75, so it covers 40 to 41.5.
        return f.color == QColor(0xed, 0xea, 0xef) && f.rect.top() == 41.5;
    }));
    QVERIFY(std::any_of(page.rules.cbegin(), page.rules.cend(), [](const pdf::Rule& r) {
        return r.width == 1.5 && r.color == QColor(Qt::black) && r.line.y1() == 40.75;
    }));
}

void TestPdfDocuments::kitWithoutLinesIsFramed() {
    KitCombination combination;
    combination.add(makeKit(u"E"_s, u"Kit vide"_s, 3), 1);
    const pdf::WrittenPdf out =
        written(orderPdfDefinition(u"T"_s, u"C"_s, combination, {}, OrderFixture::kNow));
    const QList<pdf::PlacedRow> rows = rowsOf(out.layout, FirstComposition);
    // A kit without lines still gets one composition row, framed above and below.
    QCOMPARE(rows.size(), 1);
    QList<pdf::Rule> around;
    // Collects the rules within 2 pt of that row, which should be exactly the two frame lines.
    for (const pdf::Rule& rule : out.layout.pages[rows[0].page].rules)
        if (rule.line.y1() > rows[0].top - 2 && rule.line.y1() < rows[0].bottom + 2)
            around.append(rule);
    QCOMPARE(around.size(), 2);
    for (const pdf::Rule& rule : around) {
        QCOMPARE(rule.width, 1.5);
        QCOMPARE(rule.color, QColor(Qt::black));
        QCOMPARE(rule.line.x1(), 40);
        QCOMPARE(rule.line.x2(), 555.28);
    }
    // Each 1.5 pt rule is centred 0.75 pt outside the row, one above its top and one below its
    // bottom.
    QCOMPARE(around[0].line.y1(), rows[0].top - 0.75);
    QCOMPARE(around[1].line.y1(), rows[0].bottom + 0.75);
}

// A heading never ends a page: the kit headings and family headings go to the next page with the
// start of their table when it does not fit below them.
void TestPdfDocuments::headingsStayWithWhatTheyHead() {
    KitCombination combination;
    KitList kits;
    for (int i = 1; i <= 40; ++i) {
        QList<std::pair<QString, double>> lines;
        // 1 + i % 4 gives each kit 1 to 4 lines, so the tables differ in height and headings fall
        // at different places on the page.
        for (int j = 0; j < 1 + i % 4; ++j)
            lines.append({u"A%1"_s.arg(j), 1});
        combination.add(makeKit(u"K%1"_s.arg(i), u"Kit %1"_s.arg(i), 1, {}, lines), 1);
        kits.append(makeKit(u"K%1"_s.arg(i), u"Kit %1"_s.arg(i), 1, u"F%1"_s.arg(i), lines));
    }
    struct Case {
        pdf::Document document;
        QString heading; // a pattern of the headings
        int firstTable;  // the table under the first heading
    };
    // Kit headings head the compositions (from FirstComposition on). Family headings head the kit
    // list's tables (from 0 on), and each of the 40 kits has its own family.
    const Case cases[] = {{orderPdfDefinition(u"T"_s, u"C"_s, combination, {}, OrderFixture::kNow),
                           u"^K\\d+ - "_s, FirstComposition},
                          {kitListPdfDefinition(kits, OrderFixture::kNow), u"^Famille: "_s, 0}};
    for (const Case& c : cases) {
        const pdf::Layout layout = written(c.document).layout;
        int table = c.firstTable;
        int moved = 0; // headings that start a page
        for (int page = 0; page < layout.pages.size(); ++page) {
            for (const pdf::TextRun& run : layout.pages[page].texts) {
                if (!QRegularExpression(c.heading).match(run.text).hasMatch())
                    continue;
                // The table under each matched heading must start on the heading's page.
                QCOMPARE(rowsOf(layout, table).first().page, page);
                // A heading whose top (baseline minus point size) lies within 5 pt of the 40 pt
                // margin starts a page, which shows that it was moved.
                moved += run.baseline.y() - run.font.pointSizeF() < 45;
                ++table;
            }
        }
        // Forty headings were found, one per kit, and at least one of them was pushed to a new
        // page.
        QCOMPARE(table - c.firstTable, 40);
        QVERIFY(moved > 0);
    }
}

void TestPdfDocuments::emptyTitleKeepsItsSpace_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("lines"); // title lines printed
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("one line") << u"Chantier Nord"_s << 1;
}

// The client box's 20 pt and the title's 10 pt below it: 30 pt without a title line.
void TestPdfDocuments::emptyTitleKeepsItsSpace() {
    QFETCH(QString, title);
    QFETCH(int, lines);
    OrderFixture f;
    const pdf::WrittenPdf out = written(f.document(title));
    // One pt is added for the client box's line and 1.5 pt taken off for the kit table's top line,
    // so the gap is measured between the visible lines.
    const double clientBottom = rowsOf(out.layout, ClientTable).first().bottom + 1; // its 1 pt line
    const double kitTop = rowsOf(out.layout, KitTable).first().top - 1.5;           // its first line
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    const double lineHeight = QFontMetricsF(pdf::documentFont(16, true), &writer).lineSpacing();
    // Worked: the gap is 30 pt with no title, and 30 pt plus one 16 pt bold line spacing with a
    // one-line title.
    QCOMPARE(kitTop - clientBottom, 30 + lines * lineHeight);
    for (const pdf::TextRun& run : out.layout.pages[0].texts)
        QVERIFY(!run.text.isEmpty());
}

void TestPdfDocuments::clientLineBreaks() {
    OrderFixture f;
    // Both "\r\n" and "\n" break the line, and the empty third line still takes a line's height.
    readback::Pdf pdf(written(f.document(u"T"_s, u"Durand\r\nZone artisanale\n\n44000 Nantes"_s)).bytes);
    const QRectF first = pdf.find(0, u"Durand"_s)->box;
    const QRectF second = pdf.find(0, u"Zone"_s)->box;
    const QRectF fourth = pdf.find(0, u"44000"_s)->box;
    QCOMPARE(second.left(), first.left());
    QCOMPARE(fourth.left(), first.left());
    QVERIFY(second.top() > first.bottom() - 1);
    // The empty line keeps its height.
    QCOMPARE(fourth.top() - second.top(), 2 * (second.top() - first.top()));
}

void TestPdfDocuments::longNameWrapsInsideItsCell() {
    // Three hundred 'x' with an 'É' at index 150: one word far wider than its column.
    const QString name = QString(300, u'x').replace(150, 1, u'É');
    KitCombination combination;
    combination.add(makeKit(u"K1"_s, name, 12), 1);
    combination.add(makeKit(u"K2"_s, u"Kit court"_s, 1200.5), 1000);
    const pdf::WrittenPdf out =
        written(orderPdfDefinition(u"T"_s, u"C"_s, combination, {}, OrderFixture::kNow));
    readback::keepForLooking(out.bytes, u"order-form-long-name"_s);
    // The name's lines stay between the paddings of the "Désignation" column, whose left edge is
    // that of "Kit court", and together they give the name back.
    const double left = runs(out.layout, 0, u"Kit court"_s).first().baseline.x();
    // P.U's text starts one padding into its column. Subtracting 16 leaves two paddings, the right
    // limit of the Désignation column's text.
    const double right = runs(out.layout, 0, u"P.U"_s).first().baseline.x() - 16;
    QString joined;
    int lines = 0;
    for (const pdf::TextRun& run : out.layout.pages[0].texts) {
        if (!run.text.startsWith(u'x') && !run.text.startsWith(u'É'))
            continue;
        ++lines;
        joined += run.text;
        QCOMPARE(run.baseline.x(), left);
        QVERIFY2(run.baseline.x() + run.width <= right + 1e-6, qPrintable(u"%1"_s.arg(run.width)));
    }
    QVERIFY(lines > 1);
    // The wrapped pieces joined in page order give the name back with nothing lost.
    QCOMPARE(joined, name);
    // The numbers keep their columns whole, on one line each.
    readback::Pdf pdf(out.bytes);
    // K2's total is 1200.5 × 1000 = 1 200 500.00, which stays on one line in its column.
    QVERIFY(pdf.pageText(0).contains(u"Kit court 1 200.50 1 000 1 200 500.00"_s));
    // The total's right edge is at 547.28, that is 8 pt of padding inside the 555.28 edge.
    QVERIFY(std::abs(pdf.find(0, u"500.00"_s)->box.right() - 547.28) < 0.1);
}

void TestPdfDocuments::rowTallerThanAPageIsSplit() {
    QStringList parts;
    for (int i = 1; i <= 80; ++i)
        parts.append(u"ligne %1"_s.arg(i));
    KitCombination combination;
    combination.add(makeKit(u"K1"_s, u"Avant"_s, 1), 1);
    // Eighty lines make K2's row taller than a whole page.
    combination.add(makeKit(u"K2"_s, parts.join(u'\n'), 2), 1);
    combination.add(makeKit(u"K3"_s, u"Après"_s, 3), 1);
    const pdf::WrittenPdf out =
        written(orderPdfDefinition(u"T"_s, u"C"_s, combination, {}, OrderFixture::kNow));
    QList<pdf::PlacedRow> pieces;
    for (const pdf::PlacedRow& row : rowsOf(out.layout, KitTable)) {
        QVERIFY(row.top >= 40 && row.bottom <= 802);
        // Row 2 is K2, after the header row (0) and K1 (1).
        if (row.row == 2)
            pieces.append(row);
    }
    // It starts on a page of its own and goes on at the top of the next.
    QCOMPARE(pieces.size(), 2);
    QVERIFY(pieces[0].piece && pieces[1].piece);
    QCOMPARE(pieces[0].page, 1);
    // The first piece starts a fresh page at 41, 1 pt below the margin for the line above it. The
    // second piece continues at the top of page 3.
    QCOMPARE(pieces[0].top, 40 + 1.0); // below the line above it
    QCOMPARE(pieces[1].page, 2);
    readback::Pdf pdf(out.bytes);
    QString lines;
    for (int page = 0; page < pdf.pageCount(); ++page)
        lines += pdf.pageText(page) + u' ';
    // Across all pages, the pieces give every line back in order, and K3 follows the last line.
    QVERIFY(lines.contains(parts.join(u' ')));
    QVERIFY(pdf.pageText(2).contains(u"ligne 80 K3 Après 3.00"_s));
}

void TestPdfDocuments::kitList_data() {
    QTest::addColumn<KitList>("kits");
    QTest::addColumn<QString>("text");
    QTest::newRow("no kits") << KitList{} << u"Liste des KITS Nombre de Kits: 0 kit(s)"_s;
    // The expected text fixes the family order. The kit built without a family is listed under
    // "Autres" with O1. The kit whose family is "" gets a heading with no name.
    QTest::newRow("families in code-keyed order")
        << KitList{makeKit(u"Z1"_s, u"Zèbre"_s, 1, u"Zeta"_s), makeKit(u"N1"_s, u"Sans famille"_s, 2),
                   makeKit(u"D1"_s, u"Dix"_s, 3, u"10"_s),     makeKit(u"A1"_s, u"Alpha"_s, 4, u"Alpha"_s),
                   makeKit(u"T1"_s, u"Deux"_s, 5, u"2"_s),     makeKit(u"O1"_s, u"Autre"_s, 6, u"Autres"_s),
                   makeKit(u"Z2"_s, u"Zébu"_s, 7, u"Zeta"_s),  makeKit(u"E1"_s, u"Famille vide"_s, 8, u""_s)}
        << u"Liste des KITS Nombre de Kits: 8 kit(s) "
           "Famille: 2 1 kit(s) Code Désignation P.U T1 Deux 5.00 "
           "Famille: 10 1 kit(s) Code Désignation P.U D1 Dix 3.00 "
           "Famille: Zeta 2 kit(s) Code Désignation P.U Z1 Zèbre 1.00 Z2 Zébu 7.00 "
           "Famille: Autres 2 kit(s) Code Désignation P.U N1 Sans famille 2.00 O1 Autre 6.00 "
           "Famille: Alpha 1 kit(s) Code Désignation P.U A1 Alpha 4.00 "
           "Famille: 1 kit(s) Code Désignation P.U E1 Famille vide 8.00"_s;
    // A missing code and name print "-", and a NaN price prints 0.00.
    QTest::newRow("missing code, name and price")
        << KitList{makeKit({}, {}, std::nan(""), u"F"_s), makeKit(u"K"_s, u"Kit"_s, 1200.5, u"F"_s)}
        << u"Liste des KITS Nombre de Kits: 2 kit(s) "
           "Famille: F 2 kit(s) Code Désignation P.U - - 0.00 K Kit 1 200.50"_s;
}

void TestPdfDocuments::kitList() {
    QFETCH(KitList, kits);
    QFETCH(QString, text);
    const pdf::WrittenPdf out = written(kitListPdfDefinition(kits, OrderFixture::kNow));
    if (kits.size() == 8)
        readback::keepForLooking(out.bytes, u"kit-list"_s);
    readback::Pdf pdf(out.bytes);
    QCOMPARE(pdf.pageCount(), 1);
    // The kit list prints the date with a four-digit year.
    QCOMPARE(pdf.pageText(0), u"05/03/2024 09:07 "_s + text);
    // None of the kit list's tables repeats a header, since each fits on the single page.
    for (int table = 0; table < 6; ++table)
        for (const pdf::PlacedRow& row : rowsOf(out.layout, table))
            QVERIFY(!row.repeatedHeader);
}

// 00:30 in a zone one hour ahead of UTC is 23:30 of the day before.
void TestPdfDocuments::datesInUtc() {
    const QByteArray zone = qgetenv("TZ");
    // In POSIX form "XYZ-1" is one hour ahead of UTC. tzset applies it to this process.
    qputenv("TZ", "XYZ-1");
    tzset();
    const QDateTime local(QDate(2024, 3, 1), QTime(0, 30), Qt::LocalTime);
    QCOMPARE(local.toUTC(), QDateTime(QDate(2024, 2, 29), QTime(23, 30), Qt::UTC));
    OrderFixture f;
    const QString order =
        readback::Pdf(written(orderPdfDefinition({}, {}, f.combination, {}, local)).bytes).pageText(0);
    const QString list = readback::Pdf(written(kitListPdfDefinition({}, local)).bytes).pageText(0);
    // The previous TZ is restored before the checks, so a failed check cannot leave it changed.
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    tzset();
    // Both documents print the UTC time, 23:30 on 29 February, not the local 00:30 on 1 March.
    QVERIFY2(order.startsWith(u"29/02/24 23:30 "_s), qPrintable(order));
    QVERIFY2(list.startsWith(u"29/02/2024 23:30 "_s), qPrintable(list));
}

void TestPdfDocuments::fontsEmbedded() {
    OrderFixture f;
    const QString fonts = readback::poppler(u"pdffonts"_s, written(f.document()).bytes);
    QStringList embedded;
    // The first two lines of pdffonts output are headers. In each font row, the fifth cell from
    // the end is the "emb" column.
    for (const QString& line : fonts.split(u'\n').mid(2)) {
        const QStringList cells = line.simplified().split(u' ');
        if (cells.size() >= 5)
            embedded.append(cells[0] + (cells[cells.size() - 5] == u"yes"_s ? u" embedded"_s : u""_s));
    }
    embedded.sort();
    // Exactly the two font faces appear, and both are embedded.
    QCOMPARE(embedded, (QStringList{u"Roboto-Medium embedded"_s, u"Roboto-Regular embedded"_s}));
}

// Every page A4 to the hundredth of a point, as poppler reads it, the 40 pt margins kept.
void TestPdfDocuments::pagesAreExactA4_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("pages");
    OrderFixture f;
    QTest::newRow("order form") << written(f.document(u"Devis"_s, u"Dupont SA"_s)).bytes << 2;
    QTest::newRow("kit list") << written(kitListPdfDefinition({}, OrderFixture::kNow)).bytes << 1;
}

void TestPdfDocuments::pagesAreExactA4() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, pages);
    const QString info =
        readback::poppler(u"pdfinfo"_s, bytes, {u"-f"_s, u"1"_s, u"-l"_s, QString::number(pages)});
    QStringList sizes;
    for (const QString& line : info.split(u'\n'))
        if (line.startsWith(u"Page "_s) && line.contains(u" size:"_s))
            sizes.append(line.section(u':', 1).simplified());
    // 595.28 × 841.89 pt is A4 to the hundredth of a point.
    QCOMPARE(sizes, QStringList(pages, u"595.28 x 841.89 pts (A4)"_s));
    // The date line stands at the top-left margin corner.
    readback::Pdf pdf(bytes);
    QVERIFY(pdf.ok());
    // The first word on page 1 is the date, placed at the top-left margin corner.
    const QRectF date = pdf.words(0).value(0).box;
    QVERIFY2(std::abs(date.left() - 40) < 0.5, qPrintable(QString::number(date.left())));
    QVERIFY2(date.top() >= 40 && date.top() < 44, qPrintable(QString::number(date.top())));
}

QTEST_MAIN(TestPdfDocuments)
#include "tst_pdfdocuments.moc"
