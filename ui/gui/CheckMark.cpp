/*
 * Paints the interface's check box between a saved and a restored painter state, so the caller's
 * pen, brush and hints come back unchanged. A checked box is a filled rounded square with a white
 * tick pixmap centred on it.
 */
#include "ui/gui/CheckMark.h"

#include "host/AssetKeys.h"
#include "ui/gui/AssetIcon.h"
#include "ui/gui/Theme.h"

#include <QPaintDevice>
#include <QPainter>

void paintCheckBox(QPainter& painter, const QRectF& box, bool checked) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (checked) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::primary);
        painter.drawRoundedRect(box, 4, 4);
        // The tick is drawn once per device pixel ratio.
        thread_local QPixmap tick;
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        if (tick.isNull() || tick.devicePixelRatio() != ratio)
            tick = assetPixmap(host::assetkeys::checkIcon, Qt::white, 12, ratio);
        // The offset of 6 is half the 12 px tick, so the tick's centre lands on the box's centre.
        painter.drawPixmap(QPointF(box.center().x() - 6, box.center().y() - 6), tick);
    } else {
        painter.setPen(theme::border);
        painter.setBrush(theme::surface);
        painter.drawRoundedRect(box, 4, 4);
    }
    painter.restore();
}
