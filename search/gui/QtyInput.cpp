/*
 * Edits one selection entry's quantity: the box reads the entry through the getter, writes a
 * changed copy of the selection back through the setter when it loses the focus, and then shows
 * the stored quantity again.
 */
#include "search/gui/QtyInput.h"

#include "base/NumberText.h"
#include "search/Quantity.h"

#include <QFocusEvent>

QtyInput::QtyInput(QString id, SelectedItems selectedItems, SetSelectedItems setSelectedItems,
                   QWidget* parent)
    : NumberBox(Width, parent), m_id(std::move(id)), m_selectedItems(std::move(selectedItems)),
      m_setSelectedItems(std::move(setSelectedItems)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QLineEdit::textChanged, this, [this] {
        // Grows or shrinks towards the left, within the width that its cell leaves it.
        const int width = std::min(sizeHint().width(), maximumWidth());
        // The right edge stays put: with the right edge at 171 and a new width of 80, the box
        // moves to x 92.
        if (width != this->width() && parentWidget())
            setGeometry(geometry().right() + 1 - width, y(), width, height());
        updateGeometry();
    });
    showQuantity();
}

QString QtyInput::quantityText(double qty) {
    return numberText(qty);
}

void QtyInput::showQuantity() {
    // When the selection has no entry for the id, the text stays as it is.
    if (const KitLine* entry = m_selectedItems().find(m_id))
        setText(quantityText(entry->qty));
}

void QtyInput::commit() {
    Selection selection = m_selectedItems();
    KitLine* entry = selection.find(m_id);
    if (!entry)
        return;
    // Text with no digit commits 1, and the typed value is bounded by kMaxQuantity.
    entry->qty = double(parseQuantity(text()));
    m_setSelectedItems(std::move(selection));
    // The text is rewritten in canonical form, so " 0x10 " shows as 16 after the commit.
    showQuantity();
}

void QtyInput::focusOutEvent(QFocusEvent* event) {
    NumberBox::focusOutEvent(event);
    // The box's own context menu leaves the user in the box.
    if (event->reason() != Qt::PopupFocusReason)
        commit();
}
