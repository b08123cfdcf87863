#pragma once

#include "documents/OrderForm.h"
#include "ui/gui/SortableTableView.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <functional>

class QLineEdit;
class QPlainTextEdit;

// The order form's kits: "Code", "Désignation", "P.U" and "Qté" (the row's boxes), "Total" (the
// stored quantity times the stored unit price), one row per entry in the entries' order.
class OrderFormModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { CodeColumn, NameColumn, PriceColumn, QtyColumn, TotalColumn, ColumnCount };

    explicit OrderFormModel(QObject* parent = nullptr);

    // Rows of the same kits (the form's edits): only the totals redraw.
    void setEntries(const OrderDataSource& entries);
    const QList<OrderDataSource::Entry>& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<OrderDataSource::Entry> m_rows;
};

// The order form's content below its heading: "Titre document" and "Détails client" (3 rows),
// then the kit table, whose price and quantity boxes show the stored number as plain number
// text when they are made and keep the text as typed; every change of a box's text stores its
// reading at once (parseOrderPrice, parseOrderQuantity) and the row's total follows.
//
// After every change of a field it hands all the form's values to setFormHeader; after every
// change of a box, the entries (edited in place) to setDataSource.
class OrderFormEditor : public QWidget {
    Q_OBJECT
public:
    using SetFormHeader = std::function<void(const FormHeader&)>;
    using SetDataSource = std::function<void(const OrderDataSource&)>;

    static constexpr int CodeWidth = 120;
    static constexpr int PriceWidth = 110;
    static constexpr int QtyWidth = 90;
    static constexpr int TotalWidth = 120;

    OrderFormEditor(const FormHeader& formHeader, SetFormHeader setFormHeader,
                    const OrderDataSource& dataSource, SetDataSource setDataSource,
                    QWidget* parent = nullptr);

    QLineEdit* titleInput() const { return m_title; }
    QPlainTextEdit* clientInput() const { return m_client; }
    SortableTableView* table() const { return m_table; }
    OrderFormModel* model() const { return m_model; }
    // The boxes of a row, in the entries' order.
    QLineEdit* priceInput(int row) const;
    QLineEdit* qtyInput(int row) const;

    static QString titlePlaceholder();
    static QString clientPlaceholder();

private:
    void headerEdited();
    void makeBoxes();
    void boxEdited(int row, OrderFormModel::Column column, const QString& text);

    SetFormHeader m_setFormHeader;
    SetDataSource m_setDataSource;
    OrderDataSource m_entries;
    QLineEdit* m_title;
    QPlainTextEdit* m_client;
    SortableTableView* m_table;
    OrderFormModel* m_model;
};
