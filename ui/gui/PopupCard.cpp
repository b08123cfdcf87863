/*
 * Paints a translucent frame as a rounded card with a soft shadow. The shadow is Shadow stacked
 * rounded rectangles in faint black, and the card is drawn inset by Shadow with a light border.
 */
#include "ui/gui/PopupCard.h"

#include "ui/gui/Theme.h"

#include <QPainter>

PopupCard::PopupCard(QWidget* parent) : QFrame(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
}

void PopupCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Each layer is alpha 10, and the layers overlap, so the shadow darkens toward the card; for
    // Shadow 3 the outermost (i=3) is the full rect shifted 1 px down with radius 11, and the
    // innermost (i=1) is inset 2 px with radius 9.
    for (int i = Shadow; i >= 1; --i) {
        p.setBrush(QColor(0, 0, 0, 10));
        p.drawRoundedRect(QRectF(rect()).adjusted(Shadow - i, Shadow - i + 1, i - Shadow, i - Shadow + 1),
                          Radius + i, Radius + i);
    }
    p.setBrush(theme::surface);
    p.setPen(theme::borderLight);
    // The half-pixel inset puts the 1 px border on pixel centres, so it is drawn sharp.
    p.drawRoundedRect(QRectF(rect()).adjusted(Shadow + 0.5, Shadow + 0.5, -Shadow - 0.5, -Shadow - 0.5),
                      Radius, Radius);
}
