#pragma once

#include "catalogue/Selection.h"
#include "search/gui/QtyInput.h"
#include "ui/gui/SortableTableView.h"

#include <QAbstractButton>
#include <QAbstractTableModel>
#include <QPersistentModelIndex>

#include <functional>

// The selection's rows, in the selection's order: "Code", "Désignation", "Qté" (the row's
// QtyInput) and the delete button. The rows follow each new selection with the smallest change
// (one row in, one row out, quantities), so the boxes of the other rows stay as they are.
class SelectionModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { CodeColumn, NameColumn, QtyColumn, DeleteColumn, ColumnCount };

    explicit SelectionModel(QObject* parent = nullptr);

    void setSelection(const Selection& selection);
    const QList<KitLine>& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<KitLine> m_rows;
};

// The selection table: a sortable table (Code 110 px, Désignation the rest, Qté 100 px, the
// delete column 64 px; the code and quantity columns wider where a code or a quantity box
// needs it, so that both show whole) whose body, at most 500 px high, draws only the rows in view: the
// quantity boxes and delete buttons exist for those rows only.
class SelectionTable : public SortableTableView {
    Q_OBJECT
public:
    static constexpr int SelectionRowHeight = 49; // a 32 px box and the cell's 8 px above and below
    static constexpr int QtyColumnWidth = 100;

    SelectionTable(QtyInput::SelectedItems selectedItems, QtyInput::SetSelectedItems setSelectedItems,
                   std::function<void(const QString& code)> remove, QWidget* parent = nullptr);

    SelectionModel* selectionModel() const { return m_model; }
    void setSelection(const Selection& selection);

    // The quantity box and the delete button of the row whose code is given, while in view.
    QtyInput* qtyInput(const QString& code) const;
    QAbstractButton* deleteButton(const QString& code) const;
    // The number of rows that have their widgets now.
    int rowsWithWidgets() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void syncWidgets();
    void orderTabs();
    void scheduleSync();
    void fitQuantityColumn();
    QModelIndex viewIndexOf(const QString& code, int column) const;

    SelectionModel* m_model;
    QtyInput* m_probe; // never shown: measures the boxes' widths
    QList<QPersistentModelIndex> m_open;
    bool m_syncQueued = false;
};
