/*
 * Shows a PDF taken from an object URL in a QPdfView under a bar of tool buttons and two figure
 * labels. The bytes are copied into m_bytes and read by the QPdfDocument through a QBuffer over
 * that member, so the member must outlive both, which the destructor's order keeps. The zoom
 * buttons, shortcuts and Ctrl+wheel move through the fixed steps of kZoomSteps, while the labels
 * are refreshed from the view's zoom signals, the scroll bar and viewport resizes. Saving chains
 * three asynchronous host requests (folder, save dialog, write), and printing renders each chosen
 * page to an image and draws it on the printer.
 */
#include "documents/gui/PdfViewPage.h"

#include "base/Log.h"
#include "documents/ObjectUrls.h"
#include "documents/gui/PdfDocuments.h"
#include "host/DocumentFolder.h"
#include "host/Services.h"
#include "ui/gui/FocusRing.h"
#include "ui/gui/Notifications.h"
#include "ui/gui/Theme.h"

#include <QBuffer>
#include <QFocusEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QShortcut>
#include <QWheelEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The steps of the zoom buttons.
constexpr std::array<double, 17> kZoomSteps{0.25, 0.33, 0.5,  0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                                            1.25, 1.5,  1.75, 2.0,  2.5,  3.0, 4.0, 5.0};

// Qt::TabFocus lets Tab reach the button while a click leaves the focus where it was, so the view
// keeps the arrow keys after a zoom click.
QToolButton* barButton(const QString& text, const QString& name, const QString& tip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

// The document's pages, which the arrow keys and Page Up/Down scroll once it has the focus:
// marked with the focus ring's colour along its edge when the keyboard brought the focus.
class DocumentView : public QPdfView {
public:
    using QPdfView::QPdfView;

protected:
    // The viewport is repainted on focus changes because the ring is drawn in the viewport's paint
    // event, not the frame's.
    void focusInEvent(QFocusEvent* event) override {
        m_keyboard = FocusRing::fromKeyboard(event->reason());
        QPdfView::focusInEvent(event);
        viewport()->update();
    }
    void focusOutEvent(QFocusEvent* event) override {
        QPdfView::focusOutEvent(event);
        viewport()->update();
    }
    // The ring goes on after the base painting so that it lies over the pages; the rectangle is
    // inset by half the pen width because a stroke centred on the edge would lose half its width
    // outside the viewport.
    void paintEvent(QPaintEvent* event) override {
        QPdfView::paintEvent(event);
        if (!hasFocus() || !m_keyboard)
            return;
        QPainter painter(viewport());
        painter.setPen(QPen(theme::focusRing, FocusRing::Width));
        const qreal half = FocusRing::Width / 2.0;
        painter.drawRect(QRectF(viewport()->rect()).adjusted(half, half, -half, -half));
    }

private:
    // Set on each focus-in and not cleared on focus-out; paintEvent also checks hasFocus, so a
    // stale value draws nothing.
    bool m_keyboard = false;
};

} // namespace

PdfViewPage::PdfViewPage(const QString& source, QWidget* parent) : QWidget(parent), m_source(source) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_bar = new QWidget(this);
    m_bar->setObjectName(u"pdfControls"_s);
    auto* bar = new QHBoxLayout(m_bar);
    bar->setContentsMargins(4, 2, 4, 2);
    bar->setSpacing(2);
    m_zoomOut = barButton(u"−"_s, u"zoomOut"_s, u"Zoom arrière (Ctrl+-)"_s, m_bar);
    m_zoomIn = barButton(u"+"_s, u"zoomIn"_s, u"Zoom avant (Ctrl++)"_s, m_bar);
    m_fit = barButton(u"Ajuster à la largeur"_s, u"fitToWidth"_s, u"Ajuster à la largeur (Ctrl+0)"_s, m_bar);
    m_save = barButton(u"Enregistrer"_s, u"save"_s, u"Enregistrer une copie (Ctrl+S)"_s, m_bar);
    m_print = barButton(u"Imprimer"_s, u"print"_s, u"Imprimer (Ctrl+P)"_s, m_bar);
    m_zoomLabel = new QLabel(m_bar);
    m_zoomLabel->setObjectName(u"zoomFigure"_s);
    m_zoomLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Room for "500 %", so that the bar does not move as the figure changes.
    m_zoomLabel->setMinimumWidth(m_zoomLabel->fontMetrics().horizontalAdvance(u"500 %"_s) + 8);
    m_pageLabel = new QLabel(m_bar);
    m_pageLabel->setObjectName(u"pageFigure"_s);
    bar->addWidget(m_zoomOut);
    bar->addWidget(m_zoomIn);
    bar->addWidget(m_fit);
    bar->addWidget(m_zoomLabel);
    bar->addStretch();
    bar->addWidget(m_pageLabel);
    bar->addStretch();
    bar->addWidget(m_save);
    bar->addWidget(m_print);
    layout->addWidget(m_bar);

    m_document = new QPdfDocument(this);
    m_view = new DocumentView(this);
    m_view->setObjectName(u"pdf"_s);
    m_view->setAccessibleName(u"pdf"_s);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setPageMode(QPdfView::PageMode::MultiPage);
    m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    m_view->setDocument(m_document);
    layout->addWidget(m_view, 1);

    // Without a name in the URL, saving and printing fall back to orderPdfFileName.
    m_fileName = objecturls::fileName(source);
    if (m_fileName.isEmpty())
        m_fileName = orderPdfFileName.toString();
    // When the URL resolves to no bytes the document stays empty, and updateControls leaves every
    // button disabled.
    if (const std::optional<QByteArray> bytes = objecturls::bytes(source)) {
        m_bytes = *bytes;
        // The document reads its bytes from the buffer for as long as it shows them.
        m_buffer = new QBuffer(&m_bytes, this);
        m_buffer->open(QIODevice::ReadOnly);
        m_document->load(m_buffer);
    } else if (source != u"#"_s) {
        qCDebug(lumbraLog).noquote() << "no document at" << source;
    }

    connect(m_zoomOut, &QToolButton::clicked, this, &PdfViewPage::zoomOut);
    connect(m_zoomIn, &QToolButton::clicked, this, &PdfViewPage::zoomIn);
    connect(m_fit, &QToolButton::clicked, this, &PdfViewPage::fitToWidth);
    connect(m_save, &QToolButton::clicked, this, &PdfViewPage::save);
    connect(m_print, &QToolButton::clicked, this, &PdfViewPage::print);
    connect(m_document, &QPdfDocument::statusChanged, this, &PdfViewPage::updateControls);
    connect(m_view, &QPdfView::zoomFactorChanged, this, &PdfViewPage::updateFigures);
    connect(m_view, &QPdfView::zoomModeChanged, this, &PdfViewPage::updateFigures);
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this, &PdfViewPage::updateFigures);
    connect(m_view->verticalScrollBar(), &QScrollBar::rangeChanged, this, &PdfViewPage::updateFigures);
    // Wheel and resize events go to the viewport rather than to the view, so the filter sits
    // there.
    m_view->viewport()->installEventFilter(this);

    // The keys of a viewer, wherever the focus is in the window.
    const auto shortcut = [this](const QKeySequence& keys, void (PdfViewPage::*action)()) {
        // Qt::WindowShortcut makes the keys work while the focus is in the bar as well as in the
        // view.
        auto* s = new QShortcut(keys, this, this, action);
        s->setContext(Qt::WindowShortcut);
    };
    shortcut(QKeySequence::Save, &PdfViewPage::save);
    shortcut(QKeySequence::Print, &PdfViewPage::print);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Plus), &PdfViewPage::zoomIn);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Equal), &PdfViewPage::zoomIn);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus), &PdfViewPage::zoomOut);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_0), &PdfViewPage::fitToWidth);
    // Sets the buttons and figures for whatever status the load left; later changes arrive through
    // statusChanged.
    updateControls();
}

PdfViewPage::~PdfViewPage() {
    // The document goes before the buffer that it reads, and both before the bytes, which
    // go before the widget's children would.
    m_view->setDocument(nullptr);
    delete m_document;
    delete m_buffer;
}

void PdfViewPage::updateControls() {
    // A loaded file with no pages counts as not ready, so all five buttons share this one test.
    const bool ready = m_document->status() == QPdfDocument::Status::Ready && m_document->pageCount() > 0;
    for (QToolButton* button : {m_zoomOut, m_zoomIn, m_fit, m_save, m_print})
        button->setEnabled(ready);
    updateFigures();
}

int PdfViewPage::currentPage() const {
    const int pages = m_document->status() == QPdfDocument::Status::Ready ? m_document->pageCount() : 0;
    if (pages == 0)
        return -1;
    // The pages stand one below the other, each as high as its points at the zoom shown: the
    // page in view is the one under the middle of the viewport.
    const double scale = zoom() * m_view->logicalDpiY() / 72.0;
    const double middle = m_view->verticalScrollBar()->value() + m_view->viewport()->height() / 2.0;
    double top = m_view->documentMargins().top();
    for (int i = 0; i < pages; ++i) {
        const double bottom = top + m_document->pagePointSize(i).height() * scale;
        // A page counts as in view until the middle passes half the gap below it: with pages 1123
        // px high, a gap of 10 and no top margin, a middle at 1127 gives page 0 and one at 1129
        // gives page 1.
        if (middle < bottom + m_view->pageSpacing() / 2.0)
            return i;
        top = bottom + m_view->pageSpacing();
    }
    // A middle below every page, in the bottom margin, still gives the last page.
    return pages - 1;
}

QString PdfViewPage::zoomText() const {
    if (currentPage() < 0)
        return {};
    // The factor is rounded to a whole percent: 1.254 shows as "125 %".
    return QString::number(qRound(zoom() * 100)) + u" %"_s;
}

QString PdfViewPage::pageText() const {
    const int page = currentPage();
    if (page < 0)
        return {};
    // The page is counted from 1 here, while currentPage counts from 0.
    return u"page %1 / %2"_s.arg(page + 1).arg(m_document->pageCount());
}

void PdfViewPage::updateFigures() {
    m_zoomLabel->setText(zoomText());
    m_pageLabel->setText(pageText());
}

bool PdfViewPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_view->viewport()) {
        if (event->type() == QEvent::Resize) {
            // Fitted to the width, the zoom follows the window's.
            updateFigures();
        } else if (event->type() == QEvent::Wheel) {
            auto* wheel = static_cast<QWheelEvent*>(event);
            if (wheel->modifiers() & Qt::ControlModifier) {
                // One step per notch (120); a touchpad's small turns add up to one.
                m_wheelAngle += wheel->angleDelta().y();
                for (; m_wheelAngle >= 120; m_wheelAngle -= 120)
                    zoomIn();
                for (; m_wheelAngle <= -120; m_wheelAngle += 120)
                    zoomOut();
                // Consuming the event stops the view from also scrolling.
                return true;
            }
            // A wheel turn without Ctrl drops any partial Ctrl angle, so it cannot add to a later
            // zoom.
            m_wheelAngle = 0;
        }
    }
    return QWidget::eventFilter(watched, event);
}

double PdfViewPage::zoom() const {
    // In fit-to-width mode the view's stored factor is not the one shown, so it is computed from
    // the page widths.
    if (m_view->zoomMode() == QPdfView::ZoomMode::Custom || m_document->pageCount() == 0)
        return m_view->zoomFactor();
    // The factor that makes the widest page fill the viewport's width.
    const double dpi = m_view->logicalDpiX();
    double widest = 0;
    for (int i = 0; i < m_document->pageCount(); ++i)
        widest = std::max(widest, m_document->pagePointSize(i).width());
    const QMargins margins = m_view->documentMargins();
    const double room = m_view->viewport()->width() - margins.left() - margins.right();
    // For example, a room of 788 px and a widest page of 595.28 pt at 96 dpi (793.7 px) give
    // 0.993; with no page width the factor is 1.
    return widest > 0 ? room / (widest * dpi / 72.0) : 1.0;
}

// Any explicit zoom leaves fit-to-width and is held within 0.25 to 5.
void PdfViewPage::setZoom(double factor) {
    m_view->setZoomMode(QPdfView::ZoomMode::Custom);
    m_view->setZoomFactor(std::clamp(factor, kZoomSteps.front(), kZoomSteps.back()));
}

void PdfViewPage::zoomIn() {
    const double now = zoom();
    // The 1e-3 margin keeps a factor already on a step from picking that same step: 1.0 goes to
    // 1.1, 0.993 goes to 1.0, and 5.0 stays 5.0.
    const auto next = std::upper_bound(kZoomSteps.begin(), kZoomSteps.end(), now + 1e-3);
    setZoom(next == kZoomSteps.end() ? kZoomSteps.back() : *next);
}

void PdfViewPage::zoomOut() {
    const double now = zoom();
    // The step just below: 1.0 gives 0.9, 0.993 also gives 0.9, and 0.25 stays 0.25.
    auto below = std::lower_bound(kZoomSteps.begin(), kZoomSteps.end(), now - 1e-3);
    setZoom(below == kZoomSteps.begin() ? kZoomSteps.front() : *std::prev(below));
}

void PdfViewPage::fitToWidth() {
    // The mode change emits zoomModeChanged, which refreshes the figures.
    m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
}

void PdfViewPage::reportFailure(const QString& error) {
    // The warning is always logged; the user sees the notification only when Notifications::of
    // finds one for this widget.
    qCWarning(lumbraLog).noquote() << "PDF copy not saved:" << error;
    if (Notifications* notifications = Notifications::of(this))
        notifications->error(u"Une erreur est survenue"_s, error);
}

void PdfViewPage::save() {
    // Nothing is saved from an empty view.
    if (m_bytes.isEmpty())
        return;
    host::whenReady(host::documentFolder(), this, [this](const host::Reply& folder) {
        // The folder reply, when it is a string, is put before the file name as it stands;
        // otherwise only the name is proposed.
        const QString start = (folder && folder->isString() ? folder->toString() : QString()) + m_fileName;
        host::whenReady(host::saveFileDialog(start, u"PDF"_s, {u"pdf"_s}), this,
                        [this](const host::Reply& chosen) {
                            // A failed dialog request is reported, while a reply that is not a
                            // string is taken as a cancel and ignored.
                            if (!chosen) {
                                reportFailure(chosen.error());
                                return;
                            }
                            if (!chosen->isString())
                                return; // cancelled
                            // The bytes written are the loaded bytes exactly, not a re-rendering
                            // of the document.
                            host::whenReady(host::writeTextFile(chosen->toString(), m_bytes), this,
                                            [this](const host::Reply& written) {
                                                if (!written)
                                                    reportFailure(written.error());
                                            });
                        });
    });
}

void PdfViewPage::print() {
    if (m_document->pageCount() == 0)
        return;
    // Shared so that the printer outlives print() until the accepted handler runs; the dialog is
    // given only the raw pointer.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(QFileInfo(m_fileName).completeBaseName());
    printer->setFromTo(1, m_document->pageCount());
    auto* dialog = new QPrintDialog(printer.get(), this);
    // The dialog deletes itself when closed, so repeated prints leave no dialogs behind.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setMinMax(1, m_document->pageCount());
    connect(dialog, &QDialog::accepted, this, [this, printer] {
        QPainter painter;
        if (!painter.begin(printer.get())) {
            qCWarning(lumbraLog).noquote() << "printing could not start";
            return;
        }
        // A from-page of 0 means no range was chosen and printing starts at the first page; a
        // to-page of 0 means the last, and a larger one is cut to the page count. A range of 2 to
        // 9 on 3 pages prints indices 1 and 2.
        const int first = std::max(1, printer->fromPage()) - 1;
        const int last = (printer->toPage() > 0 ? std::min(printer->toPage(), m_document->pageCount())
                                                : m_document->pageCount()) -
                         1;
        // Pages are drawn at no more than 300 dpi, which printers render sharply.
        const double dpi = std::min(300, printer->resolution());
        for (int i = first; i <= last; ++i) {
            // A new page comes between pages, never before the first, which the painter already
            // opened.
            if (i > first)
                printer->newPage();
            const QSizeF points = m_document->pagePointSize(i);
            // An A4 page at 300 dpi renders as about 2480 x 3508 pixels.
            const QImage image = m_document->render(i, (points * dpi / 72.0).toSize());
            const QRect target = painter.viewport();
            // The image is scaled into the painter's viewport, keeping its shape, and placed at
            // its top-left corner.
            const QSize fitted = image.size().scaled(target.size(), Qt::KeepAspectRatio);
            painter.drawImage(QRect(target.topLeft(), fitted), image);
        }
        painter.end();
    });
    dialog->open();
}
