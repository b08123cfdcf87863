/*
 * Edits an order's header and its kit lines. OrderFormModel shows the entries as five columns.
 * NumberBox widgets are placed as index widgets over the price and quantity cells, whose delegate
 * paints nothing. Editing a box parses the text, writes it into m_entries (the price into the kit
 * the entry points to, the quantity into the entry), refreshes the model and reports the entries
 * through setDataSource. setEntries resets the model only when the list of kits changes, and the
 * boxes are rebuilt only on a reset, so an ordinary edit keeps the box being typed in and only
 * updates the totals.
 */
#include "documents/gui/OrderFormEditor.h"

#include "base/NumberText.h"
#include "base/ShownText.h"
#include "documents/OrderInput.h"
#include "ui/gui/NumberBox.h"
#include "ui/gui/PriceCell.h"
#include "ui/gui/Theme.h"

#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The cells of the price and quantity boxes: the box within the cell's inner spacing, at its
// own height, centred; nothing painted beneath.
class BoxCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The index widget covers the cell, and data returns nothing to display for these columns, so
    // nothing is drawn.
    void paint(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const override {}
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex&) const override {
        const QRect cell =
            option.rect.adjusted(SortableTableView::CellPadding, 0, -SortableTableView::CellPadding, 0);
        // Each side is inset by CellPadding and the box is centred vertically: in a 40 px cell
        // with a 28 px hint, the box starts 6 px down. In a 20 px cell it is cut to 20.
        const int height = std::min(editor->sizeHint().height(), cell.height());
        editor->setGeometry(cell.left(), cell.top() + (cell.height() - height) / 2, cell.width(), height);
    }
};

// "Détails client": three rows of text high, in whatever font the style sheet gives it.
class ClientBox : public QPlainTextEdit {
public:
    static constexpr int Rows = 3;

    explicit ClientBox(QWidget* parent) : QPlainTextEdit(parent) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const QMargins frame = contentsMargins();
        // Worked example: with spacing 16.4 (rounded to 17), a margin of 4 and a 1 px frame on
        // each side, the height is 3×17 + 8 + 2 + 1 = 62.
        const int margin = int(std::ceil(document()->documentMargin()));
        // A line of the box's text takes its font's spacing, rounded up; one pixel more keeps
        // the third line from counting as cut, which would show a scroll bar.
        const int line = int(std::ceil(QFontMetricsF(font()).lineSpacing()));
        return {QPlainTextEdit::sizeHint().width(),
                Rows * line + 2 * margin + frame.top() + frame.bottom() + 1};
    }
    // The minimum height equals the preferred height, so together with the Fixed vertical policy
    // the box never shrinks below three rows.
    QSize minimumSizeHint() const override {
        return {QPlainTextEdit::minimumSizeHint().width(), sizeHint().height()};
    }
};

QLabel* fieldLabel(const QString& text, QWidget* parent) {
    // The label gets a trailing colon and plain-text format, so the label text is never read as
    // markup.
    auto* label = new QLabel(text + u':', parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// ---- OrderFormModel ----

OrderFormModel::OrderFormModel(QObject* parent) : QAbstractTableModel(parent) {}

// The rows are compared with the current ones in order, by key and kit pointer. A change in count,
// order or kit resets the model, which rebuilds the boxes through modelReset. Otherwise only the
// Total column is announced as changed, so the existing boxes stay in place. When both lists are
// empty, no signal is sent.
void OrderFormModel::setEntries(const OrderDataSource& entries) {
    QList<OrderDataSource::Entry> rows;
    rows.reserve(entries.size());
    for (const auto& entry : entries)
        rows.append(entry);
    const bool sameKits =
        rows.size() == m_rows.size() &&
        std::equal(rows.begin(), rows.end(), m_rows.begin(),
                   [](const auto& a, const auto& b) { return a.key == b.key && a.value.kit == b.value.kit; });
    if (!sameKits) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    m_rows = std::move(rows);
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0, TotalColumn), index(rowCount() - 1, TotalColumn));
}

int OrderFormModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int OrderFormModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant OrderFormModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // The row's kit is dereferenced, so every entry given to setEntries must hold a kit.
    const OrderEntry& row = m_rows.at(index.row()).value;
    const Kit& kit = *row.kit;
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case CodeColumn:
            return shownText(kit.id);
        case NameColumn:
            return shownText(kit.name);
        case TotalColumn:
            return PriceCell::format(row.qty * kit.price);
        default:
            return {}; // the row's box shows it
        }
    // Totals sort as numbers; every other column sorts by its display text.
    case SortRole:
        if (index.column() == TotalColumn)
            return row.qty * kit.price;
        return data(index, Qt::DisplayRole);
    case Qt::ToolTipRole:
        if (index.column() == NameColumn)
            return shownText(kit.name);
        return {};
    case Qt::TextAlignmentRole:
        // This relies on the column order: P.U, Qté and Total come at or after PriceColumn, and
        // all three use the price alignment.
        return index.column() >= PriceColumn ? int(PriceCell::columnAlignment)
                                             : int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant OrderFormModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole) {
        // The titles are indexed by section, so their order must follow the Column enum.
        static const QString titles[] = {u"Code"_s, u"Désignation"_s, u"P.U"_s, u"Qté"_s, u"Total"_s};
        return titles[section];
    }
    if (role == Qt::TextAlignmentRole)
        return section >= PriceColumn ? int(PriceCell::columnAlignment)
                                      : int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

// ---- OrderFormEditor ----

QString OrderFormEditor::titlePlaceholder() {
    return u"Exemple: BON DE COMMANDE 23/00281"_s;
}

QString OrderFormEditor::clientPlaceholder() {
    return u"SARL _____ ________\nAdesse _____ ________ ___\nTéléphone ____ __ __ __"_s;
}

OrderFormEditor::OrderFormEditor(const FormHeader& formHeader, SetFormHeader setFormHeader,
                                 const OrderDataSource& dataSource, SetDataSource setDataSource,
                                 QWidget* parent)
    : QWidget(parent), m_setFormHeader(std::move(setFormHeader)), m_setDataSource(std::move(setDataSource)),
      m_entries(dataSource), m_title(new QLineEdit(this)), m_client(new ClientBox(this)),
      m_table(new SortableTableView(this)), m_model(new OrderFormModel(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(theme::gapLarge);

    auto* form = new QFormLayout;
    form->setContentsMargins(0, 0, 0, 0);
    form->setHorizontalSpacing(theme::gapMedium);
    form->setVerticalSpacing(theme::gapLarge);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignTop);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setRowWrapPolicy(QFormLayout::DontWrapRows);

    m_title->setPlaceholderText(titlePlaceholder());
    m_title->setText(formHeader.title.value_or(QString()));
    form->addRow(fieldLabel(u"Titre document"_s, this), m_title);

    m_client->setPlaceholderText(clientPlaceholder());
    m_client->setPlainText(formHeader.client.value_or(QString()));
    m_client->setTabChangesFocus(true);
    m_client->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    form->addRow(fieldLabel(u"Détails client"_s, this), m_client);
    layout->addLayout(form);

    // Rows are from here on given in model order, through the sort proxy.
    m_table->setMaxBodyHeight(0); // all rows, no paging
    m_table->setSourceModel(m_model);
    m_table->setColumns({{CodeWidth, false, false},
                         {TableColumn::Stretch, false, false},
                         {PriceWidth, false, false},
                         {QtyWidth, false, false},
                         {TotalWidth, false, false}});
    for (int column : {int(OrderFormModel::PriceColumn), int(OrderFormModel::QtyColumn)})
        m_table->setItemDelegateForColumn(column, new BoxCellDelegate(m_table));
    layout->addWidget(m_table);
    // The first setEntries runs before modelReset is connected, so makeBoxes is called directly
    // here. With no entries, no reset happens and makeBoxes adds nothing.
    m_model->setEntries(m_entries);
    makeBoxes();
    connect(m_model, &QAbstractItemModel::modelReset, this, &OrderFormEditor::makeBoxes);

    // textEdited fires only on user typing, and setPlainText ran before textChanged was connected,
    // so filling the fields above reports nothing back.
    connect(m_title, &QLineEdit::textEdited, this, &OrderFormEditor::headerEdited);
    connect(m_client, &QPlainTextEdit::textChanged, this, &OrderFormEditor::headerEdited);
}

void OrderFormEditor::headerEdited() {
    // Both fields are always reported together, empty text included, so the stored header always
    // holds both values.
    if (m_setFormHeader)
        m_setFormHeader(FormHeader{m_title->text(), m_client->toPlainText()});
}

void OrderFormEditor::makeBoxes() {
    QWidget* previous = m_client;
    // Boxes are made one row at a time, price then quantity, and each is chained into the tab
    // order after the client box. The lambda keeps the source row, which boxEdited resolves, and
    // the index is mapped through the sort proxy so the box lands on the right cell when the view
    // is sorted.
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const OrderEntry& entry = m_model->rows().at(row).value;
        for (auto column : {OrderFormModel::PriceColumn, OrderFormModel::QtyColumn}) {
            // The column grows to show the number whole once the box has lost the keys.
            auto* box = new NumberBox;
            box->setText(numberText(column == OrderFormModel::PriceColumn ? entry.kit->price : entry.qty));
            // Moving the cursor to the start makes a long number show its first digits.
            box->setCursorPosition(0);
            connect(box, &QLineEdit::textEdited, this,
                    [this, row, column](const QString& text) { boxEdited(row, column, text); });
            m_table->setIndexWidget(m_table->sortProxy()->mapFromSource(m_model->index(row, column)), box);
            setTabOrder(previous, box);
            previous = box;
        }
    }
}

// Null when that cell holds no box or holds a different kind of widget.
QLineEdit* OrderFormEditor::priceInput(int row) const {
    return qobject_cast<QLineEdit*>(m_table->indexWidget(
        m_table->sortProxy()->mapFromSource(m_model->index(row, OrderFormModel::PriceColumn))));
}

QLineEdit* OrderFormEditor::qtyInput(int row) const {
    return qobject_cast<QLineEdit*>(m_table->indexWidget(
        m_table->sortProxy()->mapFromSource(m_model->index(row, OrderFormModel::QtyColumn))));
}

void OrderFormEditor::boxEdited(int row, OrderFormModel::Column column, const QString& text) {
    if (row >= m_model->rowCount())
        return;
    // The entry is found by key in m_entries, not taken from the model row, so a key that is
    // missing there is ignored.
    OrderEntry* entry = m_entries.find(m_model->rows().at(row).key);
    if (!entry)
        return;
    if (column == OrderFormModel::PriceColumn)
        entry->kit->price = parseOrderPrice(text);
    else
        entry->qty = parseOrderQuantity(text);
    // The kits are the same, so this only updates the totals; the box being typed in is not
    // destroyed.
    m_model->setEntries(m_entries);
    if (m_setDataSource)
        m_setDataSource(m_entries);
}
