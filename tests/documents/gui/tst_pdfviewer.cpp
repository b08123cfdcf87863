/*
 * Opens the PDF viewer end to end and checks it. Building a kit list or an order PDF opens one
 * host window under kLabel, or reuses it, and that window's AppRoot reads its catalogue from a
 * MemoryCatalogue made by memoryRoot. The tests reach that window through the WindowTable and its
 * routed PdfViewPage. They check the object URL address, the drawn document, saving through a
 * stubbed save dialog, zoom, shortcuts, the bar's figures and printing. initTestCase must run
 * first because it points HOME at a temporary folder and registers the host services and
 * factories. cleanup closes the viewer after every test, so each test starts with no viewer.
 */
#include "app/gui/AppRoot.h"
#include "app/gui/RouterView.h"
#include "documents/ObjectUrls.h"
#include "documents/gui/PdfDocuments.h"
#include "documents/gui/PdfViewPage.h"
#include "host/Channel.h"
#include "host/DocumentFolder.h"
#include "host/Services.h"
#include "host/gui/Windows.h"
#include "tests/support/AppWindow.h"
#include "ui/gui/Notifications.h"
#include "ui/gui/Theme.h"

#include "../../app/gui/FrameFixture.h"
#include "PdfReadBack.h"

#include <QApplication>
#include <QPdfDocument>
#include <QLabel>
#include <QPdfView>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <deque>

namespace {

// The label the viewer window is registered under: viewer() looks the window up by it, and the
// tests count it in the window table.
constexpr QStringView kLabel = u"pdf-view";

// Every window's interface reads its catalogue from memory.
std::deque<MemoryCatalogue>& catalogues() {
    // A deque keeps references to its elements valid when emplace_back adds one, so the reference
    // taken from back() stays usable while more windows open.
    static std::deque<MemoryCatalogue> list;
    return list;
}

// While set, the windows' catalogues hold their answers back until released.
bool holdCatalogues = false;

// Installed as the interface factory, so each new window appends its own catalogue filled with the
// sample kits and items. The last element of catalogues() is therefore the newest window's.
// holding copies holdCatalogues as it is at creation, so changing the flag later leaves existing
// catalogues as they were.
QWidget* memoryRoot(const QString&, const QUrl& address) {
    MemoryCatalogue& catalogue = catalogues().emplace_back();
    catalogue.kits = sampleKits();
    catalogue.items = sampleItems();
    catalogue.holding = holdCatalogues;
    return new AppRoot(address.toString(), catalogue.loader());
}

// Null when no window is registered under kLabel; cleanup waits for exactly that.
host::HostWindow* viewer() {
    return host::WindowTable::instance().find(kLabel.toString());
}

// The page that the viewer window shows once its catalogue is there, else null.
PdfViewPage* viewerPage() {
    host::HostWindow* window = viewer();
    // Hands null on to routedPage when there is no window or its root is not an AppRoot.
    return testsupport::routedPage<PdfViewPage>(window ? qobject_cast<AppRoot*>(window->root()) : nullptr);
}

// Reads the text of page index 0 from the bytes the page holds, not from what the view draws.
QString firstPageText(PdfViewPage* page) {
    return readback::Pdf(page->bytes()).pageText(0);
}

} // namespace

class TestPdfViewer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void firstDocumentOpensTheViewer();
    void laterDocumentReplacesTheOneShown();
    void documentsInOneTurnLeaveOneViewer();
    void closedViewerOpensAnew();
    void emptyView_data();
    void emptyView();
    void saveWritesTheBytes_data();
    void saveWritesTheBytes();
    void addressLivesWithItsWindow();
    void zoomControls();
    void shortcutsAct_data();
    void shortcutsAct();
    void barShowsZoomAndPage();
    void printsThePages();

private:
    // Stands in for HOME for the whole run; its Documents folder is where default save paths
    // point.
    QTemporaryDir m_home;
    // The last request the stub save dialog received; tests reset it before triggering a save so
    // they can wait for a fresh one.
    std::optional<host::SaveDialogRequest> m_asked;
    // What the stub dialog answers; nullopt acts as a cancelled dialog and leaves no file.
    std::optional<QString> m_answer;
};

void TestPdfViewer::initTestCase() {
    QVERIFY(m_home.isValid());
    // HOME is set and Documents created before any save, so the default paths that
    // saveWritesTheBytes compares land under m_home.
    qputenv("HOME", QFile::encodeName(m_home.path()));
    QDir().mkpath(m_home.filePath(u"Documents"_s));
    host::Channel& channel = host::Channel::instance();
    host::registerHostServices(channel);
    host::registerDocumentFolder(channel);
    host::registerWindowServices(channel);
    // Both the factory and the dialog provider are in place before any test opens a window.
    host::setInterfaceFactory(memoryRoot);
    host::setSaveDialogProvider([this](const host::SaveDialogRequest& request, host::SaveDialogDone done) {
        m_asked = request;
        // Answers at once, within the same call, with whatever m_answer holds at that moment.
        done(m_answer);
    });
}

// Runs after every test function and every data row; waiting until the viewer is gone keeps a
// later test from reusing a leftover window.
void TestPdfViewer::cleanup() {
    if (host::HostWindow* window = viewer())
        window->close();
    QTRY_VERIFY(!viewer());
}

void TestPdfViewer::firstDocumentOpensTheViewer() {
    // Set before the build so the new window's catalogue is created holding, which keeps the
    // spinner up long enough to be checked.
    holdCatalogues = true;
    buildKitListPdf(sampleKits());
    QTRY_VERIFY(viewer());
    host::HostWindow* window = viewer();
    QTRY_VERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), u"Bon de commande PDF"_s);
    QCOMPARE(window->size(), QSize(800, 600));
    QVERIFY(!(window->windowState() & Qt::WindowMaximized));

    // The spinner until the window's own catalogue is there, then the document alone.
    auto* root = qobject_cast<AppRoot*>(window->root());
    QVERIFY(root);
    QVERIFY(!root->provider().isOpen());
    QVERIFY(root->provider().spinner()->isVisible());
    holdCatalogues = false;
    MemoryCatalogue& catalogue = catalogues().back();
    // Two reads are held in turn. Each release lets one proceed, and the page must not appear
    // until both have been answered.
    for (int read = 0; read < 2; ++read) { // the kits, then the items
        QTRY_COMPARE(catalogue.heldReads(), 1);
        QVERIFY(!viewerPage());
        catalogue.release();
    }
    QTRY_VERIFY(viewerPage());
    PdfViewPage* page = viewerPage();
    QVERIFY(root->routerView()->mainLayout() == nullptr);
    QVERIFY(root->notifications().cards().isEmpty());

    // The address carries the object URL exactly, and the page reads the document through it.
    const QString url = page->source();
    // The source must be a blob URL ending in a 36-character identifier of hex digits and dashes.
    QVERIFY2(QRegularExpression(u"^blob:http://lumbra\\.localhost/[0-9a-f-]{36}$"_s).match(url).hasMatch(),
             qPrintable(url));
    QCOMPARE(window->address().toString(), u"http://lumbra.localhost/pdfview?url="_s + url);
    // The object URL registry returns exactly the bytes the page holds.
    QCOMPARE(objecturls::bytes(url), std::optional<QByteArray>(page->bytes()));
    QTRY_COMPARE(page->document()->status(), QPdfDocument::Status::Ready);
    QCOMPARE(page->document()->pageCount(), 1);
    QVERIFY(firstPageText(page).contains(u"Liste des KITS"_s));

    // The document fills the window below its bar, all pages scrolling.
    QTRY_COMPARE(page->size(), window->size());
    // Geometry bottom is y plus height minus 1, so this means the view reaches the page's last
    // row.
    QCOMPARE(page->view()->geometry().bottom(), page->height() - 1);
    QCOMPARE(page->view()->width(), page->width());
    QCOMPARE(page->view()->pageMode(), QPdfView::PageMode::MultiPage);
    QVERIFY(page->controls()->height() < 48);

    // The pages are drawn once rendered: dark text on the white page.
    QImage shown;
    // Samples every second row and column below the view's top for a pixel with gray under 64,
    // retrying until rendering has produced one.
    QTRY_VERIFY([&] {
        shown = window->grab().toImage();
        for (int y = page->view()->y(); y < shown.height(); y += 2)
            for (int x = 0; x < shown.width(); x += 2)
                if (qGray(shown.pixel(x, y)) < 64)
                    return true;
        return false;
    }());
    // Keeps a screenshot in the build folder for inspection; no check depends on it.
    QDir().mkpath(QStringLiteral(LUMBRA_BUILD_DIR "/documents"));
    shown.save(QStringLiteral(LUMBRA_BUILD_DIR "/documents/viewer.png"));
}

void TestPdfViewer::laterDocumentReplacesTheOneShown() {
    // cleanup left no viewer, so this opens one.
    buildKitListPdf(sampleKits());
    QTRY_VERIFY(viewerPage());
    // A QPointer would turn null if the window were destroyed, which makes the comparison below
    // catch a replaced window.
    QPointer<host::HostWindow> window = viewer();
    // Moved and resized by the user, it keeps its place and size with the next document.
    window->resize(900, 700);
    const QPoint place = window->pos();
    const QString first = viewerPage()->source();

    KitCombination combination;
    combination.add(sampleKits().first(), 2);
    buildOrderPdf(u"Commande Durand"_s, u"Durand"_s, combination, {});
    // Waits until the page's source differs, which shows that the second document has reached the
    // page.
    QTRY_VERIFY(viewerPage() && viewerPage()->source() != first);
    QCOMPARE(viewer(), window.data());
    // Exactly one entry under the label, so no second viewer was created.
    QCOMPARE(host::WindowTable::instance().labels().count(kLabel.toString()), 1);
    QCOMPARE(window->size(), QSize(900, 700));
    QCOMPARE(window->pos(), place);
    QCOMPARE(window->windowTitle(), u"Bon de commande PDF"_s);
    QTRY_COMPARE(viewerPage()->document()->status(), QPdfDocument::Status::Ready);
    QVERIFY(firstPageText(viewerPage()).contains(u"Commande Durand"_s));
    QCOMPARE(viewerPage()->document()->pageCount(), 2);
}

// Two documents are built back to back without yielding to the event loop; the result must be one
// viewer showing the later one.
void TestPdfViewer::documentsInOneTurnLeaveOneViewer() {
    QVERIFY(!viewer());
    // An empty kit list still yields a document.
    buildKitListPdf({});
    KitCombination combination;
    combination.add(sampleKits().first(), 1);
    buildOrderPdf(u"Second"_s, {}, combination, {});
    QTRY_VERIFY(viewerPage() && viewerPage()->document()->status() == QPdfDocument::Status::Ready);
    QTRY_VERIFY(firstPageText(viewerPage()).contains(u"Second"_s));
    // The whole table is exactly the one viewer label.
    QCOMPARE(host::WindowTable::instance().labels(), QStringList{kLabel.toString()});
}

void TestPdfViewer::closedViewerOpensAnew() {
    buildKitListPdf(sampleKits());
    QTRY_VERIFY(viewerPage());
    QPointer<host::HostWindow> first = viewer();
    first->resize(900, 700);
    first->close();
    QTRY_VERIFY(first.isNull());
    QVERIFY(!viewer());

    buildKitListPdf(sampleKits());
    QTRY_VERIFY(viewerPage());
    // A closed viewer does not keep its size: the new one opens at the default 800 by 600 despite
    // the earlier resize.
    QCOMPARE(viewer()->size(), QSize(800, 600));
    QVERIFY(viewer()->isVisible());
}

void TestPdfViewer::emptyView_data() {
    QTest::addColumn<QString>("address");
    QTest::newRow("no url") << u"/pdfview"_s;
    // A blob address with nothing registered behind it.
    QTest::newRow("an address that holds nothing") << u"/pdfview?url=blob:http://lumbra.localhost/none"_s;
}

void TestPdfViewer::emptyView() {
    QFETCH(QString, address);
    // A local catalogue that is not holding, given to a bare AppRoot outside the window table.
    MemoryCatalogue catalogue;
    catalogue.kits = sampleKits();
    catalogue.items = sampleItems();
    AppRoot root(address, catalogue.loader());
    root.resize(800, 600);
    root.show();
    QTRY_VERIFY(root.routerView());
    auto* page = qobject_cast<PdfViewPage*>(root.routerView()->page());
    QVERIFY(page);
    QVERIFY(root.routerView()->mainLayout() == nullptr);
    // Only the address without a url carries "#" as its source; the unknown blob's source is not
    // checked.
    if (address == u"/pdfview"_s)
        QCOMPARE(page->source(), u"#"_s);
    QCOMPARE(page->document()->pageCount(), 0);
    QVERIFY(page->bytes().isEmpty());
    // With no bytes there is nothing to save, so the save button stays disabled.
    QVERIFY(!page->findChild<QToolButton*>(u"save"_s)->isEnabled());
}

void TestPdfViewer::saveWritesTheBytes_data() {
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<bool>("orderForm");
    QTest::addColumn<QString>("name");
    // The file name depends on the document kind, and the cancelled row checks that no file
    // appears.
    QTest::newRow("kit list saved") << true << false << u"liste-des-kits.pdf"_s;
    QTest::newRow("kit list cancelled") << false << false << u"liste-des-kits.pdf"_s;
    QTest::newRow("order form saved") << true << true << u"bon-de-commande.pdf"_s;
}

void TestPdfViewer::saveWritesTheBytes() {
    QFETCH(bool, chosen);
    QFETCH(bool, orderForm);
    QFETCH(QString, name);
    if (orderForm) {
        KitCombination combination;
        combination.add(sampleKits().first(), 1);
        buildOrderPdf(u"Devis"_s, {}, combination, {});
    } else {
        buildKitListPdf(sampleKits());
    }
    QTRY_VERIFY(viewerPage() && viewerPage()->document()->status() == QPdfDocument::Status::Ready);
    PdfViewPage* page = viewerPage();
    const QString target = m_home.filePath(u"copie.pdf"_s);
    // Removes any copy left by an earlier row so the existence checks reflect this row alone.
    QFile::remove(target);
    m_asked.reset();
    // A chosen row answers with the target path; otherwise nullopt stands for a cancel.
    m_answer = chosen ? std::optional<QString>(target) : std::nullopt;

    auto* save = page->findChild<QToolButton*>(u"save"_s);
    QVERIFY(save && save->isEnabled());
    QCOMPARE(save->text(), u"Enregistrer"_s);
    QTest::mouseClick(save, Qt::LeftButton);
    QTRY_VERIFY(m_asked.has_value());
    // The default path joins HOME's Documents folder with the kind's file name, for example
    // Documents/bon-de-commande.pdf for an order form.
    QCOMPARE(m_asked->defaultPath, m_home.filePath(u"Documents/"_s + name));
    QCOMPARE(page->fileName(), name);
    QCOMPARE(m_asked->filters.size(), 1);
    QCOMPARE(m_asked->filters[0].extensions, QStringList{u"pdf"_s});
    if (chosen) {
        QTRY_VERIFY(QFileInfo::exists(target));
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray saved = file.readAll();
        // The size is compared before the content so a mismatch reports a clearer reason.
        QCOMPARE(saved.size(), page->bytes().size());
        QCOMPARE(saved, page->bytes());
    } else {
        QVERIFY(!QFileInfo::exists(target));
    }
    // Neither saving nor cancelling posts a notification.
    QVERIFY(Notifications::of(page)->cards().isEmpty());
}

void TestPdfViewer::addressLivesWithItsWindow() {
    auto* window = new QWidget;
    auto* inside = new QWidget(window);
    // The URL lives as long as its owner widget: deleting the parent window deletes inside, which
    // drops the URL.
    const QString url = objecturls::create("%PDF-", inside);
    // With no owner the URL stays registered.
    const QString kept = objecturls::create("%PDF-", nullptr);
    QCOMPARE(objecturls::bytes(url), std::optional<QByteArray>("%PDF-"));
    delete window;
    QCOMPARE(objecturls::bytes(url), std::nullopt);
    QVERIFY(objecturls::bytes(kept));
}

void TestPdfViewer::zoomControls() {
    buildKitListPdf(sampleKits());
    QTRY_VERIFY(viewerPage() && viewerPage()->document()->status() == QPdfDocument::Status::Ready);
    PdfViewPage* page = viewerPage();
    // A freshly shown document fits the width; the first zoom-in switches the view to a custom
    // zoom.
    QCOMPARE(page->view()->zoomMode(), QPdfView::ZoomMode::FitToWidth);
    const double fitted = page->zoom();
    QTest::mouseClick(page->findChild<QToolButton*>(u"zoomIn"_s), Qt::LeftButton);
    QCOMPARE(page->view()->zoomMode(), QPdfView::ZoomMode::Custom);
    QVERIFY2(page->zoom() > fitted, qPrintable(u"%1 after %2"_s.arg(page->zoom()).arg(fitted)));
    const double larger = page->zoom();
    QTest::mouseClick(page->findChild<QToolButton*>(u"zoomOut"_s), Qt::LeftButton);
    QVERIFY(page->zoom() < larger);
    QTest::mouseClick(page->findChild<QToolButton*>(u"fitToWidth"_s), Qt::LeftButton);
    QCOMPARE(page->view()->zoomMode(), QPdfView::ZoomMode::FitToWidth);
    // Exact equality holds because the window width has not changed since the first fit.
    QCOMPARE(page->zoom(), fitted);
}

namespace {

// The viewer's page shown in its active window, the order form's two pages ready.
PdfViewPage* shownOrderForm() {
    KitCombination combination;
    combination.add(sampleKits().first(), 2);
    // An order form with two kits, which gives a two-page document.
    buildOrderPdf(u"Devis"_s, {}, combination, {});
    // qWaitFor returns false on timeout; null then makes the caller's QVERIFY fail.
    if (!QTest::qWaitFor([] {
            return viewerPage() && viewerPage()->document()->status() == QPdfDocument::Status::Ready &&
                   viewerPage()->isVisible();
        }))
        return nullptr;
    QWidget* window = viewerPage()->window();
    // The window is activated both ways and then waited for, since window-wide shortcuts in Qt
    // fire only for the active window.
    window->activateWindow();
    QApplication::setActiveWindow(window);
    if (!QTest::qWaitForWindowActive(window))
        return nullptr;
    return viewerPage();
}

void wheel(QWidget* viewport, int angle, Qt::KeyboardModifiers modifiers) {
    // Sends a vertical wheel turn of the given angle, in eighths of a degree, at the viewport's
    // centre with no pixel delta.
    const QPointF at = QRectF(viewport->rect()).center();
    QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &event);
}

} // namespace

// Each key of the viewer, and Ctrl with the wheel, acts wherever the focus is in the window.
void TestPdfViewer::shortcutsAct_data() {
    QTest::addColumn<QString>("input");
    // Plain wheel is included to check that scrolling without Ctrl still scrolls instead of
    // zooming.
    for (const char* input : {"Ctrl+S", "Ctrl+P", "Ctrl++", "Ctrl+=", "Ctrl+-", "Ctrl+0", "Ctrl+wheel up",
                              "Ctrl+wheel down", "wheel"})
        QTest::newRow(input) << QString::fromLatin1(input);
}

void TestPdfViewer::shortcutsAct() {
    QFETCH(QString, input);
    PdfViewPage* page = shownOrderForm();
    QVERIFY(page);
    // Focus sits on a toolbar button rather than the view, so the inputs must act without the view
    // having focus.
    QWidget* focus = page->findChild<QToolButton*>(u"fitToWidth"_s);
    focus->setFocus(Qt::TabFocusReason);
    // Ctrl+0 needs a custom zoom to return from, so this row zooms in first.
    if (input == u"Ctrl+0"_s)
        page->zoomIn();
    QCOMPARE(page->view()->zoomMode(), input == u"Ctrl+0"_s ? QPdfView::ZoomMode::Custom
                                                            : QPdfView::ZoomMode::FitToWidth);
    const double fitted = page->zoom();
    // The scroll position is recorded to prove that Ctrl with the wheel zooms without scrolling,
    // while the plain wheel scrolls.
    const int scrolled = page->view()->verticalScrollBar()->value();
    m_asked.reset();
    m_answer.reset();
    // Ctrl plus the key, sent to whichever widget holds focus at that moment.
    const auto key = [&](Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k, Qt::ControlModifier); };

    if (input == u"Ctrl+S"_s) {
        key(Qt::Key_S);
        QTRY_VERIFY(m_asked.has_value());
        QCOMPARE(QFileInfo(m_asked->defaultPath).fileName(), u"bon-de-commande.pdf"_s);
    } else if (input == u"Ctrl+P"_s) {
        key(Qt::Key_P);
        QPrintDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = page->findChild<QPrintDialog*>()) && dialog->isVisible());
        // The dialog is rejected so nothing is printed.
        dialog->done(QDialog::Rejected);
    } else if (input == u"Ctrl++"_s || input == u"Ctrl+="_s) {
        // Both the plus key and the equals key zoom in.
        key(input == u"Ctrl++"_s ? Qt::Key_Plus : Qt::Key_Equal);
        QVERIFY(page->zoom() > fitted);
    } else if (input == u"Ctrl+-"_s) {
        key(Qt::Key_Minus);
        QVERIFY(page->zoom() < fitted);
    } else if (input == u"Ctrl+0"_s) {
        key(Qt::Key_0);
        QCOMPARE(page->view()->zoomMode(), QPdfView::ZoomMode::FitToWidth);
    } else if (input.startsWith(u"Ctrl+wheel"_s)) {
        const bool up = input.endsWith(u"up"_s);
        // 120 is one standard wheel notch, which gives one zoom step.
        wheel(page->view()->viewport(), up ? 120 : -120, Qt::ControlModifier);
        QVERIFY(up ? page->zoom() > fitted : page->zoom() < fitted);
        QCOMPARE(page->view()->verticalScrollBar()->value(), scrolled);
        // Small turns add up to one step.
        const double once = page->zoom();
        // Half a notch alone leaves the zoom unchanged; the second half brings the total to 120
        // and takes one step.
        wheel(page->view()->viewport(), up ? 60 : -60, Qt::ControlModifier);
        QCOMPARE(page->zoom(), once);
        wheel(page->view()->viewport(), up ? 60 : -60, Qt::ControlModifier);
        QVERIFY(up ? page->zoom() > once : page->zoom() < once);
    } else {
        // A plain turn down scrolls the pages and keeps the zoom.
        wheel(page->view()->viewport(), -120, Qt::NoModifier);
        QCOMPARE(page->zoom(), fitted);
        QVERIFY(page->view()->verticalScrollBar()->value() > scrolled);
    }
}

// The bar shows the zoom as a percentage and the page in view out of the page count.
void TestPdfViewer::barShowsZoomAndPage() {
    PdfViewPage* page = shownOrderForm();
    QVERIFY(page);
    auto* zoom = page->findChild<QLabel*>(u"zoomFigure"_s);
    auto* pages = page->findChild<QLabel*>(u"pageFigure"_s);
    QVERIFY(zoom && pages);
    // The figure is the zoom times 100, rounded: a factor of 1.0 reads "100 %".
    QTRY_COMPARE(zoom->text(), QString::number(qRound(page->zoom() * 100)) + u" %"_s);
    QCOMPARE(pages->text(), u"page 1 / 2"_s);
    page->view()->setZoomMode(QPdfView::ZoomMode::Custom);
    page->view()->setZoomFactor(1.0);
    QCOMPARE(zoom->text(), u"100 %"_s);
    QScrollBar* bar = page->view()->verticalScrollBar();
    // Scrolled to the end, the view shows the second of the two pages.
    bar->setValue(bar->maximum());
    QCOMPARE(pages->text(), u"page 2 / 2"_s);
    bar->setValue(0);
    QCOMPARE(pages->text(), u"page 1 / 2"_s);
    // One zoom-out step from a factor of 1.0 reads 90 %.
    page->zoomOut();
    QCOMPARE(zoom->text(), u"90 %"_s);
    // Fitted to the width, the figure follows the window's width.
    page->fitToWidth();
    const QString fitted = zoom->text();
    // Widening the window changes the fitted zoom; QTRY waits for the layout to catch up.
    page->window()->resize(page->window()->width() + 200, page->window()->height());
    QTRY_VERIFY(zoom->text() != fitted);
    QCOMPARE(zoom->text(), QString::number(qRound(page->zoom() * 100)) + u" %"_s);
    QVERIFY(page->window()->grab().save(QStringLiteral(LUMBRA_BUILD_DIR "/documents/viewer-bar.png")));

    // Tab reaches the pages, which then show the focus along their edge and scroll with the keys.
    page->findChild<QToolButton*>(u"print"_s)->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), page->view());
    QWidget* viewport = page->view()->viewport();
    const QImage shown = viewport->grab().toImage();
    // The viewport's left edge at half height must be drawn in the theme's focus ring colour.
    QCOMPARE(shown.pixelColor(0, viewport->height() / 2), theme::focusRing);
    const int before = page->view()->verticalScrollBar()->value();
    // PageDown sent to the focused view must scroll it down.
    QTest::keyClick(page->view(), Qt::Key_PageDown);
    QVERIFY(page->view()->verticalScrollBar()->value() > before);
}

// The print dialog's printer gets every page; here the printer writes a PDF file.
void TestPdfViewer::printsThePages() {
    KitCombination combination;
    combination.add(sampleKits().first(), 2);
    buildOrderPdf(u"À imprimer"_s, {}, combination, {});
    QTRY_VERIFY(viewerPage() && viewerPage()->document()->status() == QPdfDocument::Status::Ready);
    PdfViewPage* page = viewerPage();
    QTest::mouseClick(page->findChild<QToolButton*>(u"print"_s), Qt::LeftButton);
    QPrintDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = page->findChild<QPrintDialog*>()) && dialog->isVisible());
    const QString output = m_home.filePath(u"imprime.pdf"_s);
    // The printer is set to write a PDF file before accepting, so the result can be read back and
    // its pages counted.
    dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
    dialog->printer()->setOutputFileName(output);
    dialog->done(QDialog::Accepted);
    QTRY_VERIFY(QFileInfo(output).size() > 0);
    QFile file(output);
    QVERIFY(file.open(QIODevice::ReadOnly));
    readback::Pdf printed(file.readAll());
    // Both pages of the order form reach the printer.
    QCOMPARE(printed.pageCount(), 2);
}

// Creates the application object, runs every slot in order and builds the entry point.
QTEST_MAIN(TestPdfViewer)
#include "tst_pdfviewer.moc"
