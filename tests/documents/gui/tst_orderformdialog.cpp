#include "PdfReadBack.h"
#include "app/gui/AppRoot.h"
#include "app/gui/RouterView.h"
#include "documents/ObjectUrls.h"
#include "documents/gui/OrderFormDialog.h"
#include "documents/gui/OrderFormEditor.h"
#include "host/AssetKeys.h"
#include "host/Services.h"
#include "host/gui/Windows.h"
#include "search/gui/ResultPanels.h"
#include "search/gui/SearchPage.h"
#include "tests/support/AppWindow.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/support/DesktopStandIns.h"
#include "ui/gui/AssetIcon.h"
#include "ui/gui/CollapsiblePanel.h"
#include "ui/gui/ModalButton.h"
#include "ui/gui/Overlay.h"
#include "ui/gui/PriceCell.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;
using testsupport::kit;
using testsupport::line;
using testsupport::screenshotPath;

namespace {

// Stored prices: the kits read back at 1.19 times them (10 gives 11.899999999999999, 25 gives
// 29.75).
QJsonArray catalogue() {
    // K1 and K3 share article A1, and K2 and K3 share A2. The last argument of each line is the
    // article's count per kit: K1 holds one A1 and two B1. K2's name carries a semicolon and
    // double quotes so that the CSV export has to quote it.
    return QJsonArray{
        kit(u"K1"_s, u"Kit fixation"_s, 10,
            {line(u"A1"_s, u"Vis à bois"_s, 0.5, 1), line(u"B1"_s, u"Écrou"_s, 0.2, 2)}),
        kit(u"K2"_s, u"Kit vis; \"pro\""_s, 25, {line(u"A2"_s, u"Cheville"_s, 1, 1)}),
        kit(u"K3"_s, u"Kit mixte"_s, 40,
            {line(u"A1"_s, u"Vis à bois"_s, 0.5, 4), line(u"A2"_s, u"Cheville"_s, 1, 4)}),
    };
}

} // namespace

// Each test slot runs between init and cleanup, so root, desktop and page() are valid only inside
// a test body.
class TestOrderFormDialog : public QObject {
    Q_OBJECT

    testsupport::CatalogueFixture fixture;
    std::unique_ptr<AppRoot> root;
    // Records the save dialogs shown (dialogs) and the URLs handed to the desktop (opened). Its
    // optional choice is the path the save dialog answers with; when choice is unset, the save
    // dialog counts as cancelled.
    std::unique_ptr<testsupport::DesktopStandIns> desktop;

    // Resolves the SearchPage routed inside the current root, so it changes with every init.
    SearchPage* page() const { return testsupport::routedPage<SearchPage>(root.get()); }
    // The code must be one of the page's loaded items, because the iterator from find_if is
    // dereferenced without a check.
    const Item& article(const QString& code) const {
        const ItemList& items = page()->items();
        return *std::find_if(items.begin(), items.end(), [&](const Item& i) { return i.id == code; });
    }
    // Runs the qualitative search for these articles and quantities.
    void search(const QList<std::pair<QString, double>>& wanted) {
        // Each wanted code becomes a KitLine built from the page's own Item and the wanted
        // quantity, keyed by the code.
        Selection selection;
        for (const auto& [code, qty] : wanted)
            selection.insert(code, KitLine{article(code), qty});
        // The selection has to be set before runQualitative, because the run works from it.
        page()->setSelectedItems(selection);
        page()->runQualitative();
    }
    // The body of the n-th result's panel, opened.
    CombinationBody* openPanel(int n) {
        // value(n) yields null past the last panel, so callers get nullptr and can QVERIFY it
        // instead of crashing.
        CollapsiblePanel* panel = page()->results()->panels().value(n);
        if (!panel)
            return nullptr;
        // The panel is opened first so that its body, and the form at the body's foot, are shown
        // before anyone looks for them.
        panel->setOpen(true);
        return qobject_cast<CombinationBody*>(panel->body());
    }
    const KitCombination& result(int n) const { return page()->qualitativeResults().at(n); }
    static OrderFormDialog* form(CombinationBody* body) {
        // Searches only the body's foot, so a panel without a form gives nullptr, as does a null
        // body.
        return body ? body->foot()->findChild<OrderFormDialog*>() : nullptr;
    }
    // Opens the form's dialog with a click on its trigger.
    static OrderFormEditor* openForm(OrderFormDialog* dialog) {
        if (!dialog)
            return nullptr;
        // A real mouse click on the trigger, as the user does, which opens the modal that holds
        // the editor.
        QTest::mouseClick(dialog->trigger(), Qt::LeftButton);
        return dialog->editor();
    }
    // The form of the n-th result, its dialog open.
    OrderFormDialog* openFormOf(int n) {
        OrderFormDialog* dialog = form(openPanel(n));
        // Returns the dialog only once its editor exists, so a failed open shows up as null.
        return openForm(dialog) ? dialog : nullptr;
    }
    // Types into a box as the user does: focused, its text replaced keystroke by keystroke.
    static void type(QWidget* box, const QString& text) {
        // Focus comes first so that the key events reach the box. Ctrl+A then Delete empties it.
        // keyClicks then sends one event per character, so every intermediate text is seen, which
        // typingStoresEveryKeystroke relies on. An empty text leaves the box empty.
        box->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
    }
    // The row of a kit, and its boxes and total.
    static int rowOf(OrderFormEditor* editor, const QString& code) {
        // Scans the model's rows for the kit key. It returns -1 when the kit is absent, which the
        // box lookups below then pass straight on.
        const auto& rows = editor->model()->rows();
        for (int r = 0; r < rows.size(); ++r)
            if (rows[r].key == code)
                return r;
        return -1;
    }
    static QLineEdit* priceBox(OrderFormEditor* editor, const QString& code) {
        return editor->priceInput(rowOf(editor, code));
    }
    static QLineEdit* qtyBox(OrderFormEditor* editor, const QString& code) {
        return editor->qtyInput(rowOf(editor, code));
    }
    static QString total(OrderFormEditor* editor, const QString& code) {
        // Reads the display string of the Total column, that is, the formatted amount rather than
        // the stored double.
        return editor->model()->index(rowOf(editor, code), OrderFormModel::TotalColumn).data().toString();
    }
    KitPtr catalogueKit(const QString& id) const {
        // Returns the very pointer the catalogue holds, so tests can compare identities and tell a
        // shared kit from an edited copy. Returns nullptr when no kit has that id.
        for (const KitPtr& k : root->provider().catalogue().kits())
            if (k->id == id)
                return k;
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase() {
        // Both fixture calls report an error as a message, so an empty QString means success.
        QCOMPARE(fixture.createDatabase(), QString());
        QCOMPARE(fixture.replace(catalogue()), QString());
        // Registered once for the whole run, before any window is opened in init.
        host::registerHostServices(host::Channel::instance());
    }

    void init() {
        desktop = std::make_unique<testsupport::DesktopStandIns>();
        testsupport::openWindow<SearchPage>(root, u"/search"_s);
    }
    void cleanup() {
        root.reset();
        desktop.reset();
    }

    // With A1 x5 and A2 x1 the qualitative search yields two combinations, and each panel must
    // carry its own form.
    void triggerAtTheFootOfEveryQualitativePanel() {
        search({{u"A1"_s, 5}, {u"A2"_s, 1}});
        QCOMPARE(page()->results()->panels().size(), 2);
        for (int n = 0; n < 2; ++n) {
            CombinationBody* body = openPanel(n);
            QVERIFY(body);
            QVERIFY(body->foot()->isVisible());
            OrderFormDialog* dialog = form(body);
            QVERIFY(dialog);
            QCOMPARE(dialog->trigger()->text(), u"Bon de commande"_s);
            QCOMPARE(dialog->trigger()->property("variant").toString(), u"primary"_s);
            QVERIFY(!dialog->trigger()->icon().isNull());
            // At the foot, on the right.
            QVERIFY(dialog->mapTo(body, QPoint()).y() > body->kitsTable()->mapTo(body, QPoint()).y());
            QVERIFY(std::abs(dialog->mapTo(body, QPoint(dialog->width(), 0)).x() - body->width()) <= 1);
        }
        // A quantitative run replaces the panels, and none of its panels may hold an order form.
        page()->runQuantitative();
        page()->results()->panels().value(0)->setOpen(true);
        QVERIFY(!page()->results()->findChild<OrderFormDialog*>());
    }

    // With A1 x3 and A2 x2, result 1 is K2 x2 plus K1 x3. The other tests use the same
    // combination.
    void freshDialog() {
        search({{u"A1"_s, 3}, {u"A2"_s, 2}});
        OrderFormDialog* dialog = openFormOf(1);
        QVERIFY(dialog);
        OrderFormEditor* editor = dialog->editor();
        ModalButton* modal = dialog->modalButton();
        QVERIFY(modal->isOpen());
        // The modal's card is 900 px wide and its first label is the large heading.
        QCOMPARE(modal->dialog()->cardWidth(), 900);
        auto* heading = modal->content()->findChild<QLabel*>();
        QCOMPARE(heading->text(), u"Bon de commande"_s);
        QCOMPARE(heading->property("textSize").toString(), u"large"_s);

        auto* form = editor->findChild<QFormLayout*>();
        QCOMPARE(qobject_cast<QLabel*>(form->itemAt(0, QFormLayout::LabelRole)->widget())->text(),
                 u"Titre document:"_s);
        QCOMPARE(qobject_cast<QLabel*>(form->itemAt(1, QFormLayout::LabelRole)->widget())->text(),
                 u"Détails client:"_s);
        QCOMPARE(editor->titleInput()->placeholderText(), u"Exemple: BON DE COMMANDE 23/00281"_s);
        QCOMPARE(editor->clientInput()->placeholderText(),
                 u"SARL _____ ________\nAdesse _____ ________ ___\nTéléphone ____ __ __ __"_s);
        QCOMPARE(editor->titleInput()->text(), QString());
        QCOMPARE(editor->clientInput()->toPlainText(), QString());

        SortableTableView* table = editor->table();
        QStringList titles;
        for (int c = 0; c < OrderFormModel::ColumnCount; ++c)
            titles.append(table->model()->headerData(c, Qt::Horizontal).toString());
        QCOMPARE(titles, (QStringList{u"Code"_s, u"Désignation"_s, u"P.U"_s, u"Qté"_s, u"Total"_s}));
        // QTRY because the header sections only take their final sizes after the table has been
        // laid out.
        QTRY_COMPARE(table->horizontalHeader()->sectionSize(OrderFormModel::CodeColumn), 120);
        // The boxes' columns at least their own widths, wider where a box needs it to show
        // its number whole (11.899999999999999).
        QVERIFY(table->horizontalHeader()->sectionSize(OrderFormModel::PriceColumn) >= 110);
        QCOMPARE(table->horizontalHeader()->sectionSize(OrderFormModel::QtyColumn), 90);
        QCOMPARE(table->horizontalHeader()->sectionSize(OrderFormModel::TotalColumn), 120);
        QVERIFY(!table->isEmptyStateShown());
        // A maximum of 0 means both rows fit without a vertical scroll bar.
        QVERIFY(table->verticalScrollBar()->maximum() == 0);

        // The full double texts in the boxes, formatted amounts in "Total".
        // One row per kit, in the combination's order.
        QCOMPARE(result(1).buckets.keys(), (QStringList{u"K2"_s, u"K1"_s}));
        // One model row per bucket, in the bucket order just checked (K2 before K1).
        QCOMPARE(editor->model()->rowCount(), 2);
        QCOMPARE(editor->model()->index(0, OrderFormModel::CodeColumn).data().toString(), u"K2"_s);
        QCOMPARE(editor->model()->index(0, OrderFormModel::NameColumn).data().toString(),
                 u"Kit vis; \"pro\""_s);
        QCOMPARE(editor->model()->index(1, OrderFormModel::CodeColumn).data().toString(), u"K1"_s);
        QCOMPARE(priceBox(editor, u"K1"_s)->text(), u"11.899999999999999"_s);
        QCOMPARE(qtyBox(editor, u"K1"_s)->text(), u"3"_s);
        QCOMPARE(priceBox(editor, u"K2"_s)->text(), u"29.75"_s);
        QCOMPARE(qtyBox(editor, u"K2"_s)->text(), u"2"_s);
        // The K1 total is 11.899999999999999 × 3 = 35.699999…, shown to two decimals as 35.70. The
        // K2 total is 29.75 × 2 = 59.50.
        QCOMPARE(total(editor, u"K1"_s), u"35.70"_s);
        QCOMPARE(total(editor, u"K2"_s), u"59.50"_s);
        for (int row = 0; row < 2; ++row)
            for (QLineEdit* box : {editor->priceInput(row), editor->qtyInput(row)}) {
                QVERIFY(box->alignment() & Qt::AlignRight);
                QVERIFY(box->isVisible());
            }

        // The footer: "CSV/Excel", "PDF", "Fermer" at the right end, 8 px apart.
        QPushButton* csv = dialog->csvButton();
        // Worked layout: each gap between neighbouring buttons is 8 px, and the right edge of
        // Fermer meets its parent's right edge.
        QPushButton* pdf = dialog->pdfButton();
        QPushButton* close = dialog->closeButton();
        QCOMPARE(csv->text(), u"CSV/Excel"_s);
        QCOMPARE(pdf->text(), u"PDF"_s);
        QCOMPARE(close->text(), u"Fermer"_s);
        QCOMPARE(csv->property("variant").toString(), u"primary"_s);
        QCOMPARE(pdf->property("variant").toString(), u"primary"_s);
        QVERIFY(!close->property("variant").isValid());
        QVERIFY(!csv->icon().isNull() && !pdf->icon().isNull());
        QCOMPARE(pdf->x() - (csv->x() + csv->width()), 8);
        QCOMPARE(close->x() - (pdf->x() + pdf->width()), 8);
        QCOMPARE(close->x() + close->width(), close->parentWidget()->width());

        // Only "Fermer" closes.
        QTest::mouseClick(csv, Qt::LeftButton); // the save dialog is cancelled
        QTRY_COMPARE(desktop->dialogs.size(), 1);
        QTest::mouseClick(pdf, Qt::LeftButton);
        QVERIFY(modal->isOpen());
        // Only this button closes the modal. The CSV and PDF clicks above leave it open.
        QTest::mouseClick(close, Qt::LeftButton);
        QVERIFY(!modal->isOpen());
    }

    void modelPassesTheTester() {
        search({{u"A1"_s, 3}, {u"A2"_s, 2}});
        OrderFormDialog* dialog = openFormOf(1);
        QVERIFY(dialog);
        OrderFormEditor* editor = dialog->editor();
        // The tester watches every signal the model emits from here on, so the edits below and the
        // reset to empty and back are all checked against the model contract.
        QAbstractItemModelTester tester(editor->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        type(qtyBox(editor, u"K1"_s), u"12"_s);
        type(priceBox(editor, u"K2"_s), u"1e3"_s);
        // Emptying the entries and then refilling them from the dialog's data source runs a full
        // reset through the tester.
        editor->model()->setEntries({});
        editor->model()->setEntries(dialog->dataSource());
    }

    // Each keystroke stores the box's reading; the box keeps the text as typed; "Total" follows.
    void typingStoresEveryKeystroke() {
        search({{u"A1"_s, 3}, {u"A2"_s, 2}});
        OrderFormDialog* dialog = openFormOf(1);
        QVERIFY(dialog);
        OrderFormEditor* editor = dialog->editor();
        QLineEdit* qty = qtyBox(editor, u"K1"_s);
        // Looks up the dialog's own stored entry for the kit, not the result's bucket.
        const auto stored = [&](const QString& id) { return dialog->dataSource().find(id); };

        // Worked number: the text "1 2" is read as 12, so the total is 12 × 11.899999999999999 =
        // 142.80.
        type(qty, u"1 2"_s);
        QCOMPARE(qty->text(), u"1 2"_s);
        QCOMPARE(stored(u"K1"_s)->qty, 12.0);
        QCOMPARE(total(editor, u"K1"_s), u"142.80"_s);
        // Appending ".9" leaves the stored 12 as it was, while the box keeps showing the text as
        // typed.
        QTest::keyClicks(qty, u".9"_s);
        QCOMPARE(stored(u"K1"_s)->qty, 12.0);
        QCOMPARE(qty->text(), u"1 2.9"_s);
        type(qty, u"-2"_s);
        // A negative quantity is stored as typed: -2 × 11.9 gives -23.80.
        QCOMPARE(stored(u"K1"_s)->qty, -2.0);
        QCOMPARE(total(editor, u"K1"_s), u"-23.80"_s);
        type(qty, QString());
        QCOMPARE(qty->text(), QString());
        // An emptied quantity box stores 1, not 0, so the total falls back to one kit's price
        // (11.90).
        QCOMPARE(stored(u"K1"_s)->qty, 1.0);
        QCOMPARE(total(editor, u"K1"_s), u"11.90"_s);

        QLineEdit* price = priceBox(editor, u"K2"_s);
        type(price, u"12,5"_s);
        QCOMPARE(price->text(), u"12,5"_s);
        // "12,5" is stored as 12.0, giving a total of 2 × 12 = 24.00.
        QCOMPARE(stored(u"K2"_s)->kit->price, 12.0);
        QCOMPARE(total(editor, u"K2"_s), u"24.00"_s);
        type(price, QString());
        // An emptied price box stores 0.
        QCOMPARE(stored(u"K2"_s)->kit->price, 0.0);
        QCOMPARE(total(editor, u"K2"_s), u"0.00"_s);
        type(price, u"1e3"_s);
        // "1e3" reads as 1000, and 2 × 1000 appears with a space as the thousands group: "2
        // 000.00".
        QCOMPARE(total(editor, u"K2"_s), u"2 000.00"_s);
        // A paste is one change like a keystroke.
        price->selectAll();
        QApplication::clipboard()->setText(u"2 5"_s);
        price->paste();
        // The paste replaces the selected text in a single change, and "2 5" is read as 25.
        QCOMPARE(stored(u"K2"_s)->kit->price, 25.0);

        // The result itself keeps its kits until a document is asked for.
        QCOMPARE(result(1).buckets.find(u"K1"_s)->qty, 3.0);
        QCOMPARE(result(1).buckets.find(u"K2"_s)->kit, catalogueKit(u"K2"_s));
    }

    // Keys reach only the box that the user focused: not after a click beside the boxes, nor
    // after the current cell moved onto one.
    void keysReachOnlyTheFocusedBox() {
        search({{u"A1"_s, 3}, {u"A2"_s, 2}});
        OrderFormDialog* dialog = openFormOf(1);
        QVERIFY(dialog);
        OrderFormEditor* editor = dialog->editor();
        SortableTableView* table = editor->table();
        // Collects the four box texts of the two rows, so any stray keystroke would show up as a
        // difference.
        const auto texts = [&] {
            QStringList out;
            for (int row = 0; row < 2; ++row)
                out << editor->priceInput(row)->text() << editor->qtyInput(row)->text();
            return out;
        };
        const QStringList before = texts();

        // Clicks the name and total cells of row 1, which hold no box. Digits and arrow keys sent
        // there must reach no line edit, wherever the current cell moves.
        for (int column : {int(OrderFormModel::NameColumn), int(OrderFormModel::TotalColumn)}) {
            const QRect cell = table->visualRect(table->model()->index(1, column));
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus);
            QTest::keyClicks(focus, u"45"_s);
            for (auto key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down}) {
                QTest::keyClick(QApplication::focusWidget(), key);
                QTest::keyClicks(QApplication::focusWidget(), u"7"_s);
            }
            // The focus must never have been handed to a line edit by the arrow keys.
            QVERIFY(!qobject_cast<QLineEdit*>(QApplication::focusWidget()));
        }
        QCOMPARE(texts(), before);
        // Neither the stored quantity nor the stored price may have changed.
        QCOMPARE(dialog->dataSource().find(u"K1"_s)->qty, 3.0);
        QCOMPARE(dialog->dataSource().find(u"K2"_s)->kit->price, 29.75);

        // A click on a box gives it the keys.
        QLineEdit* qty = qtyBox(editor, u"K1"_s);
        QTest::mouseClick(qty, Qt::LeftButton);
        QVERIFY(qty->hasFocus());
        // End puts the cursor after the existing "3", so typing "0" makes "30" and stores 30.
        QTest::keyClick(qty, Qt::Key_End);
        QTest::keyClicks(qty, u"0"_s);
        QCOMPARE(qty->text(), u"30"_s);
        QCOMPARE(dialog->dataSource().find(u"K1"_s)->qty, 30.0);
    }

    // The five ways the modal can be closed. Each row must keep the title, the client and the
    // stored numbers for the next opening.
    void reopeningKeepsTheForm_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Fermer") << u"Fermer"_s;
        QTest::newRow("the close button") << u"×"_s;
        QTest::newRow("Escape") << u"Escape"_s;
        QTest::newRow("a click beside the dialog") << u"backdrop"_s;
        QTest::newRow("the panel collapsed and opened") << u"panel"_s;
    }
    void reopeningKeepsTheForm() {
        QFETCH(QString, how);
        search({{u"A1"_s, 3}, {u"A2"_s, 2}});
        OrderFormDialog* dialog = openFormOf(1);
        QVERIFY(dialog);
        OrderFormEditor* editor = dialog->editor();
        type(editor->titleInput(), u"BON DE COMMANDE 23/00281"_s);
        type(editor->clientInput(), u"SARL Dupont"_s);
        // Return in the plain-text client box inserts a line break, which is kept in the stored
        // client text as "\n".
        QTest::keyClick(editor->clientInput(), Qt::Key_Return);
        QTest::keyClicks(editor->clientInput(), u"Tel. 02 40"_s);
        type(priceBox(editor, u"K1"_s), u"12,5"_s);
        // The text "4 kits" is stored as 4.
        type(qtyBox(editor, u"K2"_s), u"4 kits"_s);

        ModalButton* modal = dialog->modalButton();
        OverlayDialog* overlay = modal->dialog();
        if (how == u"Fermer"_s)
            QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        else if (how == u"×"_s)
            QTest::mouseClick(overlay->closeButton(), Qt::LeftButton);
        else if (how == u"Escape"_s)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        else if (how == u"backdrop"_s)
            QTest::mouseClick(overlay->scrollArea()->widget(), Qt::LeftButton, {}, QPoint(5, 5));
        else
            modal->setOpen(false);
        QVERIFY(!modal->isOpen());
        if (how == u"panel"_s) {
            page()->results()->panels().value(1)->setOpen(false);
            page()->results()->panels().value(1)->setOpen(true);
            // The panel hands back the same dialog object after it is reopened, so the form's
            // state lives on in it.
            QCOMPARE(form(openPanel(1)), dialog);
        }

        editor = openForm(dialog);
        QVERIFY(editor);
        QCOMPARE(editor->titleInput()->text(), u"BON DE COMMANDE 23/00281"_s);
        QCOMPARE(editor->clientInput()->toPlainText(), u"SARL Dupont\nTel. 02 40"_s);
        QCOMPARE(dialog->formHeader().title, u"BON DE COMMANDE 23/00281"_s);
        QCOMPARE(dialog->formHeader().client, u"SARL Dupont\nTel. 02 40"_s);
        // The boxes start again from the stored numbers.
        QCOMPARE(priceBox(editor, u"K1"_s)->text(), u"12"_s);
        QCOMPARE(qtyBox(editor, u"K2"_s)->text(), u"4"_s);
        QCOMPARE(total(editor, u"K1"_s), u"36.00"_s);
    }

    // Once "PDF" or "CSV/Excel" made the form's kits the result's, the panel shows them, with
    // its cost, as soon as the dialog closes.
    void panelRedrawnWhenTheDialogCloses_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("PDF") << u"PDF"_s;
        QTest::newRow("CSV/Excel") << u"CSV/Excel"_s;
    }
    void panelRedrawnWhenTheDialogCloses() {
        QFETCH(QString, button);
        search({{u"A1"_s, 3}, {u"A2"_s, 2}});
        OrderFormDialog* dialog = openFormOf(1);
        QVERIFY(dialog);
        CollapsiblePanel* panel = page()->results()->panels().value(1);
        auto* body = qobject_cast<CombinationBody*>(panel->body());
        // The cost cell in the panel's header. Its text is compared before and after the dialog
        // closes.
        PriceCell* cost = panel->headerWidget()->findChild<PriceCell*>();
        const QString costBefore = cost->text();
        OrderFormEditor* editor = dialog->editor();
        type(qtyBox(editor, u"K1"_s), u"0"_s);
        type(priceBox(editor, u"K2"_s), u"30"_s);
        // Setting choice answers the CSV save dialog. The PDF path shows no save dialog.
        desktop->choice = fixture.documents() + u"bon.csv"_s;
        QTest::mouseClick(button == u"PDF"_s ? dialog->pdfButton() : dialog->csvButton(), Qt::LeftButton);
        if (button != u"PDF"_s) {
            QTRY_COMPARE(desktop->opened.size(), 1);
            QVERIFY(QFile::remove(*desktop->choice));
        }
        // The adopted cost is 30 × 2 for K2 plus 0 × 11.9 for K1, which gives 60.
        QCOMPARE(result(1).cost(), 60.0);
        // The result has already changed, but the panel is only redrawn once the dialog closes.
        QCOMPARE(cost->text(), costBefore); // the dialog stands over the panel meanwhile

        QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        QVERIFY(!dialog->modalButton()->isOpen());
        QCOMPARE(cost->text(), u"60.00"_s);
        const QList<KitBucket>& rows = body->kitsTable()->kitsModel()->rows();
        QCOMPARE(rows.size(), 2);
        // Row 0 is K2 at its new price of 30, and row 1 is K1 with quantity 0.
        QCOMPARE(rows.at(0).kit->price, 30.0);
        QCOMPARE(rows.at(1).qty, 0.0);
    }

    void csvExport() {
        search({{u"A1"_s, 3}, {u"A2"_s, 2}});
        OrderFormDialog* dialog = openFormOf(1);
        QVERIFY(dialog);
        OrderFormEditor* editor = dialog->editor();
        type(qtyBox(editor, u"K1"_s), u"0"_s);
        // The title contains a semicolon but does not appear in the CSV, so it cannot break the
        // format.
        type(editor->titleInput(), u"Titre; absent du fichier"_s);
        desktop->choice = fixture.documents() + u"bon.csv"_s;
        QTest::mouseClick(dialog->csvButton(), Qt::LeftButton);
        QTRY_COMPARE(desktop->opened.size(), 1);
        QCOMPARE(desktop->dialogs.size(), 1);
        // The save dialog proposes bon-de-commande.csv in the fixture's documents folder.
        QCOMPARE(desktop->dialogs[0].defaultPath, fixture.documents() + u"/bon-de-commande.csv"_s);
        QFile file(*desktop->choice);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Expected CSV: ';' separates the fields. A name holding ';' is quoted and its inner
        // quotes are doubled. Prices keep their full double text, the K2 total prints as 59.5, and
        // the last line has no newline.
        QCOMPARE(file.readAll(), QByteArray("Code Kit;Designation Kit;P.U;Qte;Total\n"
                                            "K2;\"Kit vis; \"\"pro\"\"\";29.75;2;59.5\n"
                                            "K1;Kit fixation;11.899999999999999;0;0"));
        QCOMPARE(desktop->opened[0], QUrl::fromLocalFile(*desktop->choice));
        // Exporting leaves the modal open.
        QVERIFY(dialog->modalButton()->isOpen());

        // The result's kits are now the form's, and its articles follow them.
        const KitCombination& adopted = result(1);
        QCOMPARE(adopted.buckets.keys(), (QStringList{u"K2"_s, u"K1"_s}));
        QCOMPARE(adopted.buckets.find(u"K1"_s)->qty, 0.0);
        // The adopted bucket shares the very kit object that the dialog's data source holds, which
        // is why later edits reach the result at once.
        QCOMPARE(adopted.buckets.find(u"K1"_s)->kit.get(), dialog->dataSource().find(u"K1"_s)->kit.get());
        // The articles are recomputed from the adopted kits. A1 = 1 × 0 and B1 = 2 × 0 because K1
        // is now 0. A2 = 1 × 2 from K2.
        QCOMPARE(adopted.items.keys(), (QStringList{u"A2"_s, u"A1"_s, u"B1"_s}));
        QCOMPARE(adopted.items.find(u"A1"_s)->qty, 0.0);
        QCOMPARE(adopted.items.find(u"B1"_s)->qty, 0.0);
        QCOMPARE(adopted.items.find(u"A2"_s)->qty, 2.0);
        QCOMPARE(adopted.cost(), 59.5);
        // From then on every edit reaches it at once.
        type(qtyBox(editor, u"K2"_s), u"5"_s);
        type(priceBox(editor, u"K2"_s), u"30"_s);
        QCOMPARE(result(1).buckets.find(u"K2"_s)->qty, 5.0);
        // The new cost is 5 × 30 for K2 plus 0 for K1, which gives 150.
        QCOMPARE(result(1).cost(), 150.0);

        // A cancelled save dialog writes, opens and shows nothing.
        QVERIFY(QFile::remove(*desktop->choice));
        // With choice reset, the save dialog counts as cancelled.
        desktop->choice.reset();
        // exportCsv returns a future that finishes even when the save dialog is cancelled, so the
        // test can wait for it.
        QFuture<void> done = dialog->exportCsv();
        QTRY_VERIFY(done.isFinished());
        // A second save dialog is counted, but nothing is opened, written or left in the folder.
        QCOMPARE(desktop->dialogs.size(), 2);
        QCOMPARE(desktop->opened.size(), 1);
        QVERIFY(!QFile::exists(fixture.documents() + u"bon.csv"_s));
        QCOMPARE(QDir(fixture.documents()).entryList(QDir::Files), QStringList());
        QVERIFY(dialog->modalButton()->isOpen());
    }

    // The form edits its own copy: neither the catalogue nor any other result changes, also
    // once a document made the copy its result's kits.
    void editsReachNothingElse() {
        search({{u"A1"_s, 5}, {u"A2"_s, 1}});
        // With A1 x5 and A2 x1, result 0 holds the catalogue's own K1 pointer, against which every
        // other holder of K1 is compared.
        const KitCombination& other = result(0); // K3 x 1, K1 x 1
        const KitPtr k1 = catalogueKit(u"K1"_s);
        QCOMPARE(other.buckets.find(u"K1"_s)->kit, k1);
        OrderFormDialog* otherForm = form(openPanel(0));
        QVERIFY(otherForm);

        OrderFormDialog* dialog = openFormOf(1); // K2 x 1, K1 x 5
        QVERIFY(dialog);
        OrderFormEditor* editor = dialog->editor();
        type(priceBox(editor, u"K1"_s), u"1"_s);
        type(qtyBox(editor, u"K1"_s), u"9"_s);
        // Exporting the PDF makes the form's copy the result's kits. The following price edit then
        // reaches result 1 only.
        QTest::mouseClick(dialog->pdfButton(), Qt::LeftButton);
        type(priceBox(editor, u"K1"_s), u"2"_s);

        QCOMPARE(result(1).buckets.find(u"K1"_s)->kit->price, 2.0);
        // The catalogue's K1 keeps its price and stays the same object in the catalogue.
        QCOMPARE(k1->price, 11.899999999999999);
        QCOMPARE(catalogueKit(u"K1"_s), k1);
        QCOMPARE(other.buckets.find(u"K1"_s)->kit, k1);
        QCOMPARE(other.buckets.find(u"K1"_s)->qty, 1.0);
        // The other result's form keeps its own unedited copy.
        QCOMPARE(otherForm->dataSource().find(u"K1"_s)->kit->price, 11.899999999999999);
        QCOMPARE(otherForm->dataSource().find(u"K1"_s)->qty, 1.0);
        // Every priced kit on the page is still the catalogue's object, and the selection keeps
        // its quantity of 5.
        QCOMPARE(page()->pricedKits().size(), 3);
        for (const KitPtr& k : page()->pricedKits())
            QCOMPARE(k, catalogueKit(k->id));
        QCOMPARE(page()->selection().find(u"A1"_s)->qty, 5.0);
    }

    // The document shows the form's edits: its kit table, its total and the article details.
    void pdfUsesTheEditedCopy() {
        // Window services and the interface factory are registered here only, so that the PDF
        // button can open a viewer window.
        host::registerWindowServices(host::Channel::instance());
        host::setInterfaceFactory(makeInterfaceRoot);
        search({{u"A1"_s, 3}, {u"A2"_s, 2}});
        OrderFormDialog* dialog = openFormOf(1);
        QVERIFY(dialog);
        OrderFormEditor* editor = dialog->editor();
        type(editor->titleInput(), u"BON 23/00281"_s);
        type(editor->clientInput(), u"SARL Dupont"_s);
        type(qtyBox(editor, u"K1"_s), u"7"_s);
        type(priceBox(editor, u"K2"_s), u"30"_s);
        QTest::mouseClick(dialog->pdfButton(), Qt::LeftButton);
        QVERIFY(dialog->modalButton()->isOpen());

        host::HostWindow* viewer = nullptr;
        // QTRY because the viewer window appears only once the PDF has been produced.
        QTRY_VERIFY((viewer = host::WindowTable::instance().find(u"pdf-view"_s)));
        // The viewer's address carries the PDF's object URL in its "url" query item, which
        // objecturls::bytes turns back into the document's bytes.
        const QString url = QUrlQuery(viewer->address()).queryItemValue(u"url"_s, QUrl::FullyDecoded);
        const std::optional<QByteArray> bytes = objecturls::bytes(url);
        QVERIFY2(bytes, qPrintable(viewer->address().toString()));
        readback::keepForLooking(*bytes, u"order-form-edited"_s);
        readback::Pdf pdf(*bytes);
        QVERIFY(pdf.ok());
        // Kit rows: K2 is 30.00 × 2 = 60.00 and K1 is 11.90 × 7 = 83.30, for a total of 143.30.
        const QString first = pdf.pageText(0).simplified();
        QVERIFY2(
            first.contains(u"Client: SARL Dupont BON 23/00281 Code Désignation P.U Qté Total "
                           "K2 Kit vis; \"pro\" 30.00 2 60.00 K1 Kit fixation 11.90 7 83.30 Total 143.30"_s),
            qPrintable(first));
        // A1: 7 kits of one; B1: 7 kits of two; A2: 2 kits of one. "Cmdée": the selection.
        const QString second = pdf.pageText(1).simplified();
        QVERIFY2(second.startsWith(u"Détails du bon de commande Code Désignation Qté Cmdée "
                                   "A2 Cheville 2 2 A1 Vis à bois 7 3 B1 Écrou 14 0 "_s),
                 qPrintable(second));
        // The test deletes the viewer window it found.
        delete viewer;
    }

    void screenshot() {
        search({{u"A1"_s, 3}, {u"A2"_s, 2}});
        OrderFormDialog* dialog = openFormOf(1);
        QVERIFY(dialog);
        OrderFormEditor* editor = dialog->editor();
        type(editor->titleInput(), u"BON DE COMMANDE 23/00281"_s);
        type(qtyBox(editor, u"K1"_s), u"1 2"_s);
        // The short wait lets the typed edits repaint before the window is grabbed.
        QTest::qWait(50);
        QVERIFY(root->grab().save(screenshotPath(u"order-form-dialog.png"_s)));
        // The form's icons, large enough to judge the drawings.
        {
            // One 100 px square per icon. Each icon is drawn at 96 px with a 2 px margin.
            QImage icons(3 * 100, 100, QImage::Format_ARGB32);
            icons.fill(Qt::white);
            QPainter p(&icons);
            int x = 0;
            for (QStringView key : {host::assetkeys::fileDoneIcon, host::assetkeys::insertRowBelowIcon,
                                    host::assetkeys::filePdfIcon}) {
                p.drawPixmap(x + 2, 2, assetPixmap(key, Qt::black, 96));
                x += 100;
            }
            p.end();
            icons.save(screenshotPath(u"order-form-icons.png"_s));
        }
        // With the modal closed, the second grab shows only the trigger at the panel's foot.
        dialog->modalButton()->setOpen(false);
        QVERIFY(root->grab().save(screenshotPath(u"order-form-trigger.png"_s)));
    }
};

QTEST_MAIN(TestOrderFormDialog)
#include "tst_orderformdialog.moc"
