#pragma once

#include "ui/gui/SortHeader.h"
#include "ui/gui/StableSortProxy.h"

#include <QFont>
#include <QHash>
#include <QStyledItemDelegate>
#include <QTableView>

#include <vector>

// The pieces of every table of the interface that draws only the rows in view (ItemsTable, the
// kits table, the selection table, the results' kits tables):
//
// - SortableTableView: a QTableView over a source model, seen through its own StableSortProxy.
//   Compact rows (RowHeight), a fixed header row, a body at most 500 px high
//   (setMaxBodyHeight) that scrolls beyond, the empty state "Aucune donnée", a light line under
//   each row, a hover tint that follows the pointer also when the rows move under it (so does
//   the hover look of the cell widgets), no selection mark and no mark of a current cell (a
//   title pressed makes none current; cell delegates paint no focus state). Columns are declared with
//   setColumns (see TableColumn). The widths come from the columns' own and from the table's width, never
//   from the rows that a filter shows: no column moves while the user types, filters or sorts. Text that does
//   not fit its column wraps onto more lines and the row grows to them, except in a column that elides, which
//   cuts its one line with an ellipsis and shows the whole text in a tooltip. No title is ever cut. A table
//   narrower than its columns need scrolls sideways. Its height follows its rows and its width, so put it in
//   a layout and leave its vertical size to it.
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
    // As wide as the widest text of the whole model (not only the rows shown), up to
    // SortableTableView::MaxAutoWidth: short tables only.
    static constexpr int Auto = -2;
    int width = Stretch;
    bool sortable = false;
    // One line cut with an ellipsis at the cell's edge, the whole text in a tooltip; false: the
    // text wraps onto more lines (at blanks, inside a word only where one is longer than the
    // column) and the row grows to them, so nothing is ever cut.
    bool elide = true;
    // Room at the start of each cell for a widget (a button) that the text follows.
    int lead = 0;
};

class SortableTableView;

// The cells of a SortableTableView: the table's inner spacing, one line or the lines that the
// column wraps the text into, the row's own background (a highlight) or none, no focus mark.
// A column's own delegate may derive from it to place a widget (updateEditorGeometry).
class TableCellDelegate : public QStyledItemDelegate {
public:
    explicit TableCellDelegate(SortableTableView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    SortableTableView* m_view;
};

class SortableTableView : public QTableView {
    Q_OBJECT
public:
    static constexpr int RowHeight = 39;
    static constexpr int LineHeight = 22; // of the base text, for wrapped cells
    // A Stretch column that wraps is at least as wide as its longest word, up to this; one that
    // elides at least ElidedLeastWidth.
    static constexpr int MaxWordWidth = 200;
    static constexpr int ElidedLeastWidth = 80;
    static constexpr int MaxAutoWidth = 240;
    static constexpr int DefaultMaxBodyHeight = 500;
    static constexpr int EmptyBodyHeight = 120;
    static constexpr int CellPadding = 8;

    explicit SortableTableView(QWidget* parent = nullptr);
    ~SortableTableView() override;

    void setSourceModel(QAbstractItemModel* model);
    QAbstractItemModel* sourceModel() const;
    StableSortProxy* sortProxy() const { return m_proxy; }
    SortHeader* sortHeader() const { return m_header; }

    void setColumns(const QList<TableColumn>& columns);
    const QList<TableColumn>& columns() const { return m_columns; }
    bool columnElides(int column) const;
    int columnLead(int column) const;

    // The body's greatest height in px; 0: no limit (the body shows every row, never scrolls).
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
    // The lines that a cell's text takes in its column as it is now.
    int cellLines(const QModelIndex& viewIndex) const;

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
    void wheelEvent(QWheelEvent* event) override;
    void updateEditorGeometries() override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // The view always shows its own proxy; give the rows with setSourceModel.
    using QTableView::setModel;
    void applyColumns();
    // The sortable titles, as the columns declare them.
    void applySortable();
    // The columns measured again when the source changed, else laid out as measured; then the
    // rows fitted to them.
    void fitColumns();
    // Works out the columns' own widths from the whole source model (after it changed), unless
    // a widget of the table has the keys: then once it has lost them.
    void measureColumns();
    // The sections' widths for a viewport this wide: the columns' own, the stretching ones
    // sharing what the others leave (at least their least width).
    QList<int> sectionWidths(int viewportWidth) const;
    int columnsWidth() const;
    void layoutColumns();
    // The lines of a source row's cell at a column width (text area and padding included).
    int lines(int sourceRow, int column, int width) const;
    int rowHeightFor(int sourceRow, const QList<int>& widths) const;
    bool canWrap() const;
    // The source rows that take more than one line at these section widths.
    const std::vector<int>& tallRows(const QList<int>& widths) const;
    void fitRows();
    int rowsHeightFor(const QList<int>& widths) const;
    int horizontalBarHeight(int viewportWidth) const;
    int heightFor(int width) const;
    void rowsChanged();
    void sourceChanged();
    void setHoverRow(int row);
    void followPointer();
    void paintEmptyState(QPainter& painter) const;
    bool focusInside() const;

    StableSortProxy* m_proxy;
    SortHeader* m_header;
    QList<TableColumn> m_columns;
    int m_maxBodyHeight = DefaultMaxBodyHeight;
    int m_hoverRow = -1;
    bool m_fittingRows = false;
    bool m_followingPointer = false;
    bool m_measureDue = true;
    // By column: a fixed or Auto column's width, a stretching one's least width.
    QList<int> m_own;
    // What was read of each source row's texts, by column, in m_measureFont. Dropped when the
    // source's rows or texts change.
    struct MeasuredCell {
        qreal advance = -1;  // not measured yet
        int linesWidth = -1; // the text width that `lines` was laid out at
        int lines = 1;
    };
    mutable QFont m_measureFont;
    mutable QHash<int, std::vector<MeasuredCell>> m_measured;
    mutable QList<int> m_tallFor; // the widths that m_tall was worked out at; empty: not yet
    mutable std::vector<int> m_tall;
    QList<QMetaObject::Connection> m_sourceConnections;
    QMetaObject::Connection m_focusConnection;
};
