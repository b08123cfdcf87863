/*
 * A table model shows kit lines as code, name and quantity. It adds a fourth ordered column only
 * while a selection is set, and reads each row's ordered quantity from that selection by article
 * code. An optional highlight callback shades and bolds the rows it picks. ItemsTable puts the
 * model in a sortable view under a title that counts the rows. The title is renewed on each model
 * reset, so only setRows changes it.
 */
#include "catalogue/gui/ItemsTable.h"
#include "base/ShownText.h"

#include "base/FormatAmount.h"
#include "ui/gui/Theme.h"

#include <QFont>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ItemsTableModel::ItemsTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void ItemsTableModel::setRows(QList<KitLine> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void ItemsTableModel::setQuery(std::optional<Selection> query) {
    const bool had = m_query.has_value();
    // A query replaced by another keeps the column, so only that column's cells are signalled,
    // from the first row to the last.
    if (had && query) {
        m_query = std::move(query);
        if (!m_rows.isEmpty())
            Q_EMIT dataChanged(index(0, OrderedColumn), index(int(m_rows.size()) - 1, OrderedColumn));
        return;
    }
    // No query before and none now changes nothing. Otherwise the column is inserted or removed
    // between the begin and end calls, so views keep their sections in step with columnCount.
    if (!had && !query)
        return;
    if (query) {
        beginInsertColumns({}, OrderedColumn, OrderedColumn);
        m_query = std::move(query);
        endInsertColumns();
    } else {
        beginRemoveColumns({}, OrderedColumn, OrderedColumn);
        m_query.reset();
        endRemoveColumns();
    }
}

void ItemsTableModel::setRowHighlight(RowHighlight highlight) {
    m_highlight = std::move(highlight);
    refreshHighlight();
}

void ItemsTableModel::refreshHighlight() {
    // Both highlight roles are signalled for every cell, since the callback may pick any row
    // again.
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, columnCount() - 1),
                           {Qt::BackgroundRole, Qt::FontRole});
}

int ItemsTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ItemsTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : (m_query ? 4 : 3);
}

double ItemsTableModel::ordered(const KitLine& row) const {
    // An article missing from the selection, or no selection at all, reads as 0 ordered.
    const KitLine* entry = m_query ? m_query->find(row.item.id) : nullptr;
    return entry ? entry->qty : 0;
}

QVariant ItemsTableModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const KitLine& row = m_rows.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case SortRole: {
        // Texts sort as shown; quantities sort by their value.
        const bool sort = role == SortRole;
        switch (column) {
        case CodeColumn:
            return sort ? QVariant(row.item.id) : QVariant(shownText(row.item.id));
        case NameColumn:
            return sort ? QVariant(row.item.name) : QVariant(shownText(row.item.name));
        case QtyColumn:
            return sort ? QVariant(row.qty) : QVariant(formatAmount(row.qty, 0));
        case OrderedColumn:
            return sort ? QVariant(ordered(row)) : QVariant(formatAmount(ordered(row), 0));
        }
        break;
    }
    case Qt::ToolTipRole:
        if (column == NameColumn)
            return shownText(row.item.name);
        break;
    case Qt::TextAlignmentRole:
        // Columns from QtyColumn on align right and the others align left; headerData keeps the
        // same split.
        return column >= QtyColumn ? int(Qt::AlignRight | Qt::AlignVCenter)
                                   : int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        // The callback is asked for each cell and each of the two roles, with the row and its
        // position.
        if (m_highlight && m_highlight(row, index.row()))
            return QBrush(theme::highlightBackground);
        break;
    case Qt::FontRole:
        if (m_highlight && m_highlight(row, index.row())) {
            QFont font;
            font.setWeight(QFont::DemiBold);
            return font;
        }
        break;
    default:
        break;
    }
    return {};
}

QVariant ItemsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Sections past the current column count, such as the ordered column while no query is set, go
    // to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole) {
        static const QString titles[] = {u"Code"_s, u"Désignation"_s, u"Qté"_s, u"Cmdée"_s};
        return titles[section];
    }
    if (role == Qt::TextAlignmentRole)
        return section >= QtyColumn ? int(Qt::AlignRight | Qt::AlignVCenter)
                                    : int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

ItemsTable::ItemsTable(QWidget* parent)
    : QWidget(parent), m_title(new QLabel(this)), m_view(new SortableTableView(this)),
      m_model(new ItemsTableModel(this)) {
    m_title->setObjectName(u"tableTitle"_s);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setProperty("surface", u"white"_s);
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_title);
    layout->addWidget(m_view);
    layout->addStretch();
    m_view->setSourceModel(m_model);
    // The name column stretches; code has a width of 138 and the two quantity columns 64 each.
    m_view->setColumns(
        {{138, true, false}, {TableColumn::Stretch, true, true}, {64, true, false}, {64, true, false}});
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Only a reset renews the title; setQuery and highlight changes never alter the row count.
    connect(m_model, &QAbstractItemModel::modelReset, this, &ItemsTable::updateTitle);
    updateTitle();
}

void ItemsTable::setRows(const QList<KitLine>& rows) {
    m_model->setRows(rows);
}

// The rows take the map's values in the order that values() gives.
void ItemsTable::setRows(const CodeMap<KitLine>& lines) {
    m_model->setRows(lines.values());
}

void ItemsTable::setQuery(const Selection& query) {
    m_model->setQuery(query);
}

void ItemsTable::clearQuery() {
    m_model->setQuery(std::nullopt);
}

void ItemsTable::setRowHighlight(RowHighlight highlight) {
    m_model->setRowHighlight(std::move(highlight));
}

void ItemsTable::refreshHighlight() {
    m_model->refreshHighlight();
}

// 5 rows read "5 article(s)".
QString ItemsTable::titleText(qsizetype rows) {
    return QString::number(rows) + u" article(s)"_s;
}

void ItemsTable::updateTitle() {
    m_title->setText(titleText(m_model->rowCount()));
}
