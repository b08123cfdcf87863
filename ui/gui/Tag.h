#pragma once

#include <QColor>
#include <QFont>
#include <QStyledItemDelegate>

class QPainter;

// A tag: a short text on a tinted ground inside a thin border with rounded corners, 12 px
// text on a 20 px line with 7 px on each side.
struct TagColours {
    QColor text;
    QColor background;
    QColor border;
};

namespace tagcolours {
inline constexpr TagColours blue{QColor(0x09, 0x58, 0xD9), QColor(0xE6, 0xF4, 0xFF),
                                 QColor(0x91, 0xCA, 0xFF)};
} // namespace tagcolours

// The tag's size for a text, in the family of `font`.
QSize tagSize(const QString& text, const QFont& font);
// Paints the tag with its top-left corner at `at`, in the family of `font`.
void paintTag(QPainter& painter, QPoint at, const QString& text, const TagColours& colours,
              const QFont& font);

// A table cell that shows its text (Qt::DisplayRole) as a tag, at the cell's left inner edge and
// centred vertically; an empty text shows nothing.
class TagDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TagDelegate(TagColours colours, int leftPadding, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TagColours m_colours;
    int m_leftPadding;
};
