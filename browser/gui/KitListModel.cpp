/*
 * Serves a list of kits as a flat table model. Each row reads one kit straight from the held list,
 * and data answers per role: shown text for display, raw values under SortRole so that the sort
 * proxy orders by value rather than by text, and alignments that match the header's. setKits swaps
 * the whole list inside a model reset, so views and the proxy drop every old row and index before
 * reading the new ones.
 */
#include "browser/gui/KitListModel.h"
#include "base/ShownText.h"

#include "ui/gui/PriceCell.h"
#include "ui/gui/SortableTableView.h"

using namespace Qt::StringLiterals;

KitListModel::KitListModel(QObject* parent) : QAbstractTableModel(parent) {}

void KitListModel::setKits(KitList kits) {
    beginResetModel();
    m_kits = std::move(kits);
    endResetModel();
}

int KitListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_kits.size());
}

int KitListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant KitListModel::data(const QModelIndex& index, int role) const {
    // Rejects an index from another model, with a parent, or outside the row and column counts, so
    // the at() below always finds a kit.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Kit& kit = *m_kits.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case CodeColumn:
            return shownText(kit.id);
        case NameColumn:
            return shownText(kit.name);
        case PriceColumn:
            return PriceCell::format(kit.price);
        case NewColumn:
            return kit.is_new ? u"New"_s : QString();
        }
        break;
    case SortRole:
        switch (column) {
        case CodeColumn:
            return kit.id;
        case NameColumn:
            return kit.name;
        case PriceColumn:
            return kit.price;
        case NewColumn:
            // New kits get 0 and the others 1, so an ascending sort puts new kits first.
            return kit.is_new ? 0 : 1;
        }
        break;
    case Qt::ToolTipRole:
        if (column == NameColumn)
            return shownText(kit.name);
        break;
    case Qt::TextAlignmentRole:
        return column == PriceColumn ? int(PriceCell::columnAlignment)
                                     : int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        break;
    }
    return {};
}

QVariant KitListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers and sections outside the four columns fall back to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole) {
        static const QString titles[] = {u"Code"_s, u"Désignation"_s, u"Prix"_s, u"New"_s};
        return titles[section];
    }
    if (role == Qt::TextAlignmentRole)
        return section == PriceColumn ? int(PriceCell::columnAlignment)
                                      : int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}
