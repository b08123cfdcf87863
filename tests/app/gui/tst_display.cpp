// What a salesperson reads on screen, with catalogues that push the tables: very long codes, many
// long codes, a huge amount, in the smallest window and a large one. Every value shows whole (or
// wraps) and every column can be reached, on the kits page, in an opened combination and in its
// order form.

#include "browser/gui/FamilyMenu.h"
#include "browser/gui/KitListModel.h"
#include "browser/gui/KitListView.h"
#include "browser/gui/KitsPage.h"
#include "catalogue/gui/ItemsTable.h"
#include "documents/gui/OrderFormDialog.h"
#include "documents/gui/OrderFormEditor.h"
#include "search/gui/ResultPanels.h"
#include "search/gui/SearchPage.h"
#include "search/gui/SelectionTable.h"
#include "tests/support/AppWindow.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/ui/gui/TableChecks.h"
#include "ui/gui/CollapsiblePanel.h"
#include "ui/gui/ModalButton.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

using namespace Qt::StringLiterals;
using testsupport::kit;
using testsupport::line;
using testsupport::screenshotPath;

namespace {

enum class Fixture { LongCode, ManyLongCodes, HugeAmount };

const QString wrappingName =
    u"Kit de fixation pour menuiserie extérieure avec paumelles, vis inox, chevilles et joints"_s;

// Two kits with long names cover A1 and A2; the fixture's kits cover A3 (and sit in the kits
// table). Stored prices: the kits read back at 1.19 times them (10 gives 11.899999999999999).
QJsonArray catalogue(Fixture fixture) {
    QJsonArray kits{
        kit(u"K-MEN-0167-E"_s, wrappingName, 10, {line(u"A1"_s, u"Paumelle 110"_s, 1, 2)}, u"Menuiserie"_s),
        kit(u"K-MEN-0168-E"_s, wrappingName + u" (jeu complet)"_s, 20,
            {line(u"A2"_s, u"Vis inox"_s, 0.1, 10)}, u"Menuiserie"_s, true),
    };
    switch (fixture) {
    case Fixture::LongCode:
        kits.append(kit(u"KL-"_s + QString(297, u'X'), u"Kit au code démesuré"_s, 5,
                        {line(u"A3"_s, u"Joint"_s, 0.5, 4)}, u"Autres"_s));
        break;
    case Fixture::ManyLongCodes:
        for (int i = 0; i < 12; ++i)
            kits.append(kit(u"KIT-ECLAIRAGE-EXTERIEUR-PROFESSIONNEL-2026-"_s + QString::number(1000000 + i),
                            u"Kit éclairage n° "_s + QString::number(i), 5 + i,
                            {line(u"A3"_s, u"Joint"_s, 0.5, 4)}, u"Éclairage"_s));
        break;
    case Fixture::HugeAmount:
        kits.append(
            kit(u"K-LUXE"_s, u"Kit hors de prix"_s, 1e300, {line(u"A3"_s, u"Joint"_s, 0.5, 4)}, u"Autres"_s));
        break;
    }
    return kits;
}

// The code of the fixture's widest kit, and a query that leaves it out.
QString longestCode(Fixture fixture) {
    switch (fixture) {
    case Fixture::LongCode:
        return u"KL-"_s + QString(297, u'X');
    case Fixture::ManyLongCodes:
        return u"KIT-ECLAIRAGE-EXTERIEUR-PROFESSIONNEL-2026-1000000"_s;
    case Fixture::HugeAmount:
        return u"K-LUXE"_s;
    }
    return {};
}

} // namespace

class TestDisplay : public QObject {
    Q_OBJECT

    testsupport::CatalogueFixture fixture;
    std::unique_ptr<AppRoot> root;

    // Everything the table shows is whole and reachable, or says what is not.
    static QString tableFault(const SortableTableView* view) {
        const QStringList hidden = tablechecks::hiddenTexts(view);
        if (!hidden.isEmpty())
            return u"cut: "_s + hidden.join(u"; "_s).left(300);
        if (!tablechecks::columnsReachable(view))
            return u"columns out of reach"_s;
        return {};
    }

    void openAt(const QString& address, QSize window) {
        root = std::make_unique<AppRoot>(address);
        root->resize(window);
        root->show();
        root->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(root.get()));
    }

private Q_SLOTS:
    void init() { QCOMPARE(fixture.createDatabase(), QString()); }
    void cleanup() { root.reset(); }

    void everyValueShowsWhole_data() {
        QTest::addColumn<int>("fixture");
        QTest::addColumn<QSize>("window");
        for (const QSize window : {QSize(800, 600), QSize(1600, 1000)}) {
            const QString size = QString::number(window.width()) + u'x' + QString::number(window.height());
            QTest::addRow("300-character code, %s", qPrintable(size)) << int(Fixture::LongCode) << window;
            QTest::addRow("50-character codes, %s", qPrintable(size))
                << int(Fixture::ManyLongCodes) << window;
            QTest::addRow("1e300 x 1.19, %s", qPrintable(size)) << int(Fixture::HugeAmount) << window;
        }
    }
    void everyValueShowsWhole() {
        QFETCH(int, fixture);
        QFETCH(QSize, window);
        const auto kind = Fixture(fixture);
        QCOMPARE(this->fixture.replace(catalogue(kind)), QString());
        const QString tag = QString::fromUtf8(QTest::currentDataTag()).replace(u' ', u'-').remove(u',');

        // The kits page: the table, the family button, the chosen kit's lines.
        openAt(u"/kits"_s, window);
        KitsPage* kits = nullptr;
        QTRY_VERIFY((kits = testsupport::routedPage<KitsPage>(root.get())));
        SortableTableView* table = kits->kitsTable();
        QTRY_COMPARE(table->model()->rowCount(), int(catalogue(kind).size()));
        QVERIFY(root->grab().save(screenshotPath(u"display-kits-list-"_s + tag + u".png"_s)));
        QTRY_COMPARE(tableFault(table), QString());
        QVERIFY(table->columnWidth(KitListModel::NameColumn) >= SortableTableView::ElidedLeastWidth);
        QVERIFY2(kits->familyMenu()->width() >= kits->familyMenu()->sizeHint().width(),
                 qPrintable(QString::number(kits->familyMenu()->width())));
        const int longRow = [&] {
            for (int r = 0; r < table->model()->rowCount(); ++r)
                if (table->model()->index(r, KitListModel::CodeColumn).data() == longestCode(kind))
                    return r;
            return -1;
        }();
        QVERIFY(longRow >= 0);
        table->scrollTo(table->model()->index(longRow, KitListModel::NameColumn));
        QTest::mouseClick(
            table->viewport(), Qt::LeftButton, {},
            table->visualRect(table->model()->index(longRow, KitListModel::NameColumn)).center());
        QTRY_VERIFY(kits->itemsTable()->isVisible());
        QTRY_COMPARE(tableFault(kits->itemsTable()->view()), QString());
        QVERIFY(root->grab().save(screenshotPath(u"display-kits-"_s + tag + u".png"_s)));
        // The columns keep their widths when a query drops the longest code, and when it comes back.
        const QList<int> widths = tablechecks::sectionWidths(table);
        kits->searchField()->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(kits->searchField(), u"K-MEN"_s);
        QTRY_COMPARE(table->model()->rowCount(), 2);
        QCOMPARE(tablechecks::sectionWidths(table), widths);
        kits->searchField()->clear();
        QTRY_COMPARE(table->model()->rowCount(), int(catalogue(kind).size()));
        QCOMPARE(tablechecks::sectionWidths(table), widths);
        root.reset();

        // The search page: the first combination, opened with a click on its header, shows
        // each of its kits inside its table from its first drawing.
        openAt(u"/search"_s, window);
        SearchPage* search = nullptr;
        QTRY_VERIFY((search = testsupport::routedPage<SearchPage>(root.get())));
        QTRY_VERIFY(!search->items().isEmpty());
        Selection wanted;
        for (const Item& item : search->items())
            wanted.insert(item.id, KitLine{item, 1});
        search->setSelectedItems(wanted);
        search->runQualitative();
        CollapsiblePanel* panel = nullptr;
        QTRY_VERIFY((panel = search->results()->panels().value(0)));
        QTest::mouseClick(panel->headerBar(), Qt::LeftButton, {}, QPoint(30, 10));
        auto* body = qobject_cast<CombinationBody*>(panel->body());
        QVERIFY(body);
        KitsTable* combination = body->kitsTable();
        QTRY_VERIFY(combination->isVisible());
        QCOMPARE(combination->model()->rowCount(), 3);
        QVERIFY(root->grab().save(screenshotPath(u"display-search-"_s + tag + u".png"_s)));
        QTRY_VERIFY(tablechecks::allRowsShown(combination));
        // The long names wrap.
        QVERIFY(combination->verticalHeader()->length() > 3 * SortableTableView::RowHeight);
        QTRY_COMPARE(tableFault(combination), QString());
        QTRY_VERIFY(tablechecks::allRowsShown(search->selectionTable()));
        // The combination's cost in its header wraps rather than pushing the card past the window.
        const QWidget* results = search->resultsCard();
        QTRY_VERIFY2(results->mapTo(root.get(), QPoint(results->width(), 0)).x() <= root->width(),
                     qPrintable(QString::number(results->width())));
        const QLabel* title = panel->headerWidget()->findChild<QLabel*>();
        QVERIFY(title && title->text() == u"Combinaison 1"_s);
        QVERIFY(title->width() >= title->fontMetrics().horizontalAdvance(title->text()));
        QVERIFY(root->grab().save(screenshotPath(u"display-search-settled-"_s + tag + u".png"_s)));

        // Its order form: the boxes show their numbers whole once they have lost the keys.
        auto* form = body->foot()->findChild<OrderFormDialog*>();
        QVERIFY(form);
        QTest::mouseClick(form->trigger(), Qt::LeftButton);
        OrderFormEditor* editor = nullptr;
        QTRY_VERIFY((editor = form->editor()));
        QTRY_VERIFY(editor->isVisible());
        QVERIFY(root->grab().save(screenshotPath(u"display-order-form-open-"_s + tag + u".png"_s)));
        QTRY_COMPARE(tableFault(editor->table()), QString());
        QTRY_VERIFY(tablechecks::allRowsShown(editor->table()));
        // "Détails client" holds its three lines without a scroll bar.
        editor->clientInput()->setPlainText(u"SARL Dupont\n12 rue des Lilas\nTéléphone 02 40 00 00 00"_s);
        QTest::qWait(20);
        QVERIFY(!editor->clientInput()->verticalScrollBar()->isVisible());
        int row = -1;
        for (int r = 0; r < editor->model()->rowCount(); ++r)
            if (editor->model()->rows().at(r).key == u"K-MEN-0167-E"_s)
                row = r;
        QVERIFY(row >= 0);
        QLineEdit* qty = editor->qtyInput(row);
        const QList<int> before = tablechecks::sectionWidths(editor->table());
        qty->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(qty, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(qty, u"1000000"_s);
        // No column moves while the user types: a click aims where it was.
        QCOMPARE(tablechecks::sectionWidths(editor->table()), before);
        editor->titleInput()->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(!qty->hasFocus());
        QCOMPARE(qty->text(), u"1000000"_s);
        QTRY_VERIFY2(tablechecks::boxShowsWhole(qty), qPrintable(QString::number(qty->width())));
        QLineEdit* price = editor->priceInput(row);
        QCOMPARE(price->text(), u"11.899999999999999"_s);
        QVERIFY2(tablechecks::boxShowsWhole(price), qPrintable(QString::number(price->width())));
        QTRY_COMPARE(tableFault(editor->table()), QString());
        QVERIFY(root->grab().save(screenshotPath(u"display-order-form-"_s + tag + u".png"_s)));
    }
};

QTEST_MAIN(TestDisplay)
#include "tst_display.moc"
