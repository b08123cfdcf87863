/*
 * Drives the search page as a user would, in a window opened on "/search" before each test and
 * destroyed after it, over a small catalogue written once into the test database. Helpers type
 * into the article picker, click its suggestion rows, toggle articles, commit quantities by moving
 * the focus away, and read the selection table, the warnings and the result panels. The tests
 * cover the picker, the quantity boxes and their tab order, the qualitative and quantitative
 * panels with their dialogs, the layout at several window sizes, and how the page follows
 * catalogue changes and navigation. Several tests save screenshots.
 */
#include "app/Router.h"
#include "app/gui/AppRoot.h"
#include "app/gui/MainLayout.h"
#include "app/gui/RouterView.h"
#include "catalogue/gui/CatalogueProvider.h"
#include "catalogue/gui/ItemsTable.h"
#include "search/gui/ArticlePicker.h"
#include "search/gui/QtyInput.h"
#include "search/gui/ResultPanels.h"
#include "search/gui/SearchPage.h"
#include "search/gui/SelectionTable.h"
#include "tests/support/AppWindow.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/ui/gui/TableChecks.h"
#include "ui/gui/CollapsiblePanel.h"
#include "ui/gui/ModalButton.h"
#include "ui/gui/Notifications.h"
#include "ui/gui/PriceCell.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using testsupport::kit;
using testsupport::line;
using testsupport::screenshotPath;

namespace {

// Stored prices; the kits read back at 1.19 times them.
QJsonArray smallCatalogue() {
    // A7 is in K1, K2 and K0, 12 in K1 and K3, B3 only in K3, Z0 only in K0. K0 is priced 0 and is
    // not searched, so Z0 has no searched kit. K1 stored at 10 reads back at 11.90.
    return QJsonArray{
        kit(u"K1"_s, u"Kit fixation"_s, 10,
            {line(u"A7"_s, u"Vis à bois"_s, 0.5, 4), line(u"12"_s, u"Écrou M8"_s, 0.2, 4)}),
        kit(u"K2"_s, u"Kit vis"_s, 20, {line(u"A7"_s, u"Vis à bois"_s, 0.5, 10)}),
        kit(u"K3"_s, u"Kit rondelles"_s, 5,
            {line(u"B3"_s, u"Rondelle plate"_s, 0.1, 20), line(u"12"_s, u"Écrou M8"_s, 0.2, 2)}),
        kit(u"K0"_s, u"Kit offert"_s, 0,
            {line(u"Z0"_s, u"Article offert"_s, 1, 5), line(u"A7"_s, u"Vis à bois"_s, 0.5, 50)}),
    };
}

} // namespace

class TestSearchPage : public QObject {
    Q_OBJECT

    testsupport::CatalogueFixture fixture;
    // Owns the window for one test; cleanup() destroys it, so each test starts on a new page.
    std::unique_ptr<AppRoot> root;

    // Looks the page up on each call, since navigating away replaces it with another one.
    SearchPage* page() const { return testsupport::routedPage<SearchPage>(root.get()); }
    ArticlePicker* picker() const { return page()->picker(); }
    QListView* list() const { return picker()->listView(); }

    // Types into the picker as the user does, the box focused, in place of its text.
    void type(const QString& text) {
        // Waits for the focus before typing, so the keys reach the box; selectAll makes the typed
        // text replace what was there.
        picker()->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(picker()->hasFocus());
        picker()->selectAll();
        if (text.isEmpty())
            QTest::keyClick(picker(), Qt::Key_Delete);
        else
            QTest::keyClicks(picker(), text);
    }
    // The row of the article with this code among the current suggestions, or -1 when the query
    // hides it.
    int suggestionRow(const QString& code) const {
        SuggestionModel* model = picker()->suggestions();
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->item(r).id == code)
                return r;
        return -1;
    }
    // A click on a suggestion row: on its content (the code) or on its left margin; `twice`: two
    // clicks in quick succession, whose second press comes as a double click.
    void clickSuggestion(const QString& code, bool onContent = true, bool twice = false) {
        const int row = suggestionRow(code);
        QVERIFY2(row >= 0, qPrintable(code));
        QVERIFY(picker()->isPopupVisible());
        const QRect rect = list()->visualRect(picker()->suggestions()->index(row));
        // Content point: past the padding, the check box and the gap, plus 4 px, onto the code
        // text. Margin point: 3 px from the row's left edge, before the check box. A content click
        // toggles the article, while a margin click chooses it the way Enter does (see
        // choosingPutsTheNameIntoTheBox).
        const QPoint at = onContent
                              ? QPoint(rect.left() + SuggestionDelegate::PaddingH +
                                           SuggestionDelegate::CheckSize + SuggestionDelegate::CheckGap + 4,
                                       rect.center().y())
                              : QPoint(rect.left() + 3, rect.center().y());
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, at);
        if (twice) {
            QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseRelease(list()->viewport(), Qt::LeftButton, {}, at);
        }
    }
    // Toggles each code in turn through the page. A QVERIFY2 failure returns only from this
    // helper, so the calling test goes on after reporting an unknown code.
    void select(const QStringList& codes) {
        for (const QString& code : codes) {
            const ItemList& items = page()->items();
            auto it = std::find_if(items.begin(), items.end(), [&](const Item& i) { return i.id == code; });
            QVERIFY2(it != items.end(), qPrintable(code));
            page()->toggleItem(*it);
        }
    }
    // Commits a quantity through the row's box: typed, then the focus leaves it.
    void commitQuantity(const QString& code, const QString& text) {
        QtyInput* input = nullptr;
        // The row's box may be created after the selection changes, so its lookup is retried until
        // it exists.
        QTRY_VERIFY((input = page()->selectionTable()->qtyInput(code)));
        input->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(input->hasFocus());
        input->selectAll();
        if (text.isEmpty())
            QTest::keyClick(input, Qt::Key_Delete);
        else
            QTest::keyClicks(input, text);
        // Focusing the reset button takes the focus from the box, which is what commits the typed
        // text.
        page()->resetButton()->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(!input->hasFocus());
    }
    // Codes in the order the table shows, which follows its sort and may differ from the order of
    // selection.
    QStringList tableCodes() const {
        QStringList codes;
        for (const KitLine& row : page()->selectionTable()->selectionModel()->rows())
            codes.append(row.item.id);
        return codes;
    }
    // Only warning cards; notifications of other kinds are left out.
    QList<NotificationCard*> warnings() const {
        QList<NotificationCard*> out;
        for (NotificationCard* card : root->notifications().cards())
            if (card->kind() == Notifications::Kind::Warning)
                out.append(card);
        return out;
    }
    // Null when there is no panel at index, its body is not built yet (bodies are built on first
    // opening), or the body is not a combination body.
    CombinationBody* combinationBody(int index) const {
        CollapsiblePanel* panel = page()->results()->panels().value(index);
        return panel ? qobject_cast<CombinationBody*>(panel->body()) : nullptr;
    }
    void clickHeader(CollapsiblePanel* panel) {
        QVERIFY(panel);
        // A click at (30, 10) on the header bar opens a closed panel and closes an open one.
        QTest::mouseClick(panel->headerBar(), Qt::LeftButton, {}, QPoint(30, 10));
    }

private Q_SLOTS:
    // Runs once before all tests; an empty string means the step succeeded.
    void initTestCase() {
        QCOMPARE(fixture.createDatabase(), QString());
        QCOMPARE(fixture.replace(smallCatalogue()), QString());
    }

    void init() { testsupport::openWindow<SearchPage>(root, u"/search"_s); }
    void cleanup() { root.reset(); }

    // The testers watch each model's signals while the query changes, articles are toggled, a
    // quantity is committed and the selection is reset; any inconsistent change fails the test
    // through QtTest.
    void modelsPassTheTester() {
        select({u"A7"_s, u"12"_s});
        page()->runQualitative();
        auto* suggestions = picker()->suggestions();
        QAbstractItemModelTester a(suggestions, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester b(page()->selectionTable()->selectionModel(),
                                   QAbstractItemModelTester::FailureReportingMode::QtTest);
        clickHeader(page()->results()->panels().value(0));
        QVERIFY(combinationBody(0));
        QAbstractItemModelTester c(combinationBody(0)->kitsTable()->kitsModel(),
                                   QAbstractItemModelTester::FailureReportingMode::QtTest);
        suggestions->setQuery(u"vis"_s);
        suggestions->setQuery(u" "_s);
        select({u"B3"_s, u"A7"_s});
        commitQuantity(u"12"_s, u"3"_s);
        page()->resetSelection();
    }

    // A fresh page: no query, no selection, qualitative mode, no panels. Of the four kits only K0,
    // priced 0, is left out of the searched kits.
    void emptyPageAtStart() {
        QCOMPARE(page()->query(), QString());
        QVERIFY(page()->selection().isEmpty());
        QCOMPARE(page()->resultsMode(), ResultsMode::Qualitative);
        QVERIFY(page()->selectionTable()->isEmptyStateShown());
        QCOMPARE(page()->results()->modeLabel()->text(), u"Qualitative"_s);
        QVERIFY(page()->results()->panels().isEmpty());
        QCOMPARE(picker()->placeholderText(), u"Rechercher"_s);
        // The empty query offers every article, in the item list's order.
        QCOMPARE(picker()->suggestions()->rowCount(), page()->items().size());
        // Only priced kits are searched.
        QStringList priced;
        for (const KitPtr& k : page()->pricedKits())
            priced.append(k->id);
        QCOMPARE(priced, (QStringList{u"K1"_s, u"K2"_s, u"K3"_s}));
    }

    // "vis " with its trailing space matches one article; the popup is 640 px plus a 3 px soft
    // edge on each side. "zzz" matches nothing, which hides the list.
    void typingSetsTheQueryAndOpensTheList() {
        type(u"vis "_s);
        QCOMPARE(page()->query(), u"vis "_s);
        QTRY_VERIFY(picker()->isPopupVisible());
        QCOMPARE(picker()->suggestions()->rowCount(), 1);
        QCOMPARE(picker()->popup()->width() - 2 * 3, 640); // the card, less its soft edge
        type(u"zzz"_s);
        QCOMPARE(picker()->suggestions()->rowCount(), 0);
        QVERIFY(!picker()->isPopupVisible());
        // The clear button empties the box and the query, and every article is offered again.
        auto* clear = picker()->findChild<QToolButton*>();
        QVERIFY(clear);
        QTest::mouseClick(clear, Qt::LeftButton);
        QCOMPARE(picker()->text(), QString());
        QCOMPARE(page()->query(), QString());
        QCOMPARE(picker()->suggestions()->rowCount(), page()->items().size());
    }

    // Clicked articles join at quantity 1 in the order clicked. Ticking and unticking keep the
    // popup open and the box's text as typed.
    void togglingASuggestionTwice() {
        type(u" "_s);
        QTRY_VERIFY(picker()->isPopupVisible());
        clickSuggestion(u"B3"_s);
        clickSuggestion(u"A7"_s);
        QCOMPARE(tableCodes(), (QStringList{u"B3"_s, u"A7"_s}));
        QCOMPARE(page()->selection().find(u"A7"_s)->qty, 1.0);
        // The list stays open with the focus in the box; the ticks follow.
        QVERIFY(picker()->isPopupVisible());
        QVERIFY(picker()->hasFocus());
        QCOMPARE(picker()->text(), u" "_s);
        QCOMPARE(picker()->suggestions()->index(suggestionRow(u"A7"_s)).data(Qt::CheckStateRole).toInt(),
                 int(Qt::Checked));

        // A removed article forgets its quantity: ticked again it comes back at 1, not 5, and at
        // the end of the table.
        commitQuantity(u"A7"_s, u"5"_s);
        QCOMPARE(page()->selection().find(u"A7"_s)->qty, 5.0);
        type(u"vis"_s);
        QTRY_VERIFY(picker()->isPopupVisible());
        clickSuggestion(u"A7"_s);
        QCOMPARE(tableCodes(), QStringList{u"B3"_s});
        QCOMPARE(picker()->suggestions()->index(suggestionRow(u"A7"_s)).data(Qt::CheckStateRole).toInt(),
                 int(Qt::Unchecked));
        clickSuggestion(u"A7"_s);
        // Back at 1, and at the end, as a new article.
        QCOMPARE(tableCodes(), (QStringList{u"B3"_s, u"A7"_s}));
        QCOMPARE(page()->selection().find(u"A7"_s)->qty, 1.0);
        QTRY_COMPARE(page()->selectionTable()->qtyInput(u"A7"_s)->text(), u"1"_s);

        // A quick pair of clicks counts twice: no change in the end, the list still open.
        type(u"vis"_s);
        QTRY_VERIFY(picker()->isPopupVisible());
        clickSuggestion(u"A7"_s, true, true);
        QCOMPARE(tableCodes(), (QStringList{u"B3"_s, u"A7"_s}));
        QVERIFY(picker()->isPopupVisible());
        QCOMPARE(picker()->suggestions()->index(suggestionRow(u"A7"_s)).data(Qt::CheckStateRole).toInt(),
                 int(Qt::Checked));
    }

    // A click on the page's free space, or on its title, takes the focus from a quantity box,
    // which commits.
    void aClickOutsideCommitsTheBox_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("onTitle");
        QTest::addColumn<double>("qty");
        QTest::newRow("a number, free space") << u"7"_s << false << 7.0;
        // Text with no number commits 1, not the 3 committed before.
        QTest::newRow("no number, free space") << u"abc"_s << false << 1.0;
        QTest::newRow("a number, the title") << u"12"_s << true << 12.0;
    }
    void aClickOutsideCommitsTheBox() {
        QFETCH(QString, typed);
        QFETCH(bool, onTitle);
        QFETCH(double, qty);
        select({u"A7"_s});
        commitQuantity(u"A7"_s, u"3"_s);
        QtyInput* input = page()->selectionTable()->qtyInput(u"A7"_s);
        QTest::mouseClick(input, Qt::LeftButton);
        QTRY_VERIFY(input->hasFocus());
        input->selectAll();
        QTest::keyClicks(input, typed);
        QWidget* target = page();
        QPoint at(page()->width() - 4, page()->height() - 4);
        if (onTitle) {
            const auto labels = page()->findChildren<QLabel*>();
            auto it = std::find_if(labels.begin(), labels.end(),
                                   [](QLabel* l) { return l->text() == u"Recherche Kits"_s; });
            QVERIFY(it != labels.end());
            target = *it;
            at = QPoint(5, target->height() / 2);
        }
        // The click must land on the target itself and on none of its children, or it would test
        // another widget.
        QVERIFY(target->childAt(at) == nullptr);
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
        QVERIFY(!input->hasFocus());
        QCOMPARE(page()->selection().find(u"A7"_s)->qty, qty);
        QCOMPARE(input->text(), QtyInput::quantityText(qty));
    }

    // A code as wide as its column, or wider, keeps a gap before the name.
    void aLongSuggestionCodeKeepsAGap_data() {
        QTest::addColumn<QString>("code");
        QTest::newRow("short") << u"A7"_s;
        QTest::newRow("about 100 px") << u"PAUMELLE-110"_s;
        QTest::newRow("wider") << u"PAUMELLE-110-INOX-A4"_s;
    }
    // Paints the delegate twice into white images, once with a name and once without. codeEnd is
    // the rightmost column with any painted pixel in the code-only image; nameStart is the first
    // column where the two images differ, where the name begins. With the code ending at x = 100,
    // the name must start at 106 or later.
    void aLongSuggestionCodeKeepsAGap() {
        QFETCH(QString, code);
        QStandardItemModel model;
        auto* item = new QStandardItem;
        item->setData(code, SuggestionModel::CodeRole);
        item->setData(u"Paumelle"_s, SuggestionModel::NameRole);
        item->setData(Qt::Unchecked, Qt::CheckStateRole);
        model.appendRow(item);
        SuggestionDelegate delegate;
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 640, SuggestionDelegate::RowHeight);
        option.font = picker()->font();
        const auto paint = [&](const QString& name) {
            model.item(0)->setData(name, SuggestionModel::NameRole);
            QImage image(option.rect.size(), QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            delegate.paint(&painter, option, model.index(0, 0));
            return image;
        };
        const QImage withName = paint(u"Paumelle"_s);
        const QImage codeOnly = paint(QString());
        int codeEnd = -1, nameStart = -1;
        for (int x = 0; x < withName.width(); ++x)
            for (int y = 0; y < withName.height(); ++y) {
                if (codeOnly.pixel(x, y) != qRgb(255, 255, 255))
                    codeEnd = x;
                if (nameStart < 0 && withName.pixel(x, y) != codeOnly.pixel(x, y))
                    nameStart = x;
            }
        QVERIFY(codeEnd > 0 && nameStart > 0);
        QVERIFY2(nameStart - codeEnd >= 6, qPrintable(QString::number(nameStart - codeEnd)));
    }

    // Codes that read as integers come first; the others keep their order of selection, as
    // quantityCommits shows with 12, B3, A7.
    void anIntegerLikeCodeListsFirst() {
        select({u"A7"_s, u"12"_s});
        QCOMPARE(tableCodes(), (QStringList{u"12"_s, u"A7"_s}));
        QCOMPARE(page()->selection().keys(), (QStringList{u"12"_s, u"A7"_s}));
    }

    void choosingPutsTheNameIntoTheBox_data() {
        QTest::addColumn<bool>("byKeys");
        QTest::newRow("arrow keys and Enter") << true;
        QTest::newRow("click on the row's margin") << false;
    }
    // Both ways fill the box with the article's name and close the list without selecting it; the
    // query keeps the typed "m8", not the name shown.
    void choosingPutsTheNameIntoTheBox() {
        QFETCH(bool, byKeys);
        type(u"m8"_s);
        QTRY_VERIFY(picker()->isPopupVisible());
        if (byKeys) {
            QCOMPARE(picker()->activeRow(), -1);
            QTest::keyClick(picker(), Qt::Key_Down);
            QCOMPARE(picker()->activeRow(), 0);
            QTest::keyClick(picker(), Qt::Key_Return);
        } else {
            clickSuggestion(u"12"_s, false);
        }
        QCOMPARE(picker()->text(), u"Écrou M8"_s);
        QVERIFY(!picker()->isPopupVisible());
        QVERIFY(page()->selection().isEmpty());
        QCOMPARE(page()->query(), u"m8"_s);
    }

    // Escape hides the list and Down opens it again; a click elsewhere on the page hides it too.
    void escapeAndAClickOutsideCloseTheList() {
        type(u"a"_s);
        QTRY_VERIFY(picker()->isPopupVisible());
        QTest::keyClick(picker(), Qt::Key_Escape);
        QVERIFY(!picker()->isPopupVisible());
        QTest::keyClick(picker(), Qt::Key_Down);
        QVERIFY(picker()->isPopupVisible());
        QTest::mouseClick(page()->results(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!picker()->isPopupVisible());
    }

    // The rows expect: a space groups digits ("1 000" gives 1000); reading stops at a comma ("2,5"
    // gives 2) and at letters ("12abc" gives 12); no number gives 1; negatives and 0 are kept;
    // "0x1A" reads as hexadecimal, 26.
    void quantityCommits_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("qty");
        QTest::newRow("1 000") << u"1 000"_s << 1000.0;
        QTest::newRow("2,5") << u"2,5"_s << 2.0;
        QTest::newRow("12abc") << u"12abc"_s << 12.0;
        QTest::newRow("abc") << u"abc"_s << 1.0;
        QTest::newRow("empty") << QString() << 1.0;
        QTest::newRow("-3") << u"-3"_s << -3.0;
        QTest::newRow("0") << u"0"_s << 0.0;
        QTest::newRow("0x1A") << u"0x1A"_s << 26.0;
    }
    void quantityCommits() {
        QFETCH(QString, text);
        QFETCH(double, qty);
        select({u"B3"_s, u"A7"_s, u"12"_s});
        commitQuantity(u"A7"_s, text);
        QCOMPARE(page()->selection().find(u"A7"_s)->qty, qty);
        // A commit changes only the quantity, never the order of the selection.
        QCOMPARE(page()->selection().keys(), (QStringList{u"12"_s, u"B3"_s, u"A7"_s}));
        QCOMPARE(page()->selectionTable()->qtyInput(u"A7"_s)->text(), QtyInput::quantityText(qty));
    }

    // A committed quantity shows whole in its box, up to the bound, which a number typed beyond
    // it commits; the box stays inside its cell.
    void largeQuantitiesShowWhole_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("qty");
        QTest::newRow("a million") << u"1000000"_s << 1e6;
        QTest::newRow("the bound") << u"2147483647"_s << 2147483647.0;
        // Typed values are held to ±2147483647, the largest signed 32-bit integer; the rows expect
        // that bound to be committed for any number beyond it.
        QTest::newRow("beyond the bound") << u"99999999999"_s << 2147483647.0;
        QTest::newRow("beyond the negative bound") << u"-99999999999"_s << -2147483647.0;
    }
    void largeQuantitiesShowWhole() {
        QFETCH(QString, typed);
        QFETCH(double, qty);
        select({u"A7"_s, u"12"_s});
        commitQuantity(u"A7"_s, typed);
        QCOMPARE(page()->selection().find(u"A7"_s)->qty, qty);
        SelectionTable* table = page()->selectionTable();
        QtyInput* input = table->qtyInput(u"A7"_s);
        QCOMPARE(input->text(), QtyInput::quantityText(qty));
        QVERIFY(page()->selectionCard()->grab().save(screenshotPath(
            u"quantity-"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-') + u".png"_s)));
        QTRY_VERIFY2(tablechecks::boxShowsWhole(input), qPrintable(QString::number(input->width())));
        for (const QString& code : {u"A7"_s, u"12"_s}) {
            // 12 is on row 0 because integer-like codes come first, and A7 on row 1.
            const QModelIndex cell =
                table->model()->index(code == u"12"_s ? 0 : 1, SelectionModel::QtyColumn);
            QVERIFY(table->visualRect(cell).contains(table->qtyInput(code)->geometry()));
        }
    }

    // The results' tables show the bound whole: the kits' units, the surplus and "Cmdée".
    void largeQuantitiesShowWholeInTheResults() {
        select({u"12"_s});
        commitQuantity(u"12"_s, u"2147483647"_s);
        page()->runQualitative();
        CollapsiblePanel* panel = page()->results()->panels().value(0);
        clickHeader(panel);
        CombinationBody* body = combinationBody(0);
        QVERIFY(body);
        QTRY_COMPARE(tablechecks::hiddenTexts(body->kitsTable()), QStringList());
        QTest::mouseClick(body->surplusTrigger(), Qt::LeftButton);
        ItemsTable* surplus = body->surplusButton()->content()->findChild<ItemsTable*>();
        // Gives the dialog a moment to lay out before the screenshot; the checks below retry on
        // their own.
        QTest::qWait(50);
        QVERIFY(root->grab().save(screenshotPath(u"quantity-surplus.png"_s)));
        QTRY_COMPARE(tablechecks::hiddenTexts(surplus->view()), QStringList());
        const QList<KitLine>& extra = surplus->model()->rows();
        // Requires a surplus above a billion, so the wide numbers really appear in the table being
        // checked.
        QVERIFY(std::any_of(extra.begin(), extra.end(), [](const KitLine& l) { return l.qty > 1e9; }));
        body->surplusButton()->setOpen(false);
        ModalButton* composition = body->kitsTable()->compositionButton(0);
        QTest::mouseClick(composition->trigger(), Qt::LeftButton);
        ItemsTable* lines = composition->content()->findChild<ItemsTable*>();
        QTRY_COMPARE(tablechecks::hiddenTexts(lines->view()), QStringList());
        composition->setOpen(false);
    }

    // Tab walks the rows' boxes and delete buttons in the order the rows show.
    void tabFollowsTheRows() {
        // Selected as A7, 12, B3 and shown as 12, A7, B3, so the walk from 12's box covers the
        // rest of the table.
        select({u"A7"_s, u"12"_s, u"B3"_s});
        SelectionTable* table = page()->selectionTable();
        auto walk = [&](const QString& from, int steps) {
            QWidget* start = table->qtyInput(from);
            start->setFocus(Qt::TabFocusReason);
            QStringList seen;
            for (int i = 0; i < steps; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QWidget* focus = QApplication::focusWidget();
                QString name = u"?"_s;
                for (const QString& code : tableCodes()) {
                    if (focus == table->qtyInput(code))
                        name = code + u" qty"_s;
                    else if (focus == table->deleteButton(code))
                        name = code + u" delete"_s;
                }
                seen.append(name);
            }
            return seen;
        };
        QTRY_VERIFY(table->qtyInput(u"B3"_s));
        QCOMPARE(walk(u"12"_s, 5),
                 (QStringList{u"12 delete"_s, u"A7 qty"_s, u"A7 delete"_s, u"B3 qty"_s, u"B3 delete"_s}));
        // Sorted by code in descending order, the rows read B3, A7, 12 and the tab order follows;
        // Backtab from 12's delete button goes to its box.
        table->sortHeader()->setSort(SelectionModel::CodeColumn, Qt::DescendingOrder);
        QTRY_COMPARE(walk(u"B3"_s, 5),
                     (QStringList{u"B3 delete"_s, u"A7 qty"_s, u"A7 delete"_s, u"12 qty"_s, u"12 delete"_s}));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), table->qtyInput(u"12"_s));
    }

    // Digits typed after a click on a row, a sort or a row's removal reach no quantity box.
    void keysReachOnlyAFocusedBox() {
        // Each entry pairs the committed quantity with the box's text, for example "2/2", so both
        // the value and what is shown are compared.
        select({u"A7"_s, u"12"_s, u"B3"_s});
        commitQuantity(u"A7"_s, u"2"_s);
        commitQuantity(u"12"_s, u"-3"_s);
        SelectionTable* table = page()->selectionTable();
        const auto quantities = [&] {
            QStringList out;
            for (const QString& code : tableCodes()) {
                QtyInput* input = table->qtyInput(code);
                out.append(QtyInput::quantityText(page()->selection().find(code)->qty) + u'/' +
                           (input ? input->text() : QString()));
            }
            return out;
        };
        const QStringList before = quantities();
        // Before each key, no box may hold the focus; a QVERIFY2 failure here returns only from
        // the lambda.
        const auto typeDigits = [&] {
            for (char c : {'1', '4'}) {
                QWidget* focus = QApplication::focusWidget();
                QVERIFY(focus);
                QVERIFY2(!qobject_cast<QtyInput*>(focus), "a quantity box has the focus");
                QTest::keyClick(focus, c);
            }
        };
        const QRect name = table->visualRect(table->model()->index(1, SelectionModel::NameColumn));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, name.center());
        QHeaderView* header = table->horizontalHeader();
        // Clicks the quantity header and then the code header, typing digits after each sort.
        for (int column : {int(SelectionModel::QtyColumn), int(SelectionModel::CodeColumn)}) {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(column) + 20, header->height() / 2));
            typeDigits();
        }
        QCOMPARE(quantities(), before);
        // Removes the first row shown, so the two rows left must keep their quantities, which are
        // before.mid(1).
        QAbstractButton* remove = table->deleteButton(tableCodes().first());
        QTest::mouseClick(remove, Qt::LeftButton);
        QTRY_COMPARE(tableCodes().size(), 2);
        typeDigits();
        QCOMPARE(quantities(), before.mid(1));
    }

    // No cell keeps a tint of its own after a click into a box and sorts: the cells around
    // the boxes stay white, whatever the current cell.
    void noStrayCellTint() {
        // Clicks into a box, sorts, makes the cell beside a box current and sorts again, then
        // checks the top-left pixel of each quantity and delete cell.
        select({u"B3"_s, u"A7"_s, u"12"_s});
        commitQuantity(u"A7"_s, u"5"_s);
        commitQuantity(u"B3"_s, u"2"_s);
        SelectionTable* table = page()->selectionTable();
        QtyInput* input = table->qtyInput(u"A7"_s);
        QTest::mouseClick(input, Qt::LeftButton);
        QTRY_VERIFY(input->hasFocus());
        QHeaderView* header = table->horizontalHeader();
        const QPoint qty(header->sectionViewportPosition(SelectionModel::QtyColumn) + 20,
                         header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, qty);
        // A click beside a box makes its cell the current one.
        const QRect cell = table->visualRect(table->model()->index(2, SelectionModel::QtyColumn));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 2, cell.center().y()));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, qty);
        // Moves the pointer away and waits, so no hover tint and no pending paint is in the
        // picture.
        QTest::mouseMove(page()->resetButton());
        QTest::qWait(20);
        const QImage picture = table->viewport()->grab().toImage();
        picture.save(testsupport::screenshotPath(u"selection-sorted.png"_s));
        for (int r = 0; r < table->model()->rowCount(); ++r) {
            for (int column : {int(SelectionModel::QtyColumn), int(SelectionModel::DeleteColumn)}) {
                const QRect rect = table->visualRect(table->model()->index(r, column));
                const QPoint corner = rect.topLeft() + QPoint(1, 2);
                QCOMPARE(picture.pixelColor(corner), QColor(Qt::white));
            }
        }
    }

    // The delete button is created with its row, so its lookup is retried until it exists.
    void deleteButtonRemovesItsRow() {
        select({u"B3"_s, u"A7"_s});
        QAbstractButton* remove = nullptr;
        QTRY_VERIFY((remove = page()->selectionTable()->deleteButton(u"B3"_s)));
        QTest::mouseClick(remove, Qt::LeftButton);
        QCOMPARE(tableCodes(), QStringList{u"A7"_s});
    }

    void emptySelectionOnlyWarns_data() {
        QTest::addColumn<bool>("qualitative");
        QTest::addColumn<int>("key"); // 0: a click
        QTest::newRow("Qualitative") << true << 0;
        QTest::newRow("Quantitative") << false << 0;
        QTest::newRow("Enter on Qualitative") << true << int(Qt::Key_Return);
        QTest::newRow("Space on Quantitative") << false << int(Qt::Key_Space);
    }
    // Key 0 clicks the button; any other key activates it while focused. Either search with
    // nothing selected gives one warning, with no description, and leaves the mode and the empty
    // panels as they were.
    void emptySelectionOnlyWarns() {
        QFETCH(bool, qualitative);
        QFETCH(int, key);
        QPushButton* button = qualitative ? page()->qualitativeButton() : page()->quantitativeButton();
        if (key) {
            button->setFocus(Qt::TabFocusReason);
            QTest::keyClick(button, Qt::Key(key));
        } else {
            QTest::mouseClick(button, Qt::LeftButton);
        }
        QCOMPARE(warnings().size(), 1);
        QCOMPARE(warnings()[0]->message(), u"Aucun article sélectionné"_s);
        QCOMPARE(warnings()[0]->description(), QString());
        QCOMPARE(page()->resultsMode(), ResultsMode::Qualitative);
        QVERIFY(page()->results()->panels().isEmpty());
    }

    // Reset empties the selection but keeps the query, the box's text and the panels; a later
    // search on the empty selection only warns and leaves the quantitative panels shown.
    void resetKeepsTheResults() {
        type(u"vis"_s);
        select({u"A7"_s});
        QTest::mouseClick(page()->quantitativeButton(), Qt::LeftButton);
        QCOMPARE(page()->results()->panelKeys(), QStringList{u"A7"_s});
        QTest::mouseClick(page()->resetButton(), Qt::LeftButton);
        QVERIFY(page()->selection().isEmpty());
        QVERIFY(page()->selectionTable()->isEmptyStateShown());
        QCOMPARE(page()->query(), u"vis"_s);
        QCOMPARE(picker()->text(), u"vis"_s);
        QCOMPARE(page()->results()->panelKeys(), QStringList{u"A7"_s});
        QTest::mouseClick(page()->qualitativeButton(), Qt::LeftButton);
        QCOMPARE(warnings().size(), 1);
        QCOMPARE(page()->resultsMode(), ResultsMode::Quantitative);
        QCOMPARE(page()->results()->panelKeys(), QStringList{u"A7"_s});
    }

    void quantitativePanels() {
        // K1 answers for 12 (4 units beat K3's 2); K2 for A7 (10 beat 4); Z0 is held only by a kit
        // priced 0 and gets no panel.
        select({u"A7"_s, u"Z0"_s, u"12"_s});
        page()->runQuantitative();
        SearchResults* results = page()->results();
        QCOMPARE(results->modeLabel()->text(), u"Quantitative"_s);
        QCOMPARE(results->panelKeys(), (QStringList{u"12"_s, u"A7"_s}));
        CollapsiblePanel* panel = results->panel(u"12"_s);
        QVERIFY(!panel->isOpen());
        QVERIFY(!panel->body());
        clickHeader(panel);
        QVERIFY(panel->isOpen());
        auto* body = qobject_cast<BestKitBody*>(panel->body());
        QVERIFY(body);
        QCOMPARE(body->kitLabel()->text(), u"K1 - Kit fixation"_s);
        // K1's stored price of 10 times 1.19.
        QCOMPARE(body->priceCell()->text(), u"11.90"_s);
        ItemsTableModel* lines = body->itemsTable()->model();
        QVERIFY(!lines->hasQuery());
        QCOMPARE(lines->rowCount(), 2);
        // Only the row of the article the panel answers for has a background.
        for (int r = 0; r < 2; ++r)
            QCOMPARE(lines->index(r, 0).data(Qt::BackgroundRole).isValid(),
                     lines->rows()[r].item.id == u"12"_s);
    }

    // Z0 is held only by K0, which is not searched, so the one combination has no kit, costs 0.00
    // and has no surplus.
    void theSingleEmptyCombination() {
        select({u"Z0"_s});
        page()->runQualitative();
        SearchResults* results = page()->results();
        QCOMPARE(results->panels().size(), 1);
        CollapsiblePanel* panel = results->panels()[0];
        const QList<QLabel*> labels = panel->headerWidget()->findChildren<QLabel*>();
        QCOMPARE(labels.value(0)->text(), u"Combinaison 1"_s);
        QCOMPARE(panel->headerWidget()->findChild<PriceCell*>()->text(), u"0.00"_s);
        clickHeader(panel);
        CombinationBody* body = combinationBody(0);
        QVERIFY(body);
        QVERIFY(body->surplusButton()->isHidden());
        QVERIFY(body->kitsTable()->isEmptyStateShown());
    }

    void surplusDialog() {
        // 12 wanted 3: K1 or K3 brings more than wanted.
        select({u"12"_s});
        commitQuantity(u"12"_s, u"3"_s);
        page()->runQualitative();
        SearchResults* results = page()->results();
        QVERIFY(!results->panels().isEmpty());
        clickHeader(results->panels()[0]);
        CombinationBody* body = combinationBody(0);
        QVERIFY(body);
        QVERIFY(!body->surplusButton()->isHidden());
        const qsizetype n = body->combination()->extra.size();
        QVERIFY(n >= 1);
        QCOMPARE(body->surplusTrigger()->text(),
                 u"Voir les "_s + QString::number(n) + u" articles en surplus"_s);
        QTest::mouseClick(body->surplusTrigger(), Qt::LeftButton);
        QVERIFY(body->surplusButton()->isOpen());
        QWidget* content = body->surplusButton()->content();
        QCOMPARE(content->findChild<QLabel*>()->text(), u"Articles en surplus"_s);
        ItemsTableModel* rows = content->findChild<ItemsTable*>()->model();
        QVERIFY(!rows->hasQuery());
        QCOMPARE(rows->rowCount(), int(n));
        QCOMPARE(rows->rows()[0].qty, body->combination()->extra.values()[0].qty);
        body->surplusButton()->setOpen(false);
    }

    // A panel's open state is kept per key across searches of either kind. Rerunning the same kind
    // keeps even the body object, and closing a panel forgets its key.
    void panelsOpenAgainAfterASearchOfTheOtherKind() {
        select({u"A7"_s, u"12"_s});
        page()->runQualitative();
        SearchResults* results = page()->results();
        const QString first = results->panelKeys().value(0);
        clickHeader(results->panels()[0]);
        QWidget* body = results->panels()[0]->body();
        QVERIFY(body);
        page()->runQualitative(); // same panels, same body, still open
        QCOMPARE(results->panelKeys().value(0), first);
        QVERIFY(results->panels()[0]->isOpen());
        QCOMPARE(results->panels()[0]->body(), body);

        page()->runQuantitative();
        QCOMPARE(results->panelKeys(), (QStringList{u"12"_s, u"A7"_s}));
        QVERIFY(!results->panel(u"12"_s)->isOpen());
        clickHeader(results->panel(u"A7"_s));
        page()->runQualitative();
        QVERIFY(results->panel(first)->isOpen());
        QVERIFY(results->panel(first)->body());
        page()->runQuantitative();
        QVERIFY(results->panel(u"A7"_s)->isOpen());
        QVERIFY(!results->panel(u"12"_s)->isOpen());
        // Closing removes the key for later searches too.
        clickHeader(results->panel(u"A7"_s));
        page()->runQuantitative();
        QVERIFY(!results->panel(u"A7"_s)->isOpen());
    }

    // A panel's body, built when it first opens, comes next to its header for Tab.
    void tabEntersAnOpenPanelsBody() {
        // The second panel is opened first, so the bodies are built out of panel order; Tab from
        // each header must still go into that panel's own body.
        select({u"A7"_s, u"12"_s});
        page()->runQualitative();
        SearchResults* results = page()->results();
        QVERIFY(results->panels().size() >= 2);
        CollapsiblePanel* first = results->panels()[0];
        CollapsiblePanel* second = results->panels()[1];
        clickHeader(second);
        clickHeader(first);
        QVERIFY(first->body() && second->body());
        for (CollapsiblePanel* panel : {first, second}) {
            panel->headerBar()->setFocus(Qt::TabFocusReason);
            QTest::keyClick(panel->headerBar(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            QVERIFY2(focus && panel->body()->isAncestorOf(focus),
                     focus ? focus->metaObject()->className() : "no focus");
        }
        // Backwards from the first widget of the body: its own header.
        first->headerBar()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(first->headerBar(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), first->headerBar());
    }

    void compositionDialogFollowsTheSelection() {
        select({u"A7"_s});
        page()->runQualitative();
        SearchResults* results = page()->results();
        const QStringList keys = results->panelKeys();
        clickHeader(results->panels()[0]);
        CombinationBody* body = combinationBody(0);
        QVERIFY(body);
        ModalButton* composition = body->kitsTable()->compositionButton(0);
        QVERIFY(composition);
        const KitPtr kit = body->kitsTable()->kitsModel()->rows()[0].kit;

        // The "ordered" column's text on the row of code in the composition dialog, or an empty
        // text when the article is missing.
        auto ordered = [&](const QString& code) {
            ItemsTable* table = composition->content()->findChild<ItemsTable*>();
            ItemsTableModel* model = table->model();
            for (int r = 0; r < model->rowCount(); ++r)
                if (model->rows()[r].item.id == code)
                    return model->index(r, ItemsTableModel::OrderedColumn).data().toString();
            return QString();
        };
        QTest::mouseClick(composition->trigger(), Qt::LeftButton);
        QVERIFY(composition->isOpen());
        QCOMPARE(composition->content()->findChild<QLabel*>()->text(), kit->id + u": "_s + kit->name);
        QCOMPARE(ordered(u"A7"_s), u"1"_s);
        composition->setOpen(false);

        // Changing a quantity leaves the panels as they were; the dialog, opened again, shows the
        // new quantity grouped as "1 200".
        commitQuantity(u"A7"_s, u"1200"_s);
        QCOMPARE(results->panelKeys(), keys);
        QTest::mouseClick(composition->trigger(), Qt::LeftButton);
        QCOMPARE(ordered(u"A7"_s), u"1 200"_s);
        composition->setOpen(false);
    }

    // A long kit name wraps in the composition dialog's heading instead of running off the card.
    void compositionHeadingWraps() {
        auto kit = std::make_shared<Kit>();
        kit->id = u"PL245"_s;
        kit->name = u"Kit très complet d'installation électrique pour maison individuelle "
                    "avec tableau, protections et accessoires de pose"_s;
        kit->price = 10;
        kit->items.insert(u"A7"_s, KitLine{Item{u"A7"_s, u"Vis à bois"_s, 0.5}, 4});
        root->resize(700, 800);
        ModalButton button(
            new QPushButton(u"Voir"_s), [kit] { return KitsTable::makeComposition(*kit, Selection()); },
            page());
        button.setOpen(true);
        QLabel* heading = button.content()->findChild<QLabel*>();
        QVERIFY(heading);
        QCOMPARE(heading->text(), kit->id + u": "_s + kit->name);
        QWidget* card = button.dialog()->card();
        QTRY_VERIFY(card->isVisible());
        // The dialog's card is the 700 px window less 32 px.
        QCOMPARE(card->width(), 700 - 32);
        const QRect shown(heading->mapTo(card, QPoint(0, 0)), heading->size());
        QVERIFY2(shown.right() < card->width(), qPrintable(QString::number(shown.right())));
        // The whole text shows: on one line when it fits, else wrapped within the label.
        const bool oneLine = heading->fontMetrics().horizontalAdvance(heading->text()) <= heading->width();
        QVERIFY(oneLine ||
                (heading->wordWrap() && heading->height() >= heading->heightForWidth(heading->width())));
        button.setOpen(false);
    }

    // Long article and kit names wrap in a quantitative panel: a narrow card keeps its width.
    void longNamesWrapInAQuantitativePanel() {
        // A SearchResults of its own in a 420 px window: its minimum width must not exceed 420, so
        // long names wrap instead of widening the card.
        const QString longName =
            u"Kit très complet d'installation électrique pour maison individuelle avec tableau"_s;
        auto kit = std::make_shared<Kit>();
        kit->id = u"PL245"_s;
        kit->name = longName;
        kit->price = 10;
        const Item item{u"V9"_s, u"Tige filetée M8 "_s + longName, 2.4};
        kit->items.insert(u"V9"_s, KitLine{item, 100});
        BestKitMap best;
        best.insert(u"V9"_s, BestKit{item, kit});
        const Selection selection;
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* results = new SearchResults(&selection, &window);
        layout->addWidget(results);
        results->setResults(ResultsMode::Quantitative, nullptr, &best);
        results->panels()[0]->setOpen(true);
        window.resize(420, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.minimumSizeHint().width() <= 420);
        auto* body = qobject_cast<BestKitBody*>(results->panels()[0]->body());
        QVERIFY(body);
        const QLabel* title = results->panels()[0]->headerWidget()->findChild<QLabel*>();
        for (const QLabel* label : {title, static_cast<const QLabel*>(body->kitLabel())}) {
            QVERIFY(label->wordWrap());
            QVERIFY(label->height() >= label->heightForWidth(label->width()));
        }
        QCOMPARE(body->kitLabel()->text(), u"PL245 - "_s + longName);
    }

    // Codes show whole in every table of the results and its dialogs, the names take the rest
    // (wrapping in the kits tables) and no title is cut, in a narrow and in a wide window, with
    // long codes and long names.
    void resultsTablesShowCodesWhole_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("800 px") << 800;
        QTest::newRow("1280 px") << 1280;
        QTest::newRow("1920 px") << 1920;
    }
    void resultsTablesShowCodesWhole() {
        QFETCH(int, width);
        root->resize(width, 900);
        const QString longName =
            u"Kit énorme d'outillage professionnel pour l'atelier, avec servante d'atelier "
            "sept tiroirs, clés mixtes, douilles, tournevis isolés, pinces, marteaux, "
            "niveaux, mètres rubans, scies, limes, forets pour métal, bois et béton, "
            "et ses accessoires de rangement inclus"_s;
        // Pins the name's length, so the test keeps using a name this long.
        QCOMPARE(longName.size(), 260);
        const auto makeKit = [](const QString& code, const QString& name, double price,
                                const QList<KitLine>& lines) {
            auto kit = std::make_shared<Kit>();
            kit->id = code;
            kit->name = name;
            kit->price = price;
            for (const KitLine& l : lines)
                kit->items.insert(l.item.id, l);
            return kit;
        };
        const KitLine longArticle{Item{u"ART-TIGE-M8-INOX-A4"_s, longName, 2.4}, 12};
        const KitLine shortArticle{Item{u"A7"_s, u"Vis à bois"_s, 0.5}, 4};
        const KitPtr out = makeKit(u"K-OUT-01"_s, longName, 1234.56, {longArticle, shortArticle});
        const KitPtr lamp =
            makeKit(u"KIT-ECLAIRAGE-EXT-2024"_s, u"Kit éclairage extérieur"_s, 89.9, {shortArticle});
        CodeMap<KitBucket> buckets;
        buckets.insert(out->id, KitBucket{out, 12});
        buckets.insert(lamp->id, KitBucket{lamp, 3});
        // The combination and the best-kit map are built by hand, so the long codes and names
        // appear in every table without a search.
        QList<KitCombination> combinations{KitCombination(buckets)};
        combinations[0].extra.insert(longArticle.item.id, longArticle);
        BestKitMap best;
        best.insert(longArticle.item.id, BestKit{longArticle.item, out});
        SearchResults* results = page()->results();
        const QString tag = QString::number(width);

        results->setResults(ResultsMode::Qualitative, &combinations, nullptr);
        clickHeader(results->panels().value(0));
        CombinationBody* body = combinationBody(0);
        QVERIFY(body);
        QString last; // what the last check found cut
        // Keeps the cut texts for the failure message, since QTRY_VERIFY2 evaluates its message
        // after the last try.
        const auto allShown = [&](const QStringList& cut) {
            last = cut.join(u"; "_s);
            return cut.isEmpty();
        };
        // Every column can be reached and the table's right edge stays inside the window.
        const auto fitsItsPlace = [&](const SortableTableView* view) {
            const QRect shown(view->mapTo(root.get(), QPoint(0, 0)), view->size());
            return tablechecks::columnsReachable(view) && shown.right() < root->width();
        };
        QTest::qWait(50);
        QVERIFY(root->grab().save(screenshotPath(u"codes-kits-"_s + tag + u".png"_s)));
        QTRY_VERIFY2(allShown(tablechecks::hiddenTexts(body->kitsTable())), qPrintable(last));
        QVERIFY(fitsItsPlace(body->kitsTable()));

        QTest::mouseClick(body->surplusTrigger(), Qt::LeftButton);
        ItemsTable* surplus = body->surplusButton()->content()->findChild<ItemsTable*>();
        QTRY_VERIFY2(allShown(tablechecks::hiddenTexts(surplus->view())), qPrintable(last));
        QVERIFY(fitsItsPlace(surplus->view()));
        body->surplusButton()->setOpen(false);

        ModalButton* composition = body->kitsTable()->compositionButton(0);
        QTest::mouseClick(composition->trigger(), Qt::LeftButton);
        ItemsTable* lines = composition->content()->findChild<ItemsTable*>();
        QTest::qWait(50);
        QVERIFY(root->grab().save(screenshotPath(u"codes-composition-"_s + tag + u".png"_s)));
        QTRY_VERIFY2(allShown(tablechecks::hiddenTexts(lines->view())), qPrintable(last));
        QVERIFY(fitsItsPlace(lines->view()));
        composition->setOpen(false);

        results->setResults(ResultsMode::Quantitative, nullptr, &best);
        clickHeader(results->panels().value(0));
        auto* bestBody = qobject_cast<BestKitBody*>(results->panels().value(0)->body());
        QVERIFY(bestBody);
        QTest::qWait(50);
        QVERIFY(root->grab().save(screenshotPath(u"codes-quantitative-"_s + tag + u".png"_s)));
        QTRY_VERIFY2(allShown(tablechecks::hiddenTexts(bestBody->itemsTable()->view())), qPrintable(last));
        QVERIFY(fitsItsPlace(bestBody->itemsTable()->view()));
    }

    // The page scrolls only when its content is taller than the window: long names that wrap,
    // in open panels or after "Réinitialiser", leave the page unscrolled and the cards' widths.
    void thePageScrollsOnlyWhenItMust_data() {
        QTest::addColumn<QSize>("window");
        QTest::newRow("1280 x 900") << QSize(1280, 900);
        QTest::newRow("1920 x 800") << QSize(1920, 800);
        QTest::newRow("800 x 1400") << QSize(800, 1400);
    }
    void thePageScrollsOnlyWhenItMust() {
        QFETCH(QSize, window);
        // Adds a kit whose articles have long names; until the page has reloaded, holdsV9 stays
        // false.
        const QString longName = u"Kit d'outillage pour l'atelier, avec servante, clés mixtes, douilles"_s;
        QJsonArray catalogue = smallCatalogue();
        catalogue.append(kit(u"K-OUT-01"_s, longName, 10,
                             {line(u"V9"_s, u"Tige filetée "_s + longName, 2.4, 100),
                              line(u"V8"_s, u"Rallonge "_s + longName, 1, 5)}));
        const auto holdsV9 = [&] {
            const ItemList& items = page()->items();
            return std::any_of(items.begin(), items.end(), [](const Item& i) { return i.id == u"V9"_s; });
        };
        QCOMPARE(fixture.replace(catalogue), QString());
        // The next test's window loads the usual catalogue, whatever happens here.
        const auto restore = qScopeGuard([this] { fixture.replace(smallCatalogue()); });
        root->provider().refresh();
        QTRY_VERIFY(holdsV9() && page()->pricedKits().size() == 4);
        root->resize(window);
        auto* scroll = root->findChild<QScrollArea*>(u"layoutScroll"_s);
        QVERIFY(scroll);
        // Everything that the layouts have asked for, done.
        const auto settle = [] {
            for (int i = 0; i < 10; ++i) {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                QCoreApplication::processEvents();
            }
        };
        select({u"V9"_s, u"V8"_s});
        settle();
        const int cardWidth = page()->selectionCard()->width();
        page()->runQuantitative();
        for (CollapsiblePanel* panel : page()->results()->panels())
            clickHeader(panel);
        for (const bool reset : {false, true}) {
            if (reset)
                QTest::mouseClick(page()->resetButton(), Qt::LeftButton);
            settle();
            QVERIFY(root->grab().save(screenshotPath(u"page-scroll-"_s + QString::number(window.width()) +
                                                     (reset ? u"-reset.png"_s : u"-open.png"_s))));
            QWidget* content = scroll->widget();
            // The height the content needs at the scroll area's width must fit without scrolling,
            // both with the panels open and after reset.
            const int needed = content->heightForWidth(scroll->width());
            QVERIFY2(needed <= scroll->height(), qPrintable(QString::number(needed)));
            QVERIFY(!scroll->verticalScrollBar()->isVisible());
            QCOMPARE(page()->selectionCard()->width(), cardWidth);
            QCOMPARE(page()->resultsCard()->width(), cardWidth);
            // Nothing cut at the bottom either.
            for (QWidget* card : {page()->selectionCard(), page()->resultsCard()})
                QVERIFY(card->height() >= card->heightForWidth(card->width()));
        }
    }

    // 200 rows with quantity i each. Widgets exist only for the rows in view: about 500 px of rows
    // plus 2. Scrolling to the end creates R199's box showing "199" and drops R0's.
    void onlyTheRowsInViewHaveWidgets() {
        Selection many;
        for (int i = 0; i < 200; ++i) {
            const QString code = u"R"_s + QString::number(i);
            many.insert(code, KitLine{Item{code, u"Article "_s + code, 1}, double(i)});
        }
        page()->setSelectedItems(many);
        SelectionTable* table = page()->selectionTable();
        QTRY_VERIFY(table->rowsWithWidgets() > 0);
        QVERIFY(table->rowsWithWidgets() <= 500 / SelectionTable::SelectionRowHeight + 2);
        // The table stays about 500 px tall plus its header, instead of growing with its rows.
        QVERIFY(table->height() <= 500 + table->horizontalHeader()->height() + 2);
        table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
        QTRY_VERIFY(table->qtyInput(u"R199"_s));
        QCOMPARE(table->qtyInput(u"R199"_s)->text(), u"199"_s);
        QVERIFY(!table->qtyInput(u"R0"_s));
    }

    // K9, priced 3, makes four searched kits and adds N1 to the suggestions; restoring the
    // catalogue brings the count back to 3.
    void followsTheCatalogue() {
        QJsonArray changed = smallCatalogue();
        changed.append(kit(u"K9"_s, u"Kit neuf"_s, 3, {line(u"N1"_s, u"Nouveauté"_s, 1, 1)}));
        QCOMPARE(fixture.replace(changed), QString());
        root->provider().refresh();
        QTRY_VERIFY(std::any_of(page()->items().begin(), page()->items().end(),
                                [](const Item& i) { return i.id == u"N1"_s; }));
        QCOMPARE(picker()->suggestions()->rowCount(), page()->items().size());
        QCOMPARE(page()->pricedKits().size(), 4);
        QCOMPARE(fixture.replace(smallCatalogue()), QString());
        root->provider().refresh();
        QTRY_COMPARE(page()->pricedKits().size(), 3);
    }

    void leavingAndComingBackStartsAfresh() {
        select({u"A7"_s});
        page()->runQualitative();
        // The search entry of the menu, on the search page, keeps everything.
        QPointer<SearchPage> shown = page();
        QTest::mouseClick(root->routerView()->mainLayout()->entry(u"menu-search"_s), Qt::LeftButton);
        QCOMPARE(page(), shown.data());
        QCOMPARE(page()->selection().size(), 1);
        // Leaving with a quantity being typed: the page goes without a fault.
        QtyInput* input = nullptr;
        QTRY_VERIFY((input = page()->selectionTable()->qtyInput(u"A7"_s)));
        input->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(input->hasFocus());
        QTest::keyClicks(input, u"9"_s);
        // Leaves while a box holds the focus with uncommitted text; the old page must be destroyed
        // and the new one must start empty.
        root->router().push(u"/kits"_s);
        QTRY_VERIFY(!shown);
        root->router().push(u"/search"_s);
        QTRY_VERIFY(page());
        QVERIFY(page()->selection().isEmpty());
        QVERIFY(page()->results()->panels().isEmpty());
        QCOMPARE(page()->resultsMode(), ResultsMode::Qualitative);
    }

    void narrowWindowStacksTheCards() {
        // Wide at the default size: the two cards sit side by side, at the same height and within
        // 1 px of the same width; at 900 px wide the results card moves below the selection card.
        QVERIFY(page()->isWide());
        QCOMPARE(page()->selectionCard()->y(), page()->resultsCard()->y());
        QVERIFY(std::abs(page()->selectionCard()->width() - page()->resultsCard()->width()) <= 1);
        root->resize(900, 800);
        QTRY_VERIFY(!page()->isWide());
        QTRY_VERIFY(page()->resultsCard()->y() > page()->selectionCard()->y());
    }

    // Saves the page in its main states: qualitative results, a composition dialog, quantitative
    // results, open suggestions and a focused field.
    void screenshots() {
        select({u"A7"_s, u"12"_s, u"B3"_s});
        commitQuantity(u"A7"_s, u"6"_s);
        page()->runQualitative();
        for (CollapsiblePanel* panel : page()->results()->panels().mid(0, 1))
            clickHeader(panel);
        QTest::qWait(50);
        QVERIFY(root->grab().save(screenshotPath(u"search-qualitative.png"_s)));
        ModalButton* composition = combinationBody(0)->kitsTable()->compositionButton(0);
        QTest::mouseClick(composition->trigger(), Qt::LeftButton);
        QTest::qWait(50);
        QVERIFY(root->grab().save(screenshotPath(u"search-composition.png"_s)));
        composition->setOpen(false);
        page()->runQuantitative();
        clickHeader(page()->results()->panel(u"A7"_s));
        QTest::qWait(50);
        QVERIFY(root->grab().save(screenshotPath(u"search-quantitative.png"_s)));
        type(u"r"_s);
        QTRY_VERIFY(picker()->isPopupVisible());
        QTest::qWait(50);
        QVERIFY(root->grab().save(screenshotPath(u"search-suggestions.png"_s)));
        QTest::keyClick(picker(), Qt::Key_Escape);
        QTest::keyClick(picker(), Qt::Key_Tab);
        QTest::qWait(50);
        QVERIFY(root->grab().save(screenshotPath(u"search-focus.png"_s)));
    }
};

// Runs the tests under a QApplication, which the widgets need.
QTEST_MAIN(TestSearchPage)
#include "tst_searchpage.moc"
