/*
 * Measures and paints tags and draws them in table cells. tagSize and paintTag both derive the tag
 * font from the caller's font, set to 12 px at normal weight, so the measured box matches the
 * painted text. TagDelegate uses them to place one tag per cell.
 */
#include "ui/gui/Tag.h"

#include <QPainter>

namespace {

constexpr int tagFontPx = 12;
constexpr int tagLineHeight = 20;
constexpr int tagPadding = 7;
constexpr int tagRadius = 4;

// Only the pixel size and weight are replaced; the family and other attributes of the given font
// stay.
QFont tagFont(QFont font) {
    font.setPixelSize(tagFontPx);
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace

// Text 30 px wide gives 30 + 2 * (7 + 1) = 46 by 22.
QSize tagSize(const QString& text, const QFont& font) {
    // The border's pixel on each side comes with the padding.
    return {QFontMetrics(tagFont(font)).horizontalAdvance(text) + 2 * (tagPadding + 1), tagLineHeight + 2};
}

void paintTag(QPainter& painter, QPoint at, const QString& text, const TagColours& colours,
              const QFont& font) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(QPointF(at), QSizeF(tagSize(text, font)));
    painter.setPen(QPen(colours.border, 1));
    painter.setBrush(colours.background);
    // The half-pixel inset puts the 1 px pen on whole pixels inside the box instead of straddling
    // its edge.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), tagRadius, tagRadius);
    painter.setFont(tagFont(font));
    painter.setPen(colours.text);
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text);
    painter.restore();
}

TagDelegate::TagDelegate(TagColours colours, int leftPadding, QObject* parent)
    : QStyledItemDelegate(parent), m_colours(colours), m_leftPadding(leftPadding) {}

void TagDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const {
    // The background is filled before the empty-text return, so an empty cell still shows it.
    if (const QVariant background = index.data(Qt::BackgroundRole); background.canConvert<QBrush>())
        painter->fillRect(option.rect, background.value<QBrush>());
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty())
        return;
    const QSize size = tagSize(text, option.font);
    // For a cell 40 px high at top 0, center().y() is 19, so the top is 19 + 1 - 11 = 9, leaving 9
    // px above and below the 22 px tag.
    paintTag(*painter,
             QPoint(option.rect.left() + m_leftPadding, option.rect.center().y() + 1 - size.height() / 2),
             text, m_colours, option.font);
}

QSize TagDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QSize size = tagSize(index.data(Qt::DisplayRole).toString(), option.font);
    // Never below the cell's current height.
    return {size.width() + 2 * m_leftPadding, std::max(size.height(), option.rect.height())};
}
