/*
 * Gives the primary button a loading state. A looping animation feeds a turn fraction from 0 to 1
 * each second into drawArc, which repaints the icon as an arc rotated by that fraction. Meanwhile,
 * event() swallows mouse presses and activation keys so the button cannot be clicked. setLoading
 * switches the fade, cursor, icon and animation on and off together.
 */
#include "ui/gui/LoadingButton.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

namespace {

constexpr int arcSize = 14;
constexpr int arcGap = 8; // between the arc and the label, drawn into the icon

} // namespace

LoadingButton::LoadingButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent), m_turn(new QVariantAnimation(this)) {
    setProperty("variant", u"primary"_s);
    setCursor(Qt::PointingHandCursor);
    // The icon is 8 px wider than the arc, so the label starts after the gap; the arc fills only
    // its left 14 px.
    setIconSize(QSize(arcSize + arcGap, arcSize));
    m_turn->setStartValue(0.0);
    m_turn->setEndValue(1.0);
    m_turn->setDuration(1000);
    // A loop count of -1 repeats until setLoading(false) stops it.
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& turn) { drawArc(turn.toDouble()); });
}

void LoadingButton::setLoading(bool loading) {
    if (m_loading == loading)
        return;
    m_loading = loading;
    if (loading) {
        auto* fade = new QGraphicsOpacityEffect(this);
        fade->setOpacity(0.65);
        setGraphicsEffect(fade);
        setCursor(Qt::ArrowCursor);
        // The first frame is drawn before the animation starts, so the arc shows at once.
        drawArc(0);
        m_turn->start();
    } else {
        m_turn->stop();
        // Clearing the effect deletes the one made on loading, so each loading makes a fresh fade.
        setGraphicsEffect(nullptr);
        setIcon(QIcon());
        setCursor(Qt::PointingHandCursor);
    }
}

void LoadingButton::drawArc(double turn) {
    const qreal ratio = devicePixelRatioF();
    QPixmap arc(QSize(arcSize + arcGap, arcSize) * ratio);
    arc.setDevicePixelRatio(ratio);
    arc.fill(Qt::transparent);
    QPainter p(&arc);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
    const QRectF box(1.5, 1.5, arcSize - 3, arcSize - 3);
    // Three quarters of a circle, turning clockwise.
    p.drawArc(box, int((90 - 360 * turn) * 16), -270 * 16);
    p.end();
    setIcon(QIcon(arc));
}

bool LoadingButton::event(QEvent* event) {
    if (m_loading) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return true;
        case QEvent::KeyPress:
        // Both the press and the release of activation keys are swallowed; other keys, such as
        // Tab, still pass through.
        case QEvent::KeyRelease: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter ||
                key == Qt::Key_Select)
                return true;
            break;
        }
        default:
            break;
        }
    }
    return QPushButton::event(event);
}
