#pragma once

#include "catalogue/Selection.h"
#include "search/KitCombination.h"
#include "search/QuantitativeSearch.h"
#include "ui/gui/SortableTableView.h"

#include <QAbstractTableModel>
#include <QWidget>

class ItemsTable;
class ModalButton;
class PriceCell;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The kits of a combination: "Code", "Désignation", "P.U", "Qté", "Total", one row per bucket in
// the buckets' order.
class KitsTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { CodeColumn, NameColumn, PriceColumn, QtyColumn, TotalColumn, ColumnCount };

    explicit KitsTableModel(QObject* parent = nullptr);

    void setBuckets(const CodeMap<KitBucket>& buckets);
    const QList<KitBucket>& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<KitBucket> m_rows;
};

// The kits table of a combination: without sorting and without set widths; codes and amounts
// show whole and the name takes the rest, wrapping onto more lines. The code cell leads
// with the composition button, whose dialog shows "code: name" over the kit's lines with the
// current selection's quantities in "Cmdée".
class KitsTable : public SortableTableView {
    Q_OBJECT
public:
    // The composition button's box: a 14 px icon with 4 px around it.
    static constexpr int IconButtonSize = 22;
    static constexpr int IconGap = 8;

    explicit KitsTable(const Selection* selection, QWidget* parent = nullptr);

    void setBuckets(const CodeMap<KitBucket>& buckets);
    KitsTableModel* kitsModel() const { return m_model; }
    // The composition button of a row.
    ModalButton* compositionButton(int row) const;

    // The composition dialog's content for one kit, over the selection as it stands.
    static QWidget* makeComposition(const Kit& kit, const Selection& selection);

private:
    void makeButtons();

    KitsTableModel* m_model;
    const Selection* m_selection;
};

// The body of a qualitative panel: the surplus button (only with surplus articles), the kits
// table, and at the foot the place of the order form's trigger.
class CombinationBody : public QWidget {
    Q_OBJECT
public:
    CombinationBody(const Selection* selection, QWidget* parent = nullptr);

    // Shows this combination (the results' own record, which the order form may edit).
    void setCombination(KitCombination* combination);
    KitCombination* combination() const { return m_combination; }

    // Hidden while the combination has no surplus articles.
    ModalButton* surplusButton() const { return m_surplus; }
    QPushButton* surplusTrigger() const { return m_surplusTrigger; }
    KitsTable* kitsTable() const { return m_kits; }
    // The foot of the body, right-aligned, for the order form's trigger; hidden while empty.
    QWidget* foot() const { return m_foot; }

    static QString surplusText(qsizetype count);

private:
    KitCombination* m_combination = nullptr;
    ModalButton* m_surplus;
    QPushButton* m_surplusTrigger;
    KitsTable* m_kits;
    QWidget* m_foot;
};

// The body of a quantitative panel: the kit's row ("code - name" and its price) over its lines,
// the searched article's row highlighted.
class BestKitBody : public QWidget {
    Q_OBJECT
public:
    explicit BestKitBody(QWidget* parent = nullptr);

    void setEntry(const QString& code, const BestKit& entry);

    QLabel* kitLabel() const { return m_kitLabel; }
    PriceCell* priceCell() const { return m_price; }
    ItemsTable* itemsTable() const { return m_items; }

private:
    QString m_code;
    KitPtr m_kit;
    QLabel* m_kitLabel;
    PriceCell* m_price;
    ItemsTable* m_items;
};
