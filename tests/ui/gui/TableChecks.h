#pragma once

// Test support: what a SortableTableView shows of its texts, read back from its geometry.

#include "ui/gui/SortableTableView.h"

#include <QFontMetricsF>
#include <QLineEdit>
#include <QScrollBar>
#include <QStringList>

namespace tablechecks {

// The texts of a table that do not show whole, titles included ("row,column: text"). A text must
// fit its cell: within the column's room on one line, or on the lines that it wraps into within
// the row's height. A column that elides may cut its texts (not its title).
inline QStringList hiddenTexts(const SortableTableView* view) {
    QStringList cut;
    const QAbstractItemModel* model = view->model();
    QFont semibold = view->font();
    semibold.setWeight(QFont::DemiBold);
    const auto* header = view->sortHeader();
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString title = model->headerData(c, Qt::Horizontal).toString();
        const qreal advance = QFontMetricsF(semibold).horizontalAdvance(title);
        // A sortable title leaves room for its carets, and may use the left inner space.
        const qreal room = header->sectionSize(c) - (header->isSectionSortable(c) ? 2 + 14 : 16);
        if (!title.isEmpty() && advance > room)
            cut.append(QStringLiteral("title ") + title);
    }
    for (int r = 0; r < model->rowCount(); ++r) {
        for (int c = 0; c < model->columnCount(); ++c) {
            const QModelIndex index = model->index(r, c);
            const QString text = index.data().toString();
            if (text.isEmpty() || view->columnElides(c))
                continue;
            QFont font = view->font();
            if (const QVariant f = index.data(Qt::FontRole); f.isValid())
                font = f.value<QFont>().resolve(font);
            const QFontMetricsF metrics(font);
            const qreal room =
                view->columnWidth(c) - 2 * SortableTableView::CellPadding - view->columnLead(c);
            const bool oneLine = metrics.horizontalAdvance(text) <= room + 0.01;
            const qreal height =
                metrics.boundingRect(QRectF(0, 0, room, 1e6), Qt::TextWordWrap | Qt::TextWrapAnywhere, text)
                    .height();
            if (!oneLine && height > view->rowHeight(r))
                cut.append(QString::number(r) + u',' + QString::number(c) + QStringLiteral(": ") + text);
        }
    }
    return cut;
}

// Whether every column can be brought into view: the sections fit the viewport, or the
// horizontal scroll bar reaches the last of them.
inline bool columnsReachable(const SortableTableView* view) {
    const int length = view->horizontalHeader()->length();
    const int room = view->viewport()->width();
    if (length <= room)
        return true;
    const QScrollBar* bar = view->horizontalScrollBar();
    return bar->isVisible() && bar->maximum() >= length - room;
}

// Whether a table that shows all its rows has them all in its body, nothing left to scroll.
inline bool allRowsShown(const SortableTableView* view) {
    int rows = 0;
    for (int r = 0; r < view->model()->rowCount(); ++r)
        rows += view->rowHeight(r);
    return view->verticalScrollBar()->maximum() == 0 && rows <= view->viewport()->height();
}

// Whether a box shows its whole text: the text does not scroll between its first and its last
// character (the box works out its scrolling when it paints).
inline bool boxShowsWhole(QLineEdit* box) {
    box->home(false);
    box->repaint();
    const int left = box->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
    box->end(false);
    box->repaint();
    const int right = box->inputMethodQuery(Qt::ImCursorRectangle).toRect().right();
    return left >= 0 && right <= box->width() &&
           right - left >= box->fontMetrics().horizontalAdvance(box->text());
}

// The sections' widths, left to right.
inline QList<int> sectionWidths(const SortableTableView* view) {
    QList<int> widths;
    for (int c = 0; c < view->horizontalHeader()->count(); ++c)
        widths.append(view->horizontalHeader()->sectionSize(c));
    return widths;
}

} // namespace tablechecks
