/*
 * Renders SVG assets as single-colour images. A shared QSvgRenderer is loaded from the asset
 * table, and render() draws it and then replaces every drawn pixel's colour with the tint while
 * keeping its alpha. The icon engine renders on demand at the requested size and ratio, picking
 * the disabled colour for the disabled mode.
 */
#include "ui/gui/AssetIcon.h"

#include "host/Assets.h"

#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>

#include <memory>

namespace {

QPixmap render(const std::shared_ptr<QSvgRenderer>& svg, const QColor& colour, QSize size, qreal ratio) {
    // The pixmap has size × ratio physical pixels, and its ratio is set so that painting uses
    // logical units. An invalid drawing or an empty size gives a transparent pixmap.
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    if (!svg->isValid() || size.isEmpty())
        return pixmap;
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    svg->render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
    // SourceIn keeps the alpha that the drawing left and replaces its colour with `colour`.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRectF(QPointF(0, 0), QSizeF(size)), colour);
    return pixmap;
}

class TintedSvgEngine : public QIconEngine {
public:
    TintedSvgEngine(std::shared_ptr<QSvgRenderer> svg, QColor colour, QColor disabled)
        : m_svg(std::move(svg)), m_colour(colour), m_disabled(disabled) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        // The ratio comes from the target device, so the pixmap is sharp on high-density screens.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect.topLeft(), render(m_svg, colourFor(mode), rect.size(), ratio));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        return render(m_svg, colourFor(mode), size, 1);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
        return render(m_svg, colourFor(mode), size, scale);
    }
    // The copy shares the same renderer through the shared pointer.
    QIconEngine* clone() const override { return new TintedSvgEngine(m_svg, m_colour, m_disabled); }

private:
    QColor colourFor(QIcon::Mode mode) const { return mode == QIcon::Disabled ? m_disabled : m_colour; }

    std::shared_ptr<QSvgRenderer> m_svg;
    QColor m_colour;
    QColor m_disabled;
};

std::shared_ptr<QSvgRenderer> load(QStringView key) {
    // An unknown key loads empty data, so the renderer is invalid and every pixmap is transparent.
    return std::make_shared<QSvgRenderer>(host::assetBytes(key).value_or(QByteArray()));
}

} // namespace

QIcon assetIcon(QStringView key, const QColor& colour, const QColor& disabled) {
    return QIcon(new TintedSvgEngine(load(key), colour, disabled));
}

QPixmap assetPixmap(QStringView key, const QColor& colour, int size, qreal ratio) {
    return render(load(key), colour, QSize(size, size), ratio);
}
