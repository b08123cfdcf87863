#pragma once

#include "ui/gui/AncestorWatch.h"

#include <QLineEdit>
#include <QListView>
#include <QMargins>
#include <QPointer>

class QAbstractItemDelegate;
class QAbstractItemModel;
class QFrame;

// A text box with a suggestion list below it that shows the rows of a caller's model exactly as
// they stand: no filtering and no empty-list text of its own, and no list while the model has
// no rows. The list is a view that draws only the rows in view, so a model of any length shows
// at once. It floats inside the window, above the page, and never takes the focus from the box.
//
// The list shows whole inside the window: below the box, or above it when there is more room
// there, shortened to the room there is.
//
// The list opens when the text is typed, on a click in the box and on the Down key; it closes on
// Escape, when the box loses the focus, on a click outside the box and the list, and when a row
// is chosen.
//
// Rows: a click on a row's content (the row less its padding) emits contentClicked and leaves
// the list open, the focus in the box and the text as it is; each press counts, the second of a
// double click too. Choosing a row the box's own way
// (Up/Down then Enter, or a click on a row's padding) puts the row's value (valueRole) into the
// box as its text (setText: textEdited is not emitted), closes the list and emits chosen.
class AutoCompleteBox : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int DefaultMaxPopupHeight = 256;
    static constexpr int PopupPadding = 4;
    static constexpr int PopupGap = 4;

    explicit AutoCompleteBox(QWidget* parent = nullptr);
    ~AutoCompleteBox() override;

    void setModel(QAbstractItemModel* model);
    QAbstractItemModel* model() const;
    // Paints the rows; it should paint the active row (the list's current index) and the row
    // under the pointer (State_MouseOver) tinted.
    void setItemDelegate(QAbstractItemDelegate* delegate);
    void setValueRole(int role) { m_valueRole = role; }
    void setRowHeight(int px);
    int rowHeight() const { return m_rowHeight; }
    // The row's padding: a click inside it counts as a click on the row's margin.
    void setRowPadding(QMargins padding) { m_rowPadding = padding; }
    QMargins rowPadding() const { return m_rowPadding; }
    // The list's width, whatever the box's width.
    void setPopupWidth(int px);
    void setMaxPopupHeight(int px);

    QListView* listView() const { return m_list; }
    QWidget* popup() const;
    bool isPopupVisible() const;
    // The row that Enter chooses, -1 for none (the list opens with none).
    int activeRow() const;

    // Asks for the list: it shows while the box has the focus and the model has rows.
    void showPopup();
    void hidePopup();

Q_SIGNALS:
    void contentClicked(const QModelIndex& index);
    void chosen(const QModelIndex& index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choose(const QModelIndex& index);
    void moveActive(int step);
    void updatePopup();
    void place();

    QPointer<QFrame> m_frame;
    QPointer<QListView> m_list;
    QPointer<QWidget> m_viewport; // compared only: events reach it while the list is going
    QPointer<QAbstractItemModel> m_model;
    AncestorWatch m_ancestors;
    QMargins m_rowPadding{12, 5, 12, 5};
    int m_valueRole = Qt::DisplayRole;
    int m_rowHeight = 32;
    int m_popupWidth = 640;
    int m_maxPopupHeight = DefaultMaxPopupHeight;
    bool m_wanted = false;
    bool m_appFilter = false;
};
