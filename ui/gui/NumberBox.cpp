/*
 * A right-aligned line edit whose size hint is the width that shows its current text whole, never
 * below its least width, while its minimum size hint lets layouts shrink it to that least width;
 * both keep QLineEdit's height.
 */
#include "ui/gui/NumberBox.h"

#include <QStyle>
#include <QStyleOptionFrame>

#include <cmath>

NumberBox::NumberBox(int leastWidth, QWidget* parent) : QLineEdit(parent), m_leastWidth(leastWidth) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// Adds the rounded-up text advance, two 2 px inner margins, 1 px of cursor and the text margins,
// then the style's frame and padding; example: 30.2 px gives 31 + 4 + 1 = 36 before those.
int NumberBox::widthFor(const QString& text) const {
    ensurePolished();
    QStyleOptionFrame option;
    initStyleOption(&option);
    // QLineEdit keeps 2 px on each side of its text, and the cursor takes one more.
    constexpr int innerMargin = 2;
    const QMargins margins = textMargins();
    const int content = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text))) + 2 * innerMargin + 1 +
                        margins.left() + margins.right();
    const QSize size =
        style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(content, fontMetrics().height()), this);
    return std::max(m_leastWidth, size.width());
}

QSize NumberBox::sizeHint() const {
    return {widthFor(text()), QLineEdit::sizeHint().height()};
}

QSize NumberBox::minimumSizeHint() const {
    return {m_leastWidth, QLineEdit::minimumSizeHint().height()};
}
