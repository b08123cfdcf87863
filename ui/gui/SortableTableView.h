#pragma once

#include <QFont>
#include <QHash>
#include <QHeaderView>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QTableView>

#include <memory>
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
// - SortHeader: the header; a click on a sortable title sorts ascending, a second click
//   descending, a third restores the source order; one column at a time. The tooltip names
//   what the next click does ("Trier par ordre croissant", "Trier par ordre décroissant",
//   "Annuler le tri"). Tab focuses the sortable titles one by one; Enter on the focused title
//   acts as a click.
// - StableSortProxy: sorts by SortRole (or the displayed text); numbers numerically, texts
//   by compareText (the user's collation); rows that compare equal keep their source order
//   in both directions; the sort stays in force when the source rows change. setRowFilter
//   shows only some source rows: a filter that changes at each keystroke keeps the source, and
//   what was read from its rows, as they are.
//
// Source model contract:
// - Qt::DisplayRole: the cell's text as shown (amounts already through formatAmount).
// - SortRole, optional: the value the column sorts by. A number (double, int, bool) compares
//   numerically (NaN after every number), anything else as text; without it the displayed
//   text. An absent value sorts as the empty text.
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
inline constexpr int SortRole = Qt::UserRole + 100;

class StableSortProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit StableSortProxy(QObject* parent = nullptr);
    ~StableSortProxy() override;

    void setSourceModel(QAbstractItemModel* model) override;

    // Negative, zero or positive as a sorts before, equal to, or after b (rules above).
    static int compareValues(const QVariant& a, const QVariant& b);

    // Shows only these source rows (in the sort's order, or the source's), as a reset. Every
    // row shows again after clearRowFilter, and when the source rows change: the numbers
    // would name other rows.
    void setRowFilter(const std::vector<int>& sourceRows);
    void clearRowFilter();
    bool hasRowFilter() const { return m_filtered; }
    bool isSourceRowShown(int sourceRow) const {
        return !m_filtered || (size_t(sourceRow) < m_shown.size() && m_shown[size_t(sourceRow)]);
    }

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    // The order of the sorted column's values, one place per source row, worked out once for
    // all the sorts until the source rows change (texts compared by their collation keys).
    // Dropped then, before the proxy sorts them again.
    struct Keys;
    // The keys of the column, holding at least `row`.
    const Keys& keys(int column, int row) const;
    void dropKeys();

    mutable std::unique_ptr<Keys> m_keys;
    QList<QMetaObject::Connection> m_sourceConnections;
    bool m_filtered = false;
    std::vector<bool> m_shown; // by source row
};

class SortHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit SortHeader(QWidget* parent = nullptr);

    void setSectionSortable(int logicalIndex, bool sortable);
    void setSortableSections(const QSet<int>& logicalIndexes);
    bool isSectionSortable(int logicalIndex) const;

    // The sorted column, or -1 while the rows show in source order.
    int sortSection() const { return m_section; }
    Qt::SortOrder sortOrder() const { return m_order; }
    // Sets the sort (-1: none) and emits sortChanged when it changes.
    void setSort(int logicalIndex, Qt::SortOrder order = Qt::AscendingOrder);
    // What a click on that title does: none -> ascending -> descending -> none.
    void cycleSort(int logicalIndex);
    // The tooltip over a sortable title: what its next click does.
    QString sortToolTip(int logicalIndex) const;
    // The title that has the keyboard focus, or -1.
    int focusedSection() const { return hasFocus() ? m_focus : -1; }

Q_SIGNALS:
    void sortChanged(int logicalIndex, Qt::SortOrder order);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    int nextSortable(int from, int step) const;
    void setFocusedSection(int logicalIndex);

    QSet<int> m_sortable;
    int m_section = -1;
    Qt::SortOrder m_order = Qt::AscendingOrder;
    int m_focus = -1;
};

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
