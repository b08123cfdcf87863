#pragma once

#include "ui/gui/SortableTableView.h"

// The kits page's table: a sortable table whose rows the keyboard chooses as a click does. It is
// a Tab stop; Up, Down, Page Up, Page Down, Home and End move its current row, scroll it into
// view and emit rowChosen for it. While it has the keyboard's focus it marks the current row, or the
// whole body before there is one; a click takes the focus without a mark, and the chosen kit
// itself carries none.
class KitListView : public SortableTableView {
    Q_OBJECT
public:
    explicit KitListView(QWidget* parent = nullptr);

    // The view row under the keyboard's mark, -1 for none (the body's own mark, or no mark).
    int markedRow() const;
    bool showsMark() const { return hasFocus() && m_keyboard; }

Q_SIGNALS:
    // The keys moved the current row to this source row.
    void rowChosen(int sourceRow);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_keyboard = false; // the focus or the current row came from the keyboard
};
