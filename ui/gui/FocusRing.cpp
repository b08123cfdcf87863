#include "ui/gui/FocusRing.h"

#include "ui/gui/Theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPainter>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

FocusRing* instance = nullptr;

// Paints the ring along its own edge: the widget it surrounds shows through.
class RingWidget : public QWidget {
public:
    explicit RingWidget(QWidget* parent) : QWidget(parent) {
        setObjectName(u"focusRing"_s);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }
    void setRadius(qreal radius) { m_radius = radius; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(theme::focusRing, FocusRing::Width));
        p.setBrush(Qt::NoBrush);
        const qreal half = FocusRing::Width / 2.0;
        p.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), m_radius, m_radius);
    }

private:
    qreal m_radius = 8;
};

bool keyboardReason(Qt::FocusReason reason, FocusRing::Input last) {
    switch (reason) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
        // Qt passes the focus on as if by Tab when the focused widget goes (hidden, deleted):
        // after a click that is no move of the keyboard's.
        return last != FocusRing::Input::Mouse;
    case Qt::ShortcutFocusReason:
        return true;
    case Qt::MouseFocusReason:
        return false;
    default:
        // Moved by the program after an input: a key (Enter on a button that opens a dialog,
        // Escape that closes one) shows the ring, a click does not.
        return last == FocusRing::Input::Key;
    }
}

} // namespace

FocusRing::FocusRing(QObject* parent) : QObject(parent) {}

FocusRing* FocusRing::install() {
    if (!instance) {
        instance = new FocusRing(qApp);
        qApp->installEventFilter(instance);
    }
    return instance;
}

QWidget* FocusRing::target() {
    return instance && instance->m_ring && instance->m_ring->isVisible() ? instance->m_target.data()
                                                                         : nullptr;
}

QWidget* FocusRing::ring() {
    return instance && instance->m_ring && instance->m_ring->isVisible() ? instance->m_ring.data() : nullptr;
}

bool FocusRing::fromKeyboard(Qt::FocusReason reason) {
    return keyboardReason(reason, instance ? instance->m_last : Input::None);
}

bool FocusRing::wants(const QWidget* widget) {
    return (qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget)) &&
           !widget->property("ownFocusMark").toBool();
}

void FocusRing::showAround(QWidget* widget) {
    QWidget* parent = widget->parentWidget();
    if (!parent || widget->isWindow()) {
        hideRing();
        return;
    }
    if (m_target != widget) {
        if (m_target)
            disconnect(m_target, nullptr, this, nullptr);
        m_target = widget;
        connect(widget, &QObject::destroyed, this, &FocusRing::hideRing);
    }
    if (!m_ring || m_ring->parentWidget() != parent) {
        delete m_ring.data();
        m_ring = new RingWidget(parent);
    }
    // The widgets' corners: 6 px, 4 px for small buttons; the ring's follow them outside.
    const bool small = widget->property("size").toString() == u"small"_s;
    static_cast<RingWidget*>(m_ring.data())->setRadius((small ? 4 : 6) + Width);
    place();
    m_ring->show();
    m_ring->raise();
}

void FocusRing::hideRing() {
    if (m_ring)
        m_ring->hide();
}

void FocusRing::place() {
    if (!m_ring || !m_target)
        return;
    QRect around = m_target->geometry();
    // A check box laid out wider than it is: the ring goes round its box and label only.
    if (qobject_cast<QCheckBox*>(m_target.data()))
        around.setWidth(std::min(around.width(), m_target->sizeHint().width()));
    m_ring->setGeometry(around.adjusted(-Width, -Width, Width, Width));
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
        m_last = Input::Key;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        m_last = Input::Mouse;
        hideRing();
        break;
    case QEvent::FocusIn: {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget != QApplication::focusWidget())
            break;
        if (wants(widget) && keyboardReason(static_cast<QFocusEvent*>(event)->reason(), m_last))
            showAround(widget);
        else
            hideRing();
        break;
    }
    case QEvent::FocusOut:
        if (watched == m_target)
            hideRing();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        if (watched == m_target && m_ring && m_ring->isVisible())
            place();
        break;
    case QEvent::Hide:
        if (watched == m_target)
            hideRing();
        break;
    default:
        break;
    }
    return false;
}
