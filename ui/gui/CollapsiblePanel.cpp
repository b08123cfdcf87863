/*
 * Builds collapsible panels and the bordered group that stacks them. A panel is a header bar above
 * a body box. The bar is a private widget that paints the arrow and passes clicks and Enter/Space
 * to the panel's toggle. The body box stays hidden until the first opening builds the body from
 * the factory. The group keeps the list of panels, marks the final one as last so that its open
 * body follows the group's rounded bottom corners, and draws the border and header tint behind
 * them; each panel paints its own separators.
 */
#include "ui/gui/CollapsiblePanel.h"

#include "host/AssetKeys.h"
#include "ui/gui/AssetIcon.h"
#include "ui/gui/Theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QVBoxLayout>

namespace {

constexpr QColor groupBorder{0xD9, 0xD9, 0xD9};
constexpr QColor headerBackground{0, 0, 0, 5}; // rgba(0, 0, 0, 0.02)

// The header bar: the arrow, painted turned while open, then the caller's header widget.
class HeaderBar : public QWidget {
public:
    // The left margin leaves room for the arrow, which is painted rather than laid out: 16 + 12 +
    // 12 = 40 px before the header widget.
    explicit HeaderBar(CollapsiblePanel* panel) : QWidget(panel), m_panel(panel) {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        m_layout = new QHBoxLayout(this);
        m_layout->setContentsMargins(CollapsiblePanel::HeaderPaddingH + CollapsiblePanel::ArrowSize +
                                         CollapsiblePanel::ArrowGap,
                                     CollapsiblePanel::HeaderPaddingV, CollapsiblePanel::HeaderPaddingH,
                                     CollapsiblePanel::HeaderPaddingV);
        m_layout->setSpacing(0);
    }
    QHBoxLayout* layout() const { return m_layout; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const qreal ratio = devicePixelRatioF();
        // The arrow pixmap is rebuilt when the widget's pixel ratio differs from the one it was
        // made for, such as after a move to another screen.
        if (m_arrow.isNull() || m_ratio != ratio) {
            m_arrow = assetPixmap(host::assetkeys::expandArrowIcon, theme::text, CollapsiblePanel::ArrowSize,
                                  ratio);
            m_ratio = ratio;
        }
        // Centred on the first line of the header.
        const qreal cx = CollapsiblePanel::HeaderPaddingH + CollapsiblePanel::ArrowSize / 2.0;
        // With the default constants the arrow turns about (22, 23): x is the arrow's centre after
        // the left padding, and y is 11 px below the top padding.
        const qreal cy = CollapsiblePanel::HeaderPaddingV + 11;
        p.translate(cx, cy);
        // The pixmap is drawn centred on the translated origin, so the 90 degree rotation turns it
        // in place.
        if (m_panel->isOpen())
            p.rotate(90);
        p.drawPixmap(QPointF(-CollapsiblePanel::ArrowSize / 2.0, -CollapsiblePanel::ArrowSize / 2.0),
                     m_arrow);
        // The reset puts the focus frame back in plain widget coordinates.
        p.resetTransform();
        if (hasFocus() && m_keyboardFocus) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(theme::primary, 2));
            p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 4, 4);
        }
    }
    // A press only arms the click; the toggle waits for a release inside the bar, so a press
    // dragged off it does nothing.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            m_pressed = true;
            event->accept();
            return;
        }
        QWidget::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        const bool click =
            m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
        // Cleared on every release, so a later release without a press here does not toggle.
        m_pressed = false;
        if (click) {
            event->accept();
            m_panel->toggle();
            return;
        }
        QWidget::mouseReleaseEvent(event);
    }
    void focusInEvent(QFocusEvent* event) override {
        // The focus mark shows for the keyboard's focus only, not after a click.
        m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
        QWidget::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent* event) override {
        QWidget::focusOutEvent(event);
        update();
    }
    void keyPressEvent(QKeyEvent* event) override {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            m_panel->toggle();
            event->accept();
            return;
        default:
            QWidget::keyPressEvent(event);
        }
    }

private:
    CollapsiblePanel* m_panel;
    QHBoxLayout* m_layout;
    QPixmap m_arrow;
    qreal m_ratio = 0;
    bool m_pressed = false;
    bool m_keyboardFocus = false;
};

} // namespace

CollapsiblePanel::CollapsiblePanel(QWidget* parent)
    : QWidget(parent), m_header(new HeaderBar(this)), m_bodyBox(new QWidget(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_bodyBox);
    m_bodyLayout = new QVBoxLayout(m_bodyBox);
    // One px above the padding for the line between header and body.
    m_bodyLayout->setContentsMargins(BodyPadding, BodyPadding + 1, BodyPadding, BodyPadding);
    m_bodyLayout->setSpacing(0);
    m_bodyBox->hide();
}

void CollapsiblePanel::setHeaderWidget(QWidget* widget) {
    // m_header is always the HeaderBar made in the constructor, so this cast holds.
    auto* bar = static_cast<HeaderBar*>(m_header);
    // The old header widget is deleted later rather than at once; passing null just clears the
    // header.
    if (m_headerWidget)
        m_headerWidget->deleteLater();
    m_headerWidget = widget;
    // Stretch 1 gives the header widget all the width to the right of the arrow.
    if (widget)
        bar->layout()->addWidget(widget, 1);
}

void CollapsiblePanel::setBodyFactory(BodyFactory factory) {
    m_factory = std::move(factory);
}

void CollapsiblePanel::setOpen(bool open) {
    if (open == m_open)
        return;
    m_open = open;
    // The body is built only on an opening, while none exists and a factory is set. A factory that
    // returns null is called again on the next opening. m_body is guarded, so a body that was
    // deleted elsewhere is built anew.
    if (open && !m_body && m_factory) {
        m_body = m_factory();
        if (m_body) {
            m_bodyLayout->addWidget(m_body);
            placeBodyInTabOrder();
        }
    }
    m_bodyBox->setVisible(open);
    m_header->update();
    update();
    // Emitted only on a real change, because equal values return early.
    Q_EMIT openChanged(open);
}

void CollapsiblePanel::placeBodyInTabOrder() {
    // A body built now stands last in the window's focus chain, after the panels below this
    // one; Tab reaches its widgets right after this header, in their own order.
    QList<QWidget*> widgets;
    // Walks once round the focus chain from the body back to itself and keeps, in chain order, the
    // body's descendants that accept Tab.
    for (QWidget* w = m_body->nextInFocusChain(); w != m_body; w = w->nextInFocusChain())
        if (m_body->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus))
            widgets.append(w);
    // Each widget is chained after the one before, starting from the header: header, A, B gives
    // Tab order header, A, B.
    QWidget* previous = m_header;
    for (QWidget* w : std::as_const(widgets)) {
        setTabOrder(previous, w);
        previous = w;
    }
}

void CollapsiblePanel::setLast(bool last) {
    if (last == m_last)
        return;
    m_last = last;
    update();
}

void CollapsiblePanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF all(rect());
    // The panel sits inside the group's 1 px layout margin, so its corners use a radius one less
    // than the group's: 8 - 1 = 7.
    const qreal inner = CollapsibleGroup::Radius - 1;
    if (m_open) {
        // The body is white, below a line; the last panel's bottom corners follow the group's.
        const QRectF body(0, m_header->height(), width(), height() - m_header->height());
        QPainterPath path;
        // Only the last panel rounds the body's bottom corners, with quadratic curves, so its
        // white fill does not cover the group's rounded border.
        if (m_last) {
            path.moveTo(body.topLeft());
            path.lineTo(body.topRight());
            path.lineTo(body.right(), body.bottom() - inner);
            path.quadTo(body.bottomRight(), QPointF(body.right() - inner, body.bottom()));
            path.lineTo(body.left() + inner, body.bottom());
            path.quadTo(body.bottomLeft(), QPointF(body.left(), body.bottom() - inner));
            path.closeSubpath();
        } else {
            path.addRect(body);
        }
        p.fillPath(path, theme::surface);
        p.setPen(groupBorder);
        // The 0.5 offset puts the 1 px line on one pixel row. It lies in the extra pixel of the
        // body's top margin.
        p.drawLine(QPointF(0, body.top() + 0.5), QPointF(width(), body.top() + 0.5));
    }
    // A panel that is not last draws a separator at its bottom; the last one leaves that edge to
    // the group's border.
    if (!m_last) {
        p.setPen(groupBorder);
        p.drawLine(QPointF(0, all.bottom() - 0.5), QPointF(width(), all.bottom() - 0.5));
    }
}

CollapsibleGroup::CollapsibleGroup(QWidget* parent) : QWidget(parent), m_layout(new QVBoxLayout(this)) {
    // The 1 px margins keep the panels inside the border that paintEvent draws, and the group
    // stays hidden until setPanels gives it panels.
    m_layout->setContentsMargins(1, 1, 1, 1);
    m_layout->setSpacing(0);
    hide();
}

void CollapsibleGroup::setPanels(const QList<CollapsiblePanel*>& panels) {
    // Old panels missing from the new list are deleted; any panel listed again is kept, even in a
    // new position.
    const QSet<CollapsiblePanel*> kept(panels.begin(), panels.end());
    for (CollapsiblePanel* old : std::as_const(m_panels))
        if (!kept.contains(old))
            delete old;
    // Listed panels are first taken out of the layout, so that adding them again places them only
    // in the new order.
    for (CollapsiblePanel* panel : panels)
        m_layout->removeWidget(panel);
    m_panels = panels;
    for (qsizetype i = 0; i < m_panels.size(); ++i) {
        CollapsiblePanel* panel = m_panels[i];
        if (panel->parentWidget() != this)
            panel->setParent(this);
        m_layout->addWidget(panel);
        // For three panels, indices 0 and 1 draw bottom separators and index 2 follows the rounded
        // corners.
        panel->setLast(i == m_panels.size() - 1);
        panel->show();
    }
    // An empty list hides the group.
    setVisible(!m_panels.isEmpty());
}

void CollapsibleGroup::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1 px border sharp and fully inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(groupBorder);
    p.setBrush(headerBackground);
    p.drawRoundedRect(box, Radius, Radius);
}
