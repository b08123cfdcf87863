#pragma once

#include "ui/gui/SortHeader.h"
#include "ui/gui/StableSortProxy.h"

#include <QFont>
#include <QHash>
#include <QTableView>

#include <vector>

// The pieces of every table of the interface that draws only the rows in view (ItemsTable, the
// kits table, the selection table, the results' kits tables):
//
// - SortableTableView: a QTableView over a source model, seen through its own StableSortProxy.
//   Compact uniform rows (RowHeight), one line per cell, a fixed header row, a body at most
//   500 px high (setMaxBodyHeight) that scrolls beyond, the empty state "Aucune donnée", a
//   light line under each row, a hover tint, no selection mark. Columns are declared with
//   setColumns: width (fixed px, Stretch for the rest, Auto for short tables), sortable,
//   elide (false for codes and amounts: never cut), wrap (a Stretch column whose text takes
//   more lines, its rows growing: short tables only). No title is ever cut: a column is at
//   least as wide as its title, which sets the view's minimum width. Its height follows its
//   rows, so put it in a layout and leave its vertical size to it.
// - SortHeader (its header) and StableSortProxy (its sorting model): see their own files.
//
// Source model contract:
// - Qt::DisplayRole: the cell's text as shown (amounts already through formatAmount).
// - SortRole, optional: the value the column sorts by (see StableSortProxy).
// - Qt::TextAlignmentRole, Qt::ToolTipRole, Qt::BackgroundRole as usual; Qt::FontRole as a
//   QFont holding only what changes (e.g. setWeight(QFont::DemiBold)), the rest comes from
//   the view's font.
// Use setSourceModel, not setModel; map view indexes back with sourceRow().
//
// Widgets in cells (persistent editors, index widgets: quantity boxes, buttons) take the focus
// only from the user: a click on the widget itself, or Tab. The view never hands them the
// focus or the keys: not on a click beside them in the cell, a sort, the current cell moving,
// or a key typed while the view has the focus; and a cell widget that goes (its row removed or
// scrolled away) while it holds the focus leaves it with the view, not with the next box.

struct TableColumn {
    static constexpr int Stretch = -1; // the width that the other columns leave
    static constexpr int Auto = -2;    // as wide as the content (measures every row: short tables only)
    int width = Stretch;
    bool sortable = false;
    // Cut with an ellipsis at the cell's edge; false: shown whole on one line, a fixed width
    // growing to the widest text when that needs more.
    bool elide = true;
    // A Stretch column's text wraps (at word boundaries, or anywhere in a word too long for the
    // column) and each row grows to its lines; measures every row: short tables only.
    bool wrap = false;
};

class SortableTableView : public QTableView {
    Q_OBJECT
public:
    static constexpr int RowHeight = 39;
    static constexpr int LineHeight = 22; // of the base text, for wrapped cells
    // A wrap column is at least as wide as its longest word, up to this.
    static constexpr int MaxWordWidth = 200;
    static constexpr int DefaultMaxBodyHeight = 500;
    static constexpr int EmptyBodyHeight = 120;
    static constexpr int CellPadding = 8;

    explicit SortableTableView(QWidget* parent = nullptr);

    void setSourceModel(QAbstractItemModel* model);
    QAbstractItemModel* sourceModel() const;
    StableSortProxy* sortProxy() const { return m_proxy; }
    SortHeader* sortHeader() const { return m_header; }

    void setColumns(const QList<TableColumn>& columns);
    const QList<TableColumn>& columns() const { return m_columns; }
    bool columnElides(int column) const;
    bool columnWraps(int column) const;

    // The body's greatest height in px; 0: no limit (the body shows every row).
    void setMaxBodyHeight(int px);
    int maxBodyHeight() const { return m_maxBodyHeight; }
    // The height of the rows area as laid out: the rows, at most maxBodyHeight, or the
    // empty state's height.
    int bodyHeight() const;

    // The source row shown at a view index or view row, -1 for none.
    int sourceRow(const QModelIndex& viewIndex) const;
    int sourceRowAt(int viewRow) const;

    bool isEmptyStateShown() const;
    static QString emptyText();

    // The width that a column's title needs.
    int titleWidth(int column) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

Q_SIGNALS:
    // A click on a row, with the row's index in the source model.
    void rowClicked(int sourceRow);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    using QTableView::edit;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The view always shows its own proxy; give the rows with setSourceModel.
    using QTableView::setModel;
    void applyColumns();
    void fitColumns();
    int widestText(int column) const;
    int widestCell(int column) const;
    int wrapColumn() const;
    // The rows' heights with the wrap column this wide (text area included padding).
    QList<int> wrappedRowHeights(int columnWidth) const;
    void fitRows();
    int rowsHeight() const;
    int leastWidth() const;
    void rowsChanged();
    void setHoverRow(int row);
    void paintEmptyState(QPainter& painter) const;

    StableSortProxy* m_proxy;
    SortHeader* m_header;
    QList<TableColumn> m_columns;
    int m_maxBodyHeight = DefaultMaxBodyHeight;
    int m_hoverRow = -1;
    bool m_fittingRows = false;
    int m_wrapLeast = 0; // the wrap column's least width
    // What widestText read of each source row, by column, in m_measureFont: a filter's rows
    // come and go, their texts stay. Dropped when the source's rows or texts change.
    struct MeasuredRow {
        enum Kind : char { Unread, Text, Number, NotFinite };
        Kind kind = Unread;
        int length = 0;
        double number = 0;
        qreal advance = -1; // not measured yet
    };
    mutable QFont m_measureFont;
    mutable QHash<int, std::vector<MeasuredRow>> m_measured;
    QList<QMetaObject::Connection> m_sourceConnections;
};
