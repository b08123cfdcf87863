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

#include "../../app/gui/FrameFixture.h"
#include "PdfReadBack.h"

#include <QPdfDocument>
#include <QPdfView>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <deque>

namespace {

constexpr QStringView kLabel = u"pdf-view";

// Every window's interface reads its catalogue from memory.
std::deque<MemoryCatalogue>& catalogues() {
    static std::deque<MemoryCatalogue> list;
    return list;
}

// While set, the windows' catalogues hold their answers back until released.
bool holdCatalogues = false;

QWidget* memoryRoot(const QString&, const QUrl& address) {
    MemoryCatalogue& catalogue = catalogues().emplace_back();
    catalogue.kits = sampleKits();
    catalogue.items = sampleItems();
    catalogue.holding = holdCatalogues;
    return new AppRoot(address.toString(), catalogue.loader());
}

host::HostWindow* viewer() {
    return host::WindowTable::instance().find(kLabel.toString());
}

// The page that the viewer window shows once its catalogue is there, else null.
PdfViewPage* viewerPage() {
    host::HostWindow* window = viewer();
    return testsupport::routedPage<PdfViewPage>(window ? qobject_cast<AppRoot*>(window->root()) : nullptr);
}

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
    void printsThePages();

private:
    QTemporaryDir m_home;
    std::optional<host::SaveDialogRequest> m_asked;
    std::optional<QString> m_answer;
};

void TestPdfViewer::initTestCase() {
    QVERIFY(m_home.isValid());
    qputenv("HOME", QFile::encodeName(m_home.path()));
    QDir().mkpath(m_home.filePath(u"Documents"_s));
    host::Channel& channel = host::Channel::instance();
    host::registerHostServices(channel);
    host::registerDocumentFolder(channel);
    host::registerWindowServices(channel);
    host::setInterfaceFactory(memoryRoot);
    host::setSaveDialogProvider([this](const host::SaveDialogRequest& request, host::SaveDialogDone done) {
        m_asked = request;
        done(m_answer);
    });
}

void TestPdfViewer::cleanup() {
    if (host::HostWindow* window = viewer())
        window->close();
    QTRY_VERIFY(!viewer());
}

void TestPdfViewer::firstDocumentOpensTheViewer() {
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
    QVERIFY2(QRegularExpression(u"^blob:http://lumbra\\.localhost/[0-9a-f-]{36}$"_s).match(url).hasMatch(),
             qPrintable(url));
    QCOMPARE(window->address().toString(), u"http://lumbra.localhost/pdfview?url="_s + url);
    QCOMPARE(objecturls::bytes(url), std::optional<QByteArray>(page->bytes()));
    QTRY_COMPARE(page->document()->status(), QPdfDocument::Status::Ready);
    QCOMPARE(page->document()->pageCount(), 1);
    QVERIFY(firstPageText(page).contains(u"Liste des KITS"_s));

    // The document fills the window below its bar, all pages scrolling.
    QTRY_COMPARE(page->size(), window->size());
    QCOMPARE(page->view()->geometry().bottom(), page->height() - 1);
    QCOMPARE(page->view()->width(), page->width());
    QCOMPARE(page->view()->pageMode(), QPdfView::PageMode::MultiPage);
    QVERIFY(page->controls()->height() < 48);

    // The pages are drawn once rendered: dark text on the white page.
    QImage shown;
    QTRY_VERIFY([&] {
        shown = window->grab().toImage();
        for (int y = page->view()->y(); y < shown.height(); y += 2)
            for (int x = 0; x < shown.width(); x += 2)
                if (qGray(shown.pixel(x, y)) < 64)
                    return true;
        return false;
    }());
    QDir().mkpath(QStringLiteral(LUMBRA_BUILD_DIR "/documents"));
    shown.save(QStringLiteral(LUMBRA_BUILD_DIR "/documents/viewer.png"));
}

void TestPdfViewer::laterDocumentReplacesTheOneShown() {
    buildKitListPdf(sampleKits());
    QTRY_VERIFY(viewerPage());
    QPointer<host::HostWindow> window = viewer();
    // Moved and resized by the user, it keeps its place and size with the next document.
    window->resize(900, 700);
    const QPoint place = window->pos();
    const QString first = viewerPage()->source();

    KitCombination combination;
    combination.add(sampleKits().first(), 2);
    buildOrderPdf(u"Commande Durand"_s, u"Durand"_s, combination, {});
    QTRY_VERIFY(viewerPage() && viewerPage()->source() != first);
    QCOMPARE(viewer(), window.data());
    QCOMPARE(host::WindowTable::instance().labels().count(kLabel.toString()), 1);
    QCOMPARE(window->size(), QSize(900, 700));
    QCOMPARE(window->pos(), place);
    QCOMPARE(window->windowTitle(), u"Bon de commande PDF"_s);
    QTRY_COMPARE(viewerPage()->document()->status(), QPdfDocument::Status::Ready);
    QVERIFY(firstPageText(viewerPage()).contains(u"Commande Durand"_s));
    QCOMPARE(viewerPage()->document()->pageCount(), 2);
}

void TestPdfViewer::documentsInOneTurnLeaveOneViewer() {
    QVERIFY(!viewer());
    buildKitListPdf({});
    KitCombination combination;
    combination.add(sampleKits().first(), 1);
    buildOrderPdf(u"Second"_s, {}, combination, {});
    QTRY_VERIFY(viewerPage() && viewerPage()->document()->status() == QPdfDocument::Status::Ready);
    QTRY_VERIFY(firstPageText(viewerPage()).contains(u"Second"_s));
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
    QCOMPARE(viewer()->size(), QSize(800, 600));
    QVERIFY(viewer()->isVisible());
}

void TestPdfViewer::emptyView_data() {
    QTest::addColumn<QString>("address");
    QTest::newRow("no url") << u"/pdfview"_s;
    QTest::newRow("an address that holds nothing") << u"/pdfview?url=blob:http://lumbra.localhost/none"_s;
}

void TestPdfViewer::emptyView() {
    QFETCH(QString, address);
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
    if (address == u"/pdfview"_s)
        QCOMPARE(page->source(), u"#"_s);
    QCOMPARE(page->document()->pageCount(), 0);
    QVERIFY(page->bytes().isEmpty());
    QVERIFY(!page->findChild<QToolButton*>(u"save"_s)->isEnabled());
}

void TestPdfViewer::saveWritesTheBytes_data() {
    QTest::addColumn<bool>("chosen");
    QTest::newRow("saved") << true;
    QTest::newRow("cancelled") << false;
}

void TestPdfViewer::saveWritesTheBytes() {
    QFETCH(bool, chosen);
    buildKitListPdf(sampleKits());
    QTRY_VERIFY(viewerPage() && viewerPage()->document()->status() == QPdfDocument::Status::Ready);
    PdfViewPage* page = viewerPage();
    const QString target = m_home.filePath(u"copie.pdf"_s);
    QFile::remove(target);
    m_asked.reset();
    m_answer = chosen ? std::optional<QString>(target) : std::nullopt;

    auto* save = page->findChild<QToolButton*>(u"save"_s);
    QVERIFY(save && save->isEnabled());
    QCOMPARE(save->text(), u"Enregistrer"_s);
    QTest::mouseClick(save, Qt::LeftButton);
    QTRY_VERIFY(m_asked.has_value());
    QCOMPARE(m_asked->defaultPath, m_home.filePath(u"Documents/bon-de-commande.pdf"_s));
    QCOMPARE(m_asked->filters.size(), 1);
    QCOMPARE(m_asked->filters[0].extensions, QStringList{u"pdf"_s});
    if (chosen) {
        QTRY_VERIFY(QFileInfo::exists(target));
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray saved = file.readAll();
        QCOMPARE(saved.size(), page->bytes().size());
        QCOMPARE(saved, page->bytes());
    } else {
        QVERIFY(!QFileInfo::exists(target));
    }
    QVERIFY(Notifications::of(page)->cards().isEmpty());
}

void TestPdfViewer::addressLivesWithItsWindow() {
    auto* window = new QWidget;
    auto* inside = new QWidget(window);
    const QString url = objecturls::create("%PDF-", inside);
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
    QCOMPARE(page->zoom(), fitted);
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
    dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
    dialog->printer()->setOutputFileName(output);
    dialog->done(QDialog::Accepted);
    QTRY_VERIFY(QFileInfo(output).size() > 0);
    QFile file(output);
    QVERIFY(file.open(QIODevice::ReadOnly));
    readback::Pdf printed(file.readAll());
    QCOMPARE(printed.pageCount(), 2);
}

QTEST_MAIN(TestPdfViewer)
#include "tst_pdfviewer.moc"
