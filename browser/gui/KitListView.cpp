/*
 * Gives the kits table keyboard navigation that chooses rows and draws its own focus mark.
 * keyPressEvent moves the current row without selecting it and emits rowChosen with the source
 * row. m_keyboard is set by those keys and by keyboard focus and cleared by clicks; with the
 * focus, it decides whether paintEvent draws the mark. Every change to that state repaints the
 * viewport, since the mark is painted there after the table.
 */
#include "browser/gui/KitListView.h"

#include "ui/gui/FocusRing.h"
#include "ui/gui/Theme.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

KitListView::KitListView(QWidget* parent) : SortableTableView(parent) {
    setFocusPolicy(Qt::StrongFocus);
}

int KitListView::markedRow() const {
    const QModelIndex current = currentIndex();
    return showsMark() && current.isValid() ? current.row() : -1;
}

void KitListView::keyPressEvent(QKeyEvent* event) {
    const int rows = model()->rowCount();
    const QModelIndex current = currentIndex();
    const int row = current.isValid() ? current.row() : -1;
    // A page is the rows that fit the viewport less one, at least 1: a 330 px viewport with
    // RowHeight 32 gives 330 / 32 = 10, so Page Down moves 9 rows.
    const int page = std::max(1, viewport()->height() / RowHeight - 1);
    // -2 marks a key not handled here; -1 cannot serve, since Up on row 0 yields it before
    // clamping.
    int target = -2;
    // Only unmodified keys are taken, keypad or not; Shift or Ctrl combinations pass on to
    // QWidget.
    if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Down:
            target = row < 0 ? 0 : row + 1;
            break;
        case Qt::Key_Up:
            target = row < 0 ? 0 : row - 1;
            break;
        case Qt::Key_PageDown:
            target = row < 0 ? 0 : row + page;
            break;
        case Qt::Key_PageUp:
            target = row < 0 ? 0 : row - page;
            break;
        case Qt::Key_Home:
            target = 0;
            break;
        case Qt::Key_End:
            target = rows - 1;
            break;
        default:
            break;
        }
    }
    if (target == -2) {
        // No other key of the item view's: typing would move the current row to a matching
        // text without choosing its kit.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    m_keyboard = true;
    viewport()->update();
    if (rows == 0)
        return;
    // Out-of-range targets are clamped, so Down on the last row stays there and emits nothing.
    target = std::clamp(target, 0, rows - 1);
    const QModelIndex index = model()->index(target, current.isValid() ? current.column() : 0);
    // NoUpdate moves the current index without touching the selection.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    scrollTo(index);
    if (target != row) {
        const int source = sourceRow(index);
        if (source >= 0)
            Q_EMIT rowChosen(source);
    }
}

void KitListView::mousePressEvent(QMouseEvent* event) {
    m_keyboard = false;
    viewport()->update();
    SortableTableView::mousePressEvent(event);
}

void KitListView::focusInEvent(QFocusEvent* event) {
    m_keyboard = FocusRing::fromKeyboard(event->reason());
    // Not the item view's own: it would make the first row current, marked but not chosen,
    // and Down would pass over it.
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void KitListView::focusOutEvent(QFocusEvent* event) {
    SortableTableView::focusOutEvent(event);
    viewport()->update();
}

void KitListView::paintEvent(QPaintEvent* event) {
    SortableTableView::paintEvent(event);
    if (!showsMark())
        return;
    const int row = markedRow();
    QRect mark = viewport()->rect();
    // With no current row, the mark covers only the rows' height, or the whole viewport while the
    // empty state shows.
    if (row >= 0)
        mark = QRect(0, rowViewportPosition(row), viewport()->width(), rowHeight(row));
    else if (!isEmptyStateShown())
        mark.setHeight(std::min(mark.height(), bodyHeight()));
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(theme::focusRing, FocusRing::Width));
    painter.setBrush(Qt::NoBrush);
    const qreal half = FocusRing::Width / 2.0;
    painter.drawRoundedRect(QRectF(mark).adjusted(half, half, -half, -half), 4, 4);
}
