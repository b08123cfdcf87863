#pragma once

#include "catalogue/Selection.h"

#include "ui/gui/NumberBox.h"

#include <functional>

// The quantity box of one selection row: at least 72 px wide and as wide as its text needs (the
// cell bounds it while the user types), right-aligned. Its text is its own while
// the user types; it shows the entry's qty when it is made, when that quantity changes
// (showQuantity) and after every commit. Each time the box loses the focus it commits, also when
// the text did not change: the text read by parseQuantity becomes the entry's qty through
// setSelectedItems, the entries keeping their order.
class QtyInput : public NumberBox {
    Q_OBJECT
public:
    using SelectedItems = std::function<const Selection&()>;
    using SetSelectedItems = std::function<void(Selection)>;

    static constexpr int Width = 72;

    QtyInput(QString id, SelectedItems selectedItems, SetSelectedItems setSelectedItems,
             QWidget* parent = nullptr);

    const QString& id() const { return m_id; }
    // Shows the entry's qty as it stands in the selection.
    void showQuantity();
    void commit();

    // A whole quantity as the box writes it: decimal, with a minus sign when negative.
    static QString quantityText(double qty);

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    QString m_id;
    SelectedItems m_selectedItems;
    SetSelectedItems m_setSelectedItems;
};
