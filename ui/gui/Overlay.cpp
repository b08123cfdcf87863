#include "ui/gui/Overlay.h"

#include "ui/gui/Theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QChildEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace Qt::StringLiterals;

// ---- Overlay ----

Overlay::Overlay(QWidget* host, Layer layer) : QWidget(host), m_layer(layer) {
    setObjectName(layer == Dialogs ? u"overlayDialogs"_s : u"overlayNotifications"_s);
    setGeometry(host->rect());
    hide();
}

QWidget* Overlay::hostOf(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->property("overlayHost").toBool() || w->objectName() == u"root"_s || w->isWindow())
            return w;
    }
    return widget;
}

Overlay* Overlay::of(QWidget* widget, Layer layer) {
    QWidget* host = hostOf(widget);
    const auto layers = host->findChildren<Overlay*>(Qt::FindDirectChildrenOnly);
    for (Overlay* o : layers)
        if (o->m_layer == layer)
            return o;
    auto* dialogs = new Overlay(host, Dialogs);
    auto* notifications = new Overlay(host, Notifications);
    // One filter keeps both layers sized to the root and stacked in order.
    host->installEventFilter(dialogs);
    restack(host);
    return layer == Dialogs ? dialogs : notifications;
}

void Overlay::restack(QWidget* host) {
    const auto layers = host->findChildren<Overlay*>(Qt::FindDirectChildrenOnly);
    for (int layer : {Dialogs, Notifications})
        for (Overlay* o : layers)
            if (o->m_layer == layer)
                o->raise();
}

bool Overlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent()) {
        if (event->type() == QEvent::Resize) {
            for (Overlay* o : parentWidget()->findChildren<Overlay*>(Qt::FindDirectChildrenOnly))
                o->setGeometry(parentWidget()->rect());
        } else if (event->type() == QEvent::ChildAdded) {
            // A child added to the root later would stack above the layers.
            if (!qobject_cast<Overlay*>(static_cast<QChildEvent*>(event)->child()))
                restack(parentWidget());
        }
        return false;
    }
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        refresh();
        break;
    default:
        break;
    }
    return false;
}

bool Overlay::event(QEvent* event) {
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved) {
        // A child just added is still being built; it counts once shown.
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (event->type() == QEvent::ChildAdded && child->isWidgetType())
            child->installEventFilter(this);
        else
            refresh();
    }
    return QWidget::event(event);
}

void Overlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Q_EMIT resized(size());
}

void Overlay::refresh() {
    QRegion region;
    for (QObject* o : children()) {
        auto* w = qobject_cast<QWidget*>(o);
        // Only children shown on purpose count: a new child of a shown layer would otherwise
        // be shown with it.
        if (w && !w->isWindow() && w->testAttribute(Qt::WA_WState_ExplicitShowHide) && !w->isHidden())
            region += w->geometry();
    }
    if (region.isEmpty()) {
        hide();
        return;
    }
    setMask(region);
    show();
}

// ---- OverlayDialog ----

namespace {

// The white card; clicks on it stay on it, so they never reach the backdrop. The wheel turned
// over content that does not scroll itself scrolls the dialog, as over the backdrop.
class DialogCard : public QWidget {
public:
    DialogCard(QWidget* parent, QScrollArea* scroll) : QWidget(parent), m_scroll(scroll) {
        setObjectName(u"overlayCard"_s);
        setAttribute(Qt::WA_NoMousePropagation);
        setFocusPolicy(Qt::ClickFocus);
    }

protected:
    void wheelEvent(QWheelEvent* event) override {
        QScrollBar* bar = std::abs(event->angleDelta().x()) > std::abs(event->angleDelta().y())
                              ? m_scroll->horizontalScrollBar()
                              : m_scroll->verticalScrollBar();
        QCoreApplication::sendEvent(bar, event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(theme::surface);
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }

private:
    QScrollArea* m_scroll;
};

// The scrolling page behind the card: the backdrop's clickable area.
class DialogPage : public QWidget {
public:
    DialogPage(QWidget* parent, OverlayDialog* dialog) : QWidget(parent), m_dialog(dialog) {}

protected:
    void paintEvent(QPaintEvent*) override {
        // A soft shadow around the card.
        QWidget* card = m_dialog->card();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QRectF r = QRectF(card->geometry());
        for (int i = 1; i <= 6; ++i) {
            p.setBrush(QColor(0, 0, 0, 6));
            p.drawRoundedRect(r.adjusted(-i, -i + 3, i, i + 3), 8 + i, 8 + i);
        }
    }
    void mousePressEvent(QMouseEvent* event) override {
        m_pressed = event->button() == Qt::LeftButton;
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Press and release both on the backdrop: a drag that starts inside the card and
        // ends outside it does not close.
        const bool close =
            m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
        m_pressed = false;
        event->accept();
        if (close)
            Q_EMIT m_dialog->closeRequested();
    }

private:
    OverlayDialog* m_dialog;
    bool m_pressed = false;
};

class CloseButton : public QAbstractButton {
public:
    explicit CloseButton(QWidget* parent) : QAbstractButton(parent) {
        setObjectName(u"overlayClose"_s);
        setAccessibleName(u"Fermer"_s);
        setFixedSize(22, 22);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || hasFocus()) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, isDown() ? 38 : 15));
            p.drawRoundedRect(QRectF(rect()), 4, 4);
        }
        p.setPen(QPen(QColor(0, 0, 0, underMouse() ? 224 : 115), 1.5, Qt::SolidLine, Qt::RoundCap));
        const QRectF cross = QRectF(rect()).adjusted(6.5, 6.5, -6.5, -6.5);
        p.drawLine(cross.topLeft(), cross.bottomRight());
        p.drawLine(cross.topRight(), cross.bottomLeft());
    }
};

constexpr int closeInset = 17;

} // namespace

OverlayDialog::OverlayDialog(QWidget* anyWidgetInWindow)
    : QWidget(Overlay::of(anyWidgetInWindow, Overlay::Dialogs)),
      m_layer(static_cast<Overlay*>(parentWidget())), m_scroll(new QScrollArea(this)), m_page(nullptr),
      m_card(nullptr), m_close(nullptr) {
    setObjectName(u"overlayDialog"_s);
    hide();
    m_page = new DialogPage(m_scroll, this);
    m_card = new DialogCard(m_page, m_scroll);
    m_close = new CloseButton(m_card);
    connect(m_close, &QAbstractButton::clicked, this, &OverlayDialog::closeRequested);

    auto* cardLayout = new QVBoxLayout(m_card);
    cardLayout->setContentsMargins(24, 20, 24, 20);
    cardLayout->setSpacing(12);

    auto* pageLayout = new QVBoxLayout(m_page);
    pageLayout->setContentsMargins(0, TopOffset, 0, BottomSpace);
    // Centred between stretches rather than by alignment: an aligned item is asked its height
    // for the page's whole width, not for the card's own.
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    row->addWidget(m_card);
    row->addStretch();
    pageLayout->addLayout(row);
    pageLayout->addStretch();

    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->setWidget(m_page);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_page->setAutoFillBackground(false);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->verticalScrollBar()->setSingleStep(24);

    connect(m_layer, &Overlay::resized, this, &OverlayDialog::fitToLayer);
    connect(qApp, &QApplication::focusChanged, this, &OverlayDialog::keepFocus);
    fitToLayer();
}

bool OverlayDialog::isTopmost() const {
    const QObjectList& siblings = m_layer->children();
    for (auto it = siblings.crbegin(); it != siblings.crend(); ++it) {
        auto* dialog = qobject_cast<OverlayDialog*>(*it);
        if (dialog && dialog->isVisible())
            return dialog == this;
    }
    return false;
}

void OverlayDialog::keepFocus(QWidget* old, QWidget* now) {
    if (m_keeping || !isVisible())
        return;
    if (old && isAncestorOf(old))
        m_lastFocus = old;
    if (now && isAncestorOf(now))
        m_lastFocus = now;
    // Another window (a native dialog, a menu) or the window losing the focus: not ours.
    if (!now || now->window() != window() || isAncestorOf(now) || !isTopmost())
        return;
    const QScopedValueRollback keeping(m_keeping, true);
    QWidget* back = m_lastFocus && m_lastFocus->isVisible() ? m_lastFocus.data() : m_card;
    back->setFocus(Qt::OtherFocusReason);
}

void OverlayDialog::setCardWidth(int px) {
    m_width = std::max(0, px);
    fitToLayer();
}

void OverlayDialog::setBody(QWidget* body) {
    delete m_body;
    m_body = body;
    if (body)
        static_cast<QVBoxLayout*>(m_card->layout())->insertWidget(0, body);
    m_close->raise();
}

void OverlayDialog::setFooter(QWidget* footer) {
    delete m_footer;
    m_footer = footer;
    if (footer)
        m_card->layout()->addWidget(footer);
    m_close->raise();
}

void OverlayDialog::fitToLayer() {
    setGeometry(m_layer->rect());
    m_scroll->setGeometry(rect());
    const int width = std::max(0, std::min(m_width, m_layer->width() - 2 * WindowMargin));
    m_card->setFixedWidth(width);
    m_close->move(width - closeInset - m_close->width(), closeInset);
}

void OverlayDialog::open() {
    QWidget* focus = window()->focusWidget();
    if (focus && !isAncestorOf(focus))
        m_previousFocus = focus;
    fitToLayer();
    show();
    raise();
    m_close->raise();
    m_lastFocus = m_card;
    m_card->setFocus(Qt::PopupFocusReason);
}

void OverlayDialog::dismiss() {
    // Hiding moves a focus held inside to the next widget of the window; it goes back to
    // where it was before the dialog opened instead.
    QWidget* focus = window()->focusWidget();
    const bool focusInside = !focus || isAncestorOf(focus);
    hide();
    if (focusInside && m_previousFocus)
        m_previousFocus->setFocus(Qt::OtherFocusReason);
    deleteLater();
}

void OverlayDialog::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), theme::backdrop);
}

void OverlayDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        Q_EMIT closeRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool OverlayDialog::focusNextPrevChild(bool next) {
    // Tab stays inside the dialog: walk the focus chain from the current widget to the next
    // one of ours that takes Tab focus.
    QWidget* start = QApplication::focusWidget();
    if (!start || !isAncestorOf(start))
        start = m_card;
    QWidget* w = start;
    do {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (w != this && isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    } while (w != start);
    return true;
}
