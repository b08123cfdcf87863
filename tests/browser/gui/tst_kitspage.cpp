/*
 * Drives the kits page through a real application window and checks what a user would see. Before
 * each test, init fills a fresh CatalogueFixture database and opens the window at "/", where the
 * router ends up on "/kits". cleanup destroys that window and any viewer window the export opened.
 * The private helpers type into the search field, click rows, headers and family entries, and read
 * back the order the table shows, the highlighted article lines, and the text of the exported PDF.
 * Every slot therefore starts from the same five kits with no query, no ticked family and no
 * chosen kit.
 */
#include "app/Router.h"
#include "app/gui/AppRoot.h"
#include "app/gui/MainLayout.h"
#include "app/gui/RouterView.h"
#include "browser/gui/FamilyMenu.h"
#include "browser/gui/KitListModel.h"
#include "browser/gui/KitListView.h"
#include "browser/gui/KitsPage.h"
#include "catalogue/gui/ItemsTable.h"
#include "documents/ObjectUrls.h"
#include "host/gui/Windows.h"
#include "tests/documents/gui/PdfReadBack.h"
#include "tests/support/AppWindow.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/ui/gui/TableChecks.h"
#include "ui/gui/FocusRing.h"
#include "ui/gui/SortableTableView.h"
#include "ui/gui/Theme.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;
using testsupport::kit;
using testsupport::kitCodes;
using testsupport::line;
using testsupport::screenshotPath;

namespace {

// Stored prices; the kits read back at 1.19 times them. The kit 7 lists first (an integer-like
// code); K3 loses its family in the database (see init), so its family name is "Autres".
QJsonArray smallCatalogue() {
    // The trailing true marks 7 and K1 as new. K2's J12 line has quantity 0, which the detail test
    // relies on. reload does not repeat init's UPDATE, so after a reload K3 shows under "Sans".
    return QJsonArray{
        kit(u"K1"_s, u"Kit éclairage LED"_s, 10,
            {line(u"L1"_s, u"Ampoule LED"_s, 2, 2), line(u"J12"_s, u"Joint torique 12 mm"_s, 0.5, 4)},
            u"Éclairage"_s, true),
        kit(u"K2"_s, u"Kit plomberie"_s, 30,
            {line(u"J12"_s, u"Joint torique 12 mm"_s, 0.5, 0), line(u"P1"_s, u"Tube cuivre"_s, 3, 1)},
            u"Plomberie"_s),
        kit(u"K3"_s, u"Kit ECLAIRAGE extérieur"_s, 20,
            {line(u"L1"_s, u"Ampoule LED"_s, 2, 1), line(u"E7"_s, u"Écrou M8"_s, 0.2, 5)}, u"Sans"_s),
        kit(u"7"_s, u"Kit numéroté"_s, 5, {line(u"X9"_s, u"Vis à bois"_s, 0.1, 3)}, u"12"_s, true),
        kit(u"K4"_s, u"Kit divers"_s, 15, {line(u"X9"_s, u"Vis à bois"_s, 0.1, 3)}, u"Autres"_s),
    };
}

// Kits enough to scroll, their prices rising.
QJsonArray manyKits(int count) {
    // Codes run M01 to M40, zero-padded so they are not integer-like and list in insertion order.
    // Price i makes the price order follow the codes.
    QJsonArray kits;
    for (int i = 1; i <= count; ++i)
        kits.append(kit(u"M%1"_s.arg(i, 2, 10, QChar(u'0')), u"Kit %1"_s.arg(i), i,
                        {line(u"X9"_s, u"Vis à bois"_s, 0.1, i)}, u"Série"_s));
    return kits;
}

} // namespace

class TestKitsPage : public QObject {
    Q_OBJECT

    testsupport::CatalogueFixture fixture;
    // Reset in cleanup, so each init builds a new window.
    std::unique_ptr<AppRoot> root;

    // The page, table and menu are looked up again on each call, so they follow the window of the
    // current test.
    KitsPage* page() const { return testsupport::routedPage<KitsPage>(root.get()); }
    SortableTableView* table() const { return page()->kitsTable(); }
    FamilyMenu* menu() const { return page()->familyMenu(); }

    // The kit codes in the order the table shows them.
    QStringList shownCodes() const {
        QStringList out;
        // Reads the code column of the table's own model, which holds the filtered and sorted
        // rows, not the catalogue order.
        for (int r = 0; r < table()->model()->rowCount(); ++r)
            out.append(table()->model()->index(r, KitListModel::CodeColumn).data().toString());
        return out;
    }
    // Selecting all first makes the new text replace the old one. Empty text becomes a Delete on
    // that selection, which clears the field. QTRY waits until the focus has really arrived before
    // keys are sent.
    void type(const QString& text) {
        QLineEdit* field = page()->searchField();
        field->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(field->hasFocus());
        field->selectAll();
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Delete);
        else
            QTest::keyClicks(field, text);
    }
    void clickRow(const QString& code) {
        // A code that is not shown fails with the code as the message, before any click.
        const int row = int(shownCodes().indexOf(code));
        QVERIFY2(row >= 0, qPrintable(code));
        const QModelIndex index = table()->model()->index(row, KitListModel::NameColumn);
        // Scrolling first puts the row's rectangle inside the viewport, so a click at its centre
        // lands on the name cell.
        table()->scrollTo(index);
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, table()->visualRect(index).center());
    }
    void clickHeader(int column) {
        SortHeader* header = table()->sortHeader();
        // Clicks 20 px into the section at mid height, through the header's viewport, where its
        // sections are laid out.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 20, header->height() / 2));
    }
    void openMenu() {
        // The menu opens on hover, so the pointer moves to the button's centre and the check
        // retries until it is open.
        QTest::mouseMove(menu(), menu()->rect().center());
        QTRY_VERIFY(menu()->isMenuOpen());
    }
    void clickFamily(const QString& name) {
        FamilyEntry* entry = menu()->entry(name);
        QVERIFY2(entry, qPrintable(name));
        QTest::mouseClick(entry, Qt::LeftButton, {}, QPoint(20, entry->height() / 2));
    }
    // The highlighted article codes of the detail card's table.
    QStringList highlightedLines() const {
        QStringList out;
        ItemsTableModel* model = page()->itemsTable()->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex index = model->index(r, ItemsTableModel::CodeColumn);
            const QVariant background = index.data(Qt::BackgroundRole);
            // A lit line must have both the highlight background and DemiBold weight. If the two
            // disagree, a marker entry is returned that fails any expected list.
            const bool lit = background.value<QBrush>().color() == theme::highlightBackground;
            if (lit != (index.data(Qt::FontRole).value<QFont>().weight() == QFont::DemiBold))
                return {u"background and weight disagree"_s};
            if (lit)
                out.append(index.data().toString());
        }
        return out;
    }
    // Presses the export button and reads back the document that the viewer window then shows.
    QString exportedText() {
        const auto shown = [] {
            // The viewer's address carries the document's object address in its "url" item. It is
            // fully decoded, or empty when no viewer window exists.
            host::HostWindow* viewer = host::WindowTable::instance().find(u"pdf-view"_s);
            return viewer ? QUrlQuery(viewer->address()).queryItemValue(u"url"_s, QUrl::FullyDecoded)
                          : QString();
        };
        // The address from before the click is kept, so an earlier viewer is not taken for the new
        // document.
        const QString before = shown();
        QTest::mouseClick(page()->exportButton(), Qt::LeftButton);
        // On timeout, or on any failure below, a message string comes back instead of text. The
        // caller's contains check then fails and prints it.
        if (!QTest::qWaitFor([&] { return !shown().isEmpty() && shown() != before; }))
            return u"no document shown"_s;
        const std::optional<QByteArray> bytes = objecturls::bytes(shown());
        if (!bytes)
            return u"no document at "_s + shown();
        readback::keepForLooking(*bytes, u"kit-list-export"_s);
        if (!readback::Pdf(*bytes).ok())
            return u"not a PDF"_s;
        // simplified() turns line breaks and blank runs into single blanks, so phrases such as
        // "Nombre de Kits: 0 kit(s)" can be found whatever the page layout.
        return readback::poppler(u"pdftotext"_s, *bytes).simplified();
    }
    void reload(const QJsonArray& kits) {
        // The fixture returns an empty string on success.
        QCOMPARE(fixture.replace(kits), QString());
        const KitList before = root->provider().catalogue().kits();
        root->provider().refresh();
        // Waiting for any change from the previous kit list, rather than a count, ends the wait as
        // soon as the provider has refreshed.
        QTRY_VERIFY(root->provider().catalogue().kits() != before);
    }

private Q_SLOTS:
    void initTestCase() {
        // The export opens the viewer window as the program does.
        host::registerWindowServices(host::Channel::instance());
        host::setInterfaceFactory(makeInterfaceRoot);
    }

    void init() {
        // The database is filled and K3's family cleared before the window opens. The page's first
        // catalogue therefore already has K3 without a family, shown as "Autres".
        QCOMPARE(fixture.createDatabase(), QString());
        QCOMPARE(fixture.replace(smallCatalogue()), QString());
        QCOMPARE(fixture.exec(u"UPDATE kits SET family = NULL WHERE id = 'K3';"_s), QString());
        testsupport::openWindow<KitsPage>(root, u"/"_s);
    }
    void cleanup() {
        root.reset();
        // The viewer window lives apart from root, so it has to be deleted here to keep it out of
        // the next test.
        if (host::HostWindow* viewer = host::WindowTable::instance().find(u"pdf-view"_s))
            delete viewer;
    }

    void modelsPassTheTester() {
        // Three testers watch the kit model, the table's model and the article model. The steps
        // below sort, filter, choose, tick and untick, and each model change is checked as it
        // happens. "zzz" ends with no rows.
        QAbstractItemModelTester kits(page()->kitListModel(),
                                      QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester shown(table()->model(),
                                       QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester lines(page()->itemsTable()->model(),
                                       QAbstractItemModelTester::FailureReportingMode::QtTest);
        clickHeader(KitListModel::PriceColumn);
        type(u"joint"_s);
        clickRow(u"K1"_s);
        page()->toggleFamily(u"Plomberie"_s);
        type(QString());
        page()->toggleFamily(u"Plomberie"_s);
        clickRow(u"K2"_s);
        type(u"zzz"_s);
    }

    void opensWithEveryKit() {
        QCOMPARE(page()->query(), QString());
        QVERIFY(page()->tickedFamilies().isEmpty());
        QVERIFY(!page()->chosenKit());
        QVERIFY(!page()->detail()->isVisible());
        QCOMPARE(root->router().path(), u"/kits"_s);
        // The integer-like code 7 lists first, the rest in catalogue order. The family names
        // follow the order of each family's first kit, so "12", from kit 7, leads.
        QCOMPARE(shownCodes(), (QStringList{u"7"_s, u"K1"_s, u"K2"_s, u"K3"_s, u"K4"_s}));
        QCOMPARE(page()->countLabel()->text(), u"5 Kit(s)"_s);
        QCOMPARE(page()->searchField()->placeholderText(), u"Rechercher"_s);
        QCOMPARE(page()->exportButton()->text(), u"Exporter la list (PDF)"_s);
        QCOMPARE(menu()->text(), u"Rechercher dans familles"_s);
        QCOMPARE(menu()->names(), (QStringList{u"12"_s, u"Éclairage"_s, u"Plomberie"_s, u"Autres"_s}));
        // The cells: the price through PriceCell, the tag's text for new kits, the whole name as tooltip.
        QAbstractItemModel* model = table()->model();
        // Row 1 is K1. Its stored price 10 reads back as 10 × 1.19 and shows as 11.90. Only new
        // kits carry the tag text.
        QCOMPARE(model->index(1, KitListModel::PriceColumn).data().toString(), u"11.90"_s);
        QCOMPARE(model->index(1, KitListModel::NewColumn).data().toString(), u"New"_s);
        QCOMPARE(model->index(2, KitListModel::NewColumn).data().toString(), QString());
        QCOMPARE(model->index(1, KitListModel::NameColumn).data(Qt::ToolTipRole).toString(),
                 u"Kit éclairage LED"_s);
        QCOMPARE(table()->viewport()->cursor().shape(), Qt::PointingHandCursor);
        // The column: 90 % of the window's height; the cards share the row in halves.
        QCOMPARE(page()->minimumHeight(), int(root->height() * KitsPage::HeightShare));
        QVERIFY(std::abs(page()->listCard()->width() - page()->detailCard()->width()) <= 1);
        QCOMPARE(page()->listCard()->y(), page()->detailCard()->y());
        QCOMPARE(page()->listCard()->height(), page()->detailCard()->height());
    }

    void cardsStayHalvesAtAnyWidth() {
        clickRow(u"K1"_s);
        // A narrow and a wide window, with a kit chosen so the detail card is filled.
        for (int width : {700, 1900}) {
            root->resize(width, 900);
            // The page fills the content panel, less its 24 px of inner space on each side.
            QWidget* panel = root->routerView()->mainLayout()->contentPanel();
            QTRY_COMPARE(page()->width(), panel->width() - 48);
            QVERIFY(std::abs(page()->listCard()->width() - page()->detailCard()->width()) <= 1);
            // 16 px separate the cards, so the two cards and the gap fill the page's width
            // exactly.
            QCOMPARE(page()->listCard()->width() + 16 + page()->detailCard()->width(), page()->width());
        }
    }

    // A code longer than its column wraps within it, in the semibold of a chosen row too, and
    // its row grows to the lines; no column changes width as the filter drops or brings it back.
    void longCodesWrapAndKeepTheWidths() {
        QJsonArray kits = smallCatalogue();
        // Longer than the 138 px code column, with hyphens where it can wrap.
        const QString code = u"KIT-ÉCLAIRAGE-EXTÉRIEUR-2026-00042"_s;
        kits.append(kit(code, u"Kit long"_s, 1, {line(u"X9"_s, u"Vis à bois"_s, 0.1, 3)}, u"Autres"_s));
        reload(kits);
        QTRY_VERIFY(shownCodes().contains(code));
        clickRow(code);
        // Widths are recorded with the long row shown and chosen. "plomberie" then hides it, and
        // "long", matching only its name, brings it back alone. Both times the widths must be
        // equal, and the row height changes only with the long row.
        const QList<int> widths = tablechecks::sectionWidths(table());
        QCOMPARE(table()->columnWidth(KitListModel::CodeColumn), 138);
        // No cell text is reported hidden, so the wrapped code fits in its grown row.
        QCOMPARE(tablechecks::hiddenTexts(table()), QStringList());
        const int row = int(shownCodes().indexOf(code));
        QVERIFY(table()->rowHeight(row) > SortableTableView::RowHeight);
        type(u"plomberie"_s);
        QCOMPARE(shownCodes(), QStringList{u"K2"_s});
        QCOMPARE(tablechecks::sectionWidths(table()), widths);
        QCOMPARE(table()->rowHeight(0), SortableTableView::RowHeight);
        type(u"long"_s);
        QCOMPARE(shownCodes(), QStringList{code});
        QCOMPARE(tablechecks::sectionWidths(table()), widths);
        QVERIFY(table()->rowHeight(0) > SortableTableView::RowHeight);
    }

    // A sort stays in force while the filter changes the rows; the chosen kit stays too.
    void sortStaysThroughTheFilter() {
        clickRow(u"K3"_s);
        // Two clicks sort by price descending: K2 30, K3 20, K4 15, K1 10, 7 at 5.
        clickHeader(KitListModel::PriceColumn);
        clickHeader(KitListModel::PriceColumn);
        QCOMPARE(shownCodes(), (QStringList{u"K2"_s, u"K3"_s, u"K4"_s, u"K1"_s, u"7"_s}));
        // Matches K1 and K3 by name, regardless of case. Ticking Éclairage then keeps only K1,
        // because K3 has no family.
        type(u"clairage"_s);
        QCOMPARE(shownCodes(), (QStringList{u"K3"_s, u"K1"_s}));
        page()->toggleFamily(u"Éclairage"_s);
        QCOMPARE(shownCodes(), QStringList{u"K1"_s});
        page()->toggleFamily(u"Éclairage"_s);
        type(QString());
        QCOMPARE(shownCodes(), (QStringList{u"K2"_s, u"K3"_s, u"K4"_s, u"K1"_s, u"7"_s}));
        QCOMPARE(table()->sortHeader()->sortSection(), int(KitListModel::PriceColumn));
        QCOMPARE(page()->chosenKit()->id, u"K3"_s);
        // A click on a filtered row chooses its kit.
        type(u"kit divers"_s);
        clickRow(u"K4"_s);
        QCOMPARE(page()->chosenKit()->id, u"K4"_s);
        QCOMPARE(page()->detailCode()->text(), u"K4"_s);
    }

    void noMatchShowsTheEmptyTableAndExportsNoKit() {
        QSignalSpy exported(page(), &KitsPage::kitsExported);
        // Nothing matches, yet the export still makes a document, with its title and a count of 0
        // and no family heading. The signal carries an empty list.
        type(u"zzz"_s);
        QCOMPARE(page()->query(), u"zzz"_s);
        QCOMPARE(page()->countLabel()->text(), u"0 Kit(s)"_s);
        QVERIFY(table()->isEmptyStateShown());
        QCOMPARE(SortableTableView::emptyText(), u"Aucune donnée"_s);
        const QString text = exportedText();
        QVERIFY2(text.contains(u"Liste des KITS"_s), qPrintable(text));
        QVERIFY2(text.contains(u"Nombre de Kits: 0 kit(s)"_s), qPrintable(text));
        QVERIFY(!text.contains(u"Famille: "_s));
        QCOMPARE(exported.size(), 1);
        QVERIFY(exported.at(0).at(0).value<KitList>().isEmpty());
    }

    void exportFollowsCatalogueOrderWhateverTheSort() {
        QSignalSpy exported(page(), &KitsPage::kitsExported);
        // "kit" matches all five names. One click on price sorts ascending: 7 at 5, K1 10, K4 15,
        // K3 20, K2 30.
        type(u"kit"_s);
        clickHeader(KitListModel::PriceColumn);
        QCOMPARE(shownCodes(), (QStringList{u"7"_s, u"K1"_s, u"K4"_s, u"K3"_s, u"K2"_s}));
        // The document lists the family Autres as the catalogue has it: K3, then K4.
        const QString text = exportedText();
        QVERIFY2(text.contains(u"Nombre de Kits: 5 kit(s)"_s), qPrintable(text));
        // By price K4 would precede K3. K3 coming first shows the document keeps catalogue order
        // within the family.
        QVERIFY2(text.indexOf(u"K3"_s) >= 0 && text.indexOf(u"K3"_s) < text.indexOf(u"K4"_s),
                 qPrintable(text));
        clickHeader(KitListModel::PriceColumn);
        QCOMPARE(shownCodes(), (QStringList{u"K2"_s, u"K3"_s, u"K4"_s, u"K1"_s, u"7"_s}));
        page()->toggleFamily(u"Autres"_s);
        // The count is checked right after the click with no wait, so the signal is emitted while
        // the click is handled. Only the families ticked at that time are exported: K3 and K4
        // under "Autres".
        QTest::mouseClick(page()->exportButton(), Qt::LeftButton);
        QCOMPARE(exported.size(), 2);
        QCOMPARE(kitCodes(exported.at(0).at(0).value<KitList>()),
                 (QStringList{u"7"_s, u"K1"_s, u"K2"_s, u"K3"_s, u"K4"_s}));
        QCOMPARE(kitCodes(exported.at(1).at(0).value<KitList>()), (QStringList{u"K3"_s, u"K4"_s}));
    }

    void newKitsFirstOnAscendingNew() {
        // Ascending puts new kits first (7, K1). Descending puts the rest first (K2, K3, K4), and
        // ties keep their listing order.
        clickHeader(KitListModel::NewColumn);
        QCOMPARE(shownCodes(), (QStringList{u"7"_s, u"K1"_s, u"K2"_s, u"K3"_s, u"K4"_s}));
        clickHeader(KitListModel::NewColumn);
        QCOMPARE(shownCodes(), (QStringList{u"K2"_s, u"K3"_s, u"K4"_s, u"7"_s, u"K1"_s}));
        // A new column sorts ascending. Base letters decide first: "divers" precedes "ECLAIRAGE
        // extérieur", which precedes "éclairage LED", because at the word after "eclairage" e
        // comes before l.
        clickHeader(KitListModel::NameColumn);
        QCOMPARE(shownCodes(), (QStringList{u"K4"_s, u"K3"_s, u"K1"_s, u"7"_s, u"K2"_s}));
    }

    void detailShowsTheChosenKitWithItsHighlights() {
        // "joint" matches the J12 article, "Joint torique 12 mm".
        type(u"joint"_s);
        QCOMPARE(shownCodes(), QStringList{u"K1"_s});
        // Found only through its line of quantity 0, K2 is not listed; chosen before the query,
        // its line shows highlighted because the article matched in K1.
        type(QString());
        clickRow(u"K2"_s);
        QCOMPARE(page()->chosenKit()->id, u"K2"_s);
        QVERIFY(page()->detail()->isVisible());
        QCOMPARE(page()->detailCode()->text(), u"K2"_s);
        QCOMPARE(page()->detailName()->text(), u"Kit plomberie"_s);
        QCOMPARE(page()->detailFamily()->text(), u"Famille: Plomberie"_s);
        ItemsTable* items = page()->itemsTable();
        QCOMPARE(items->titleLabel()->text(), u"2 article(s)"_s);
        QCOMPARE(items->model()->columnCount(), 3); // no "Cmdée"
        // Row 0 is J12, shown with its quantity 0.
        QCOMPARE(items->model()->index(0, ItemsTableModel::QtyColumn).data().toString(), u"0"_s);
        QVERIFY(highlightedLines().isEmpty());
        type(u"joint"_s);
        // Lit because the query matched J12, even though K2 is no longer in the table.
        QCOMPARE(highlightedLines(), QStringList{u"J12"_s});
        QCOMPARE(page()->chosenKit()->id, u"K2"_s); // kept though the filter drops it
        type(QString());
        QVERIFY(highlightedLines().isEmpty());
        // A kit without a family.
        clickRow(u"K3"_s);
        QCOMPARE(page()->detailFamily()->text(), u"Famille: Autres"_s);
    }

    void chosenKitAndTicksOutliveAReload() {
        clickRow(u"K2"_s);
        page()->toggleFamily(u"Plomberie"_s);
        // With two families ticked, kits of either show: 7 from "12" and K2 from Plomberie.
        page()->toggleFamily(u"12"_s);
        QCOMPARE(shownCodes(), (QStringList{u"7"_s, u"K2"_s}));
        // The new catalogue has no kit of Plomberie any more, and K2 is gone.
        QJsonArray changed;
        for (const QJsonValue& k : smallCatalogue())
            if (k[u"code"_s].toString() != u"K2"_s)
                changed.append(k);
        changed.append(
            kit(u"K8"_s, u"Kit chauffage"_s, 8, {line(u"C1"_s, u"Radiateur"_s, 50, 1)}, u"Chauffage"_s));
        reload(changed);
        // K3's family is back to "Sans" after the reload, and Chauffage, from the new K8, comes
        // last.
        QTRY_COMPARE(menu()->names(),
                     (QStringList{u"12"_s, u"Éclairage"_s, u"Sans"_s, u"Autres"_s, u"Chauffage"_s}));
        // The Plomberie tick remains though no kit has that family any more. The removed K2 stays
        // chosen and shown in the detail.
        QCOMPARE(page()->tickedFamilies(), (QSet<QString>{u"Plomberie"_s, u"12"_s}));
        QCOMPARE(shownCodes(), QStringList{u"7"_s});
        QCOMPARE(page()->countLabel()->text(), u"1 Kit(s)"_s);
        QCOMPARE(page()->chosenKit()->id, u"K2"_s);
        QCOMPARE(page()->detailCode()->text(), u"K2"_s);
        // Unticking both returns to the whole list.
        page()->toggleFamily(u"12"_s);
        // With only Plomberie still ticked, nothing shows.
        QVERIFY(shownCodes().isEmpty());
        page()->toggleFamily(u"Plomberie"_s);
        QCOMPARE(shownCodes().size(), 5);
    }

    void familyMenuOpensOnHoverAndKeepsItsTicks() {
        // The menu stays shut while typing, and its names ignore the query.
        type(u"zzz"_s);
        QVERIFY(!menu()->isMenuOpen());
        openMenu();
        // Built from every kit, not from the filtered ones.
        QCOMPARE(menu()->names(), (QStringList{u"12"_s, u"Éclairage"_s, u"Plomberie"_s, u"Autres"_s}));
        // Below the button, its right edge on the button's.
        QWidget* host = menu()->menu()->parentWidget();
        const QRect button(menu()->mapTo(host, QPoint(0, 0)), menu()->size());
        const QRect entries(menu()->entry(u"12"_s)->mapTo(host, QPoint(0, 0)),
                            menu()->entry(u"12"_s)->size());
        QVERIFY(entries.top() > button.bottom());
        // 4 px of slack on the right edges.
        QVERIFY(std::abs(menu()->menu()->geometry().right() - button.right()) <= 4);
        type(QString());
        openMenu();
        clickFamily(u"Autres"_s);
        // Clicks on entries keep the menu open. Ticks add families together: K1 from Éclairage,
        // and K3 and K4 from "Autres".
        clickFamily(u"Éclairage"_s);
        QVERIFY(menu()->isMenuOpen());
        QCOMPARE(page()->tickedFamilies(), (QSet<QString>{u"Autres"_s, u"Éclairage"_s}));
        QVERIFY(menu()->entry(u"Autres"_s)->isChecked());
        QVERIFY(!menu()->entry(u"Plomberie"_s)->isChecked());
        QCOMPARE(shownCodes(), (QStringList{u"K1"_s, u"K3"_s, u"K4"_s}));
        clickFamily(u"Éclairage"_s);
        QVERIFY(!menu()->entry(u"Éclairage"_s)->isChecked());
        QCOMPARE(shownCodes(), (QStringList{u"K3"_s, u"K4"_s}));
        // Leaving button and menu closes it; the ticks stay.
        QTest::mouseMove(page()->searchField());
        QTRY_VERIFY(!menu()->isMenuOpen());
        QCOMPARE(page()->tickedFamilies(), QSet<QString>{u"Autres"_s});
        openMenu();
        QVERIFY(menu()->entry(u"Autres"_s)->isChecked());
    }

    // The menu opened, walked, ticked and closed with keys only, the pointer away from it.
    void familyMenuFromTheKeyboard_data() {
        QTest::addColumn<int>("openKey");
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Down") << int(Qt::Key_Down);
    }
    void familyMenuFromTheKeyboard() {
        QFETCH(int, openKey);
        // Keys go to whichever widget has the focus, so they follow the focus as it moves.
        const auto key = [](Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); };
        // The pointer is parked on the export button, so hovering plays no part.
        QTest::mouseMove(page()->exportButton());
        QLineEdit* field = page()->searchField();
        QTest::mouseClick(field, Qt::LeftButton);
        QTRY_VERIFY(field->hasFocus());
        // Tab from the field reaches the menu button, which shows the focus ring.
        key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), menu());
        QCOMPARE(FocusRing::target(), menu());
        key(Qt::Key(openKey));
        QVERIFY(menu()->isMenuOpen());
        // Opening moves the focus to the first entry.
        QCOMPARE(QApplication::focusWidget(), menu()->entry(u"12"_s));
        // The entry marks its focus itself: no ring cut by the menu's edges.
        QCOMPARE(FocusRing::target(), nullptr);
        key(Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), menu()->entry(u"Éclairage"_s));
        if (openKey == Qt::Key_Space) {
            QTest::qWait(50);
            QVERIFY(root->grab().save(screenshotPath(u"kits-page-menu-keyboard.png"_s)));
        }
        // Ticks Éclairage. Down then moves to Plomberie, then Autres, and stays there, since the
        // menu has four entries.
        key(Qt::Key_Space);
        key(Qt::Key_Down);
        key(Qt::Key_Down);
        key(Qt::Key_Down); // the last entry stays
        QCOMPARE(QApplication::focusWidget(), menu()->entry(u"Autres"_s));
        key(Qt::Key_Enter);
        QCOMPARE(page()->tickedFamilies(), (QSet<QString>{u"Éclairage"_s, u"Autres"_s}));
        QVERIFY(menu()->entry(u"Autres"_s)->isChecked());
        QCOMPARE(shownCodes(), (QStringList{u"K1"_s, u"K3"_s, u"K4"_s}));
        // Two Ups from Autres reach Éclairage, past Plomberie.
        key(Qt::Key_Up);
        key(Qt::Key_Up);
        key(Qt::Key_Space); // unticks Éclairage
        QCOMPARE(page()->tickedFamilies(), QSet<QString>{u"Autres"_s});
        QVERIFY(menu()->isMenuOpen());
        // Opened from the keys with the pointer away, the menu stays open even after twice its
        // close delay.
        QTest::qWait(FamilyMenu::CloseDelay * 2);
        QVERIFY(menu()->isMenuOpen());

        // Escape and Tab close it, the focus back on the button with its ring.
        for (Qt::Key close : {Qt::Key_Escape, Qt::Key_Tab}) {
            key(close);
            QVERIFY(!menu()->isMenuOpen());
            QCOMPARE(QApplication::focusWidget(), menu());
            QCOMPARE(FocusRing::target(), menu());
            key(Qt::Key(openKey));
            QVERIFY(menu()->isMenuOpen());
        }
        // The focus taken elsewhere closes it.
        QTest::mouseClick(field, Qt::LeftButton);
        QTRY_VERIFY(field->hasFocus());
        QVERIFY(!menu()->isMenuOpen());
        QCOMPARE(page()->tickedFamilies(), QSet<QString>{u"Autres"_s});
    }

    // The table is a Tab stop; the keys move its current row, which becomes the chosen kit and
    // stays in view, marked while the table has the keyboard's focus.
    void kitsChosenWithTheKeys() {
        // Forty kits, M01 to M40, enough to scroll.
        reload(manyKits(40));
        KitListView* view = page()->kitsTable();
        QLineEdit* field = page()->searchField();
        QTest::mouseClick(field, Qt::LeftButton);
        QTRY_VERIFY(field->hasFocus());
        // Tab order: field, family menu, table.
        QTest::keyClick(field, Qt::Key_Tab); // the family menu
        QTest::keyClick(menu(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), view);
        // Focus that arrives by Tab shows the mark, but no row is current yet and no kit is
        // chosen.
        QVERIFY(view->showsMark());
        QCOMPARE(view->markedRow(), -1);
        QVERIFY(!page()->chosenKit());

        const auto press = [&](Qt::Key k) {
            QTest::keyClick(view, k);
            return page()->chosenKit() ? page()->chosenKit()->id : QString();
        };
        const auto inView = [&] {
            const QRect row = view->visualRect(view->currentIndex());
            return view->viewport()->rect().contains(row);
        };
        // From no current row, Down goes to row 0.
        QCOMPARE(press(Qt::Key_Down), shownCodes().first());
        QCOMPARE(view->markedRow(), 0);
        QCOMPARE(press(Qt::Key_Down), shownCodes()[1]);
        QCOMPARE(press(Qt::Key_Up), shownCodes()[0]);
        QCOMPARE(press(Qt::Key_End), shownCodes().last());
        QVERIFY(inView());
        QCOMPARE(press(Qt::Key_Home), shownCodes().first());
        QVERIFY(inView());
        const QString paged = press(Qt::Key_PageDown);
        // A page down moves by more than five rows and keeps the new row in view.
        QVERIFY(shownCodes().indexOf(paged) > 5);
        QVERIFY(inView());
        QCOMPARE(press(Qt::Key_PageUp), shownCodes().first());
        QCOMPARE(page()->detailCode()->text(), shownCodes().first());

        // A click chooses and takes the focus without a mark; the keys go on from its row.
        clickRow(shownCodes()[3]);
        QCOMPARE(QApplication::focusWidget(), view);
        QVERIFY(!view->showsMark());
        QCOMPARE(press(Qt::Key_Down), shownCodes()[4]);
        QVERIFY(view->showsMark());
        QCOMPARE(view->markedRow(), 4);
        QTest::qWait(50);
        QVERIFY(root->grab().save(screenshotPath(u"kits-page-keyboard.png"_s)));
        // The mark follows the kit through a sort (a title pressed moves no row); the keys go
        // on from its new place.
        clickHeader(KitListModel::PriceColumn);
        // Two clicks sort by price descending, M40 first. M05 moves to row 35, and Down then
        // reaches M04. Focus is handed back with the Tab reason, as keyboard navigation would give
        // it.
        clickHeader(KitListModel::PriceColumn);
        view->setFocus(Qt::TabFocusReason);
        const int at = int(shownCodes().indexOf(page()->chosenKit()->id));
        QCOMPARE(view->markedRow(), at);
        QCOMPARE(press(Qt::Key_Down), shownCodes()[at + 1]);
    }

    void screenshot() {
        // "vis" matches the "Vis à bois" article in 7, K4 and K3. The ticks then keep 7 from "12"
        // and K3 and K4 from "Autres".
        type(u"vis"_s);
        page()->toggleFamily(u"12"_s);
        page()->toggleFamily(u"Autres"_s);
        clickRow(u"K4"_s);
        // The short wait lets the window paint before it is grabbed.
        QTest::qWait(50);
        QVERIFY(root->grab().save(screenshotPath(u"kits-page.png"_s)));
        openMenu();
        QTest::qWait(50);
        QVERIFY(root->grab().save(screenshotPath(u"kits-page-menu.png"_s)));
    }
};

// QTEST_MAIN creates a full QApplication, as the widgets need.
QTEST_MAIN(TestKitsPage)
#include "tst_kitspage.moc"
