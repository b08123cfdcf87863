/*
 * Draws a 32 px busy indicator whose four dots turn round the centre and pulse one after another.
 * An endless animation from 0 to 1 over 1.2 s schedules a repaint at each value change, and
 * paintEvent reads its current value as the phase for both the turn and the dots' opacity. It runs
 * only while the widget is shown.
 */
#include "ui/gui/Spinner.h"

#include "ui/gui/Theme.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

Spinner::Spinner(QWidget* parent) : QWidget(parent), m_turn(new QVariantAnimation(this)) {
    setFixedSize(32, 32);
    m_turn->setStartValue(0.0);
    m_turn->setEndValue(1.0);
    m_turn->setDuration(1200);
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void Spinner::showEvent(QShowEvent*) {
    m_turn->start();
}
void Spinner::hideEvent(QHideEvent*) {
    m_turn->stop();
}

void Spinner::paintEvent(QPaintEvent*) {
    const double phase = m_turn->currentValue().toDouble();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.translate(16, 16);
    p.rotate(45 + 360 * phase);
    // Dots of 11 px on a square whose turning corners stay inside the 32 px box.
    const double radius = 5.5;
    const double offset = 7.3;
    const QPointF corners[4] = {{-offset, -offset}, {offset, -offset}, {offset, offset}, {-offset, offset}};
    for (int i = 0; i < 4; ++i) {
        // Each dot fades in and out in turn.
        const double wave = 0.5 + 0.5 * std::cos(2 * M_PI * (phase * 4 - i) / 4);
        QColor c = theme::primary;
        c.setAlphaF(0.3 + 0.7 * wave);
        p.setBrush(c);
        p.drawEllipse(corners[i], radius, radius);
    }
}
