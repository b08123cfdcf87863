/*
 * Builds the result panels of both searches. KitsTableModel turns a combination's buckets into
 * rows of code, name, unit price, quantity and total, and KitsTable shows them through a sort
 * proxy, putting a composition button in each code cell after every model reset. CombinationBody
 * shows one combination: a surplus button, shown only when the combination has surplus articles,
 * over the kits table. BestKitBody shows the kit chosen for one article, with that article's line
 * highlighted among the kit's lines. Each panel reads the combination or selection it was given at
 * the moment a dialog opens, not when it was set.
 */
#include "search/gui/ResultPanels.h"
#include "base/ShownText.h"

#include "base/NumberText.h"
#include "catalogue/gui/ItemsTable.h"
#include "host/AssetKeys.h"
#include "ui/gui/AssetIcon.h"
#include "ui/gui/ModalButton.h"
#include "ui/gui/PriceCell.h"
#include "ui/gui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The code cell: the composition button at its start, then the code (the column's lead).
class CodeCellDelegate : public TableCellDelegate {
public:
    using TableCellDelegate::TableCellDelegate;

    // The button sits at the cell's start, after the padding, as a square centred vertically: in a
    // cell 40 px high with a 24 px button, its top is 8 px down.
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex&) const override {
        const int size = KitsTable::IconButtonSize;
        editor->setGeometry(option.rect.left() + SortableTableView::CellPadding,
                            option.rect.top() + (option.rect.height() - size) / 2, size, size);
    }
};

// Plain text keeps the kit's name from being read as markup.
QLabel* heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(shownText(text), parent);
    label->setTextFormat(Qt::PlainText);
    // A long kit name wraps within the dialog's width.
    label->setWordWrap(true);
    theme::setTextSize(label, theme::TextSize::ExtraLarge);
    theme::setWeight(label, theme::Weight::Semibold);
    return label;
}

} // namespace

// ---- KitsTableModel ----

KitsTableModel::KitsTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void KitsTableModel::setBuckets(const CodeMap<KitBucket>& buckets) {
    // The rows follow the map's order of buckets.
    QList<KitBucket> rows = buckets.values();
    // Kits compare by pointer, since the buckets share the catalogue's records; unchanged buckets
    // cause no reset, and so no rebuild of the row buttons.
    const bool same = rows.size() == m_rows.size() && std::equal(rows.begin(), rows.end(), m_rows.begin(),
                                                                 [](const KitBucket& a, const KitBucket& b) {
                                                                     return a.kit == b.kit && a.qty == b.qty;
                                                                 });
    if (same)
        return;
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int KitsTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int KitsTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant KitsTableModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // checkIndex above keeps the row within m_rows.
    const KitBucket& row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case CodeColumn:
            return shownText(row.kit->id);
        case NameColumn:
            return shownText(row.kit->name);
        case PriceColumn:
            return PriceCell::format(row.kit->price);
        case QtyColumn:
            return numberText(row.qty);
        case TotalColumn:
            // For example, 3 units at 12.5 give a total of 37.5.
            return PriceCell::format(row.qty * row.kit->price);
        }
        // Any other column has no display text.
        break;
    case Qt::ToolTipRole:
        if (index.column() == NameColumn)
            return shownText(row.kit->name);
        break;
    case Qt::TextAlignmentRole:
        // The price, quantity and total columns align like price cells; the code and name columns
        // align left.
        return index.column() >= PriceColumn ? int(PriceCell::columnAlignment)
                                             : int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        break;
    }
    return {};
}

QVariant KitsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers and sections outside the five columns get the base class's answer.
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole) {
        // The titles follow the column order, so the section number indexes them directly.
        static const QString titles[] = {u"Code"_s, u"Désignation"_s, u"P.U"_s, u"Qté"_s, u"Total"_s};
        return titles[section];
    }
    if (role == Qt::TextAlignmentRole)
        return section >= PriceColumn ? int(PriceCell::columnAlignment)
                                      : int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

// ---- KitsTable ----

KitsTable::KitsTable(const Selection* selection, QWidget* parent)
    : SortableTableView(parent), m_model(new KitsTableModel(this)), m_selection(selection) {
    setMaxBodyHeight(0);
    setSourceModel(m_model);
    // As wide as the codes and amounts, the name taking the rest; what does not fit wraps.
    setColumns({{TableColumn::Auto, false, false, IconButtonSize + IconGap},
                {TableColumn::Stretch, false, false},
                {TableColumn::Auto, false, false},
                {TableColumn::Auto, false, false},
                {TableColumn::Auto, false, false}});
    // This delegate places the composition button within the code cell, beside the code.
    setItemDelegateForColumn(KitsTableModel::CodeColumn, new CodeCellDelegate(this));
    // A reset discards the cells' widgets, so each reset puts the buttons back.
    connect(m_model, &QAbstractItemModel::modelReset, this, &KitsTable::makeButtons);
}

void KitsTable::setBuckets(const CodeMap<KitBucket>& buckets) {
    m_model->setBuckets(buckets);
}

// Built each time a composition dialog opens: the kit's lines, with the selection passed to the
// table as its query.
QWidget* KitsTable::makeComposition(const Kit& kit, const Selection& selection) {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(theme::gapLarge);
    layout->addWidget(heading(kit.id + u": "_s + kit.name, content));
    auto* table = new ItemsTable(content);
    table->setRows(kit.items);
    table->setQuery(selection);
    layout->addWidget(table);
    return content;
}

void KitsTable::makeButtons() {
    const QIcon icon = assetIcon(host::assetkeys::unorderedListIcon, theme::text);
    for (int row = 0; row < m_model->rowCount(); ++row) {
        // The kit's shared pointer is captured by value, so the dialog builder still holds the kit
        // after the rows change.
        const KitPtr kit = m_model->rows().at(row).kit;
        auto* trigger = new QToolButton;
        trigger->setIcon(icon);
        trigger->setIconSize(QSize(14, 14));
        trigger->setCursor(Qt::PointingHandCursor);
        trigger->setFocusPolicy(Qt::StrongFocus);
        trigger->setStyleSheet(u"QToolButton { background: transparent; border: none; border-radius: 4px;"
                               " padding: 4px; }"
                               " QToolButton:hover { background: rgb(226, 232, 240); }"_s);
        trigger->setFixedSize(IconButtonSize, IconButtonSize);
        // Only the pointer is captured; the selection is read when the dialog opens, so it shows
        // the current one, or an empty selection when there is none.
        const Selection* selection = m_selection;
        auto* button = new ModalButton(trigger, [kit, selection] {
            return makeComposition(*kit, selection ? *selection : Selection());
        });
        button->setCursor(Qt::PointingHandCursor);
        // The view shows the sort proxy, so the source row is mapped first: after sorting, source
        // row 0 may be shown further down.
        setIndexWidget(sortProxy()->mapFromSource(m_model->index(row, KitsTableModel::CodeColumn)), button);
    }
}

ModalButton* KitsTable::compositionButton(int row) const {
    // The same mapping as in makeButtons; a cell with no ModalButton gives null.
    return qobject_cast<ModalButton*>(
        indexWidget(sortProxy()->mapFromSource(m_model->index(row, KitsTableModel::CodeColumn))));
}

// ---- CombinationBody ----

CombinationBody::CombinationBody(const Selection* selection, QWidget* parent)
    : QWidget(parent), m_surplusTrigger(new QPushButton), m_kits(new KitsTable(selection, this)),
      m_foot(new QWidget(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(theme::gapMedium);

    m_surplusTrigger->setProperty("variant", u"primary"_s);
    m_surplusTrigger->setProperty("size", u"small"_s);
    m_surplusTrigger->setCursor(Qt::PointingHandCursor);
    // The content is built when the dialog opens and reads m_combination then, so it lists the
    // surplus of the combination shown at that moment.
    m_surplus = new ModalButton(m_surplusTrigger, [this]() -> QWidget* {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(heading(u"Articles en surplus"_s, content));
        auto* table = new ItemsTable(content);
        if (m_combination)
            table->setRows(m_combination->extra);
        column->addWidget(table);
        return content;
    });
    m_surplus->setParent(this);
    layout->addWidget(m_surplus, 0, Qt::AlignRight);
    layout->addWidget(m_kits);

    auto* foot = new QHBoxLayout(m_foot);
    foot->setContentsMargins(0, 0, 0, 0);
    foot->setSpacing(theme::gapMedium);
    foot->addStretch();
    m_foot->hide();
    layout->addWidget(m_foot);
    // setCombination shows the button once the combination has surplus articles.
    m_surplus->hide();
}

QString CombinationBody::surplusText(qsizetype count) {
    // For example, a count of 3 gives "Voir les 3 articles en surplus".
    return u"Voir les "_s + QString::number(count) + u" articles en surplus"_s;
}

void CombinationBody::setCombination(KitCombination* combination) {
    m_combination = combination;
    // Without a combination the count is 0: the button hides and the table empties.
    const qsizetype surplus = combination ? combination->extra.size() : 0;
    m_surplusTrigger->setText(surplusText(surplus));
    m_surplus->setVisible(surplus > 0);
    // The table model skips its reset when the buckets are unchanged.
    m_kits->setBuckets(combination ? combination->buckets : CodeMap<KitBucket>());
}

// ---- BestKitBody ----

BestKitBody::BestKitBody(QWidget* parent)
    : QWidget(parent), m_kitLabel(new QLabel(this)), m_price(new PriceCell(0, this)),
      m_items(new ItemsTable(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(theme::gapMedium);
    auto* kitRow = new QWidget(this);
    auto* row = new QHBoxLayout(kitRow);
    row->setContentsMargins(0, 0, theme::gapMedium, 0);
    row->setSpacing(theme::gapMedium);
    m_kitLabel->setTextFormat(Qt::PlainText);
    m_kitLabel->setWordWrap(true);
    for (QWidget* w : {static_cast<QWidget*>(m_kitLabel), static_cast<QWidget*>(m_price)})
        theme::setWeight(w, theme::Weight::Bold);
    row->addWidget(m_kitLabel, 1);
    row->addWidget(m_price);
    layout->addWidget(kitRow);
    layout->addWidget(m_items);
    // The test reads m_code whenever it runs, so a new code needs refreshHighlight.
    m_items->setRowHighlight([this](const KitLine& line, int) { return line.item.id == m_code; });
}

void BestKitBody::setEntry(const QString& code, const BestKit& entry) {
    // Compared before m_code is overwritten, so that a change of code can still be seen below.
    const bool sameCode = code == m_code;
    m_code = code;
    // Kits compare by pointer; the same kit keeps its label, price and rows as they are.
    if (entry.kit != m_kit) {
        m_kit = entry.kit;
        m_kitLabel->setText(m_kit ? shownText(m_kit->id) + u" - "_s + shownText(m_kit->name) : QString());
        m_price->setPrice(m_kit ? m_kit->price : 0);
        m_items->setRows(m_kit ? m_kit->items : CodeMap<KitLine>());
    }
    // With the code unchanged no refresh is needed here; a new kit's rows come in through setRows
    // above.
    if (!sameCode)
        m_items->refreshHighlight();
}
