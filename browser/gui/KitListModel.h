#pragma once

#include "catalogue/Records.h"

#include <QAbstractTableModel>

// The rows of the kits table, one per kit of the list in its order (the page's filter hides rows in
// the view, so that the rows stay as they are from one keystroke to the next): "Code", "Désignation" (its
// tooltip the whole name), "Prix" (PriceCell, right-aligned) and "New" (the text New for a new
// kit, shown as a tag). Sorting: codes and names by the user's collation, prices by value, new
// kits before the others.
class KitListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { CodeColumn, NameColumn, PriceColumn, NewColumn, ColumnCount };

    explicit KitListModel(QObject* parent = nullptr);

    void setKits(KitList kits);
    const KitPtr& kit(int row) const { return m_kits.at(row); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    KitList m_kits;
};
