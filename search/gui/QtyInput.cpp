#include "search/gui/QtyInput.h"

#include "base/NumberText.h"
#include "search/Quantity.h"

#include <QFocusEvent>
#include <QStyle>
#include <QStyleOptionFrame>

#include <cmath>

QtyInput::QtyInput(QString id, SelectedItems selectedItems, SetSelectedItems setSelectedItems,
                   QWidget* parent)
    : QLineEdit(parent), m_id(std::move(id)), m_selectedItems(std::move(selectedItems)),
      m_setSelectedItems(std::move(setSelectedItems)) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QLineEdit::textChanged, this, [this] {
        // Grows or shrinks towards the left, within the width that its cell leaves it.
        const int width = std::min(sizeHint().width(), maximumWidth());
        if (width != this->width() && parentWidget())
            setGeometry(geometry().right() + 1 - width, y(), width, height());
        updateGeometry();
    });
    showQuantity();
}

int QtyInput::widthFor(const QString& text) const {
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
    return std::max(Width, size.width());
}

QSize QtyInput::sizeHint() const {
    return {widthFor(text()), QLineEdit::sizeHint().height()};
}

QSize QtyInput::minimumSizeHint() const {
    return {Width, QLineEdit::minimumSizeHint().height()};
}

QString QtyInput::quantityText(double qty) {
    return numberText(qty);
}

void QtyInput::showQuantity() {
    if (const KitLine* entry = m_selectedItems().find(m_id))
        setText(quantityText(entry->qty));
}

void QtyInput::commit() {
    Selection selection = m_selectedItems();
    KitLine* entry = selection.find(m_id);
    if (!entry)
        return;
    entry->qty = double(parseQuantity(text()));
    m_setSelectedItems(std::move(selection));
    showQuantity();
}

void QtyInput::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // The box's own context menu leaves the user in the box.
    if (event->reason() != Qt::PopupFocusReason)
        commit();
}
