#pragma once

#include "catalogue/Selection.h"
#include "ui/gui/SortableTableView.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

// Chooses the rows drawn highlighted (background rgb(220 252 231), semibold): called with a
// row and its index in the rows given to the table.
using RowHighlight = std::function<bool(const KitLine& row, int index)>;

// The rows of a kit-composition table: "Code", "Désignation", "Qté" and, when a query is
// given (an empty one too), "Cmdée": the query's qty for the row's code, 0 when absent.
class ItemsTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { CodeColumn, NameColumn, QtyColumn, OrderedColumn };

    explicit ItemsTableModel(QObject* parent = nullptr);

    void setRows(QList<KitLine> rows);
    const QList<KitLine>& rows() const { return m_rows; }
    void setQuery(std::optional<Selection> query);
    bool hasQuery() const { return m_query.has_value(); }
    void setRowHighlight(RowHighlight highlight);
    // Asks the highlight function again for every row (after what it reads has changed).
    void refreshHighlight();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    double ordered(const KitLine& row) const;

    QList<KitLine> m_rows;
    std::optional<Selection> m_query;
    RowHighlight m_highlight;
};

// The kit-composition table: the title "N article(s)" above a SortableTableView of the rows
// (Code 138 px, Désignation the rest, Qté 64 px, Cmdée 64 px; codes and quantities wider where
// they need it, so that they show whole), sortable by every column,
// body at most 500 px. The rows show in the given order until the user sorts; the sort stays
// while the table lives, also across setRows.
class ItemsTable : public QWidget {
    Q_OBJECT
public:
    explicit ItemsTable(QWidget* parent = nullptr);

    // The rows, in the order given (the table keeps its own copy).
    void setRows(const QList<KitLine>& rows);
    // The values of a code-keyed map of lines, in its listing order.
    void setRows(const CodeMap<KitLine>& lines);
    // Adds the "Cmdée" column over this selection (taken as it stands now).
    void setQuery(const Selection& query);
    // Removes the "Cmdée" column.
    void clearQuery();
    void setRowHighlight(RowHighlight highlight);
    void refreshHighlight();

    QLabel* titleLabel() const { return m_title; }
    SortableTableView* view() const { return m_view; }
    ItemsTableModel* model() const { return m_model; }

    static QString titleText(qsizetype rows);

private:
    void updateTitle();

    QLabel* m_title;
    SortableTableView* m_view;
    ItemsTableModel* m_model;
};
