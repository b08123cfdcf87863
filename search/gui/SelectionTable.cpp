/*
 * Shows the page's selection as a table of code, name, quantity and delete cells; the last two are
 * live widgets opened as persistent editors. SelectionModel::setSelection compares key lists. One
 * added or removed article becomes a single row insert or removal, equal keys become dataChanged
 * for changed rows only, and anything else becomes a full reset. SelectionTable opens the widgets
 * only for the rows in view and closes the others unless focused. It repeats that sync on
 * scrolling, resizing and row changes, then orders Tab through the widgets. The quantity column is
 * widened to the widest quantity text, measured with a hidden probe box.
 */
#include "search/gui/SelectionTable.h"
#include "base/ShownText.h"

#include "host/AssetKeys.h"
#include "ui/gui/AssetIcon.h"
#include "ui/gui/Theme.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

constexpr QColor dangerColour{0xFF, 0x4D, 0x4F};

QStringList keysOf(const QList<KitLine>& rows) {
    QStringList keys;
    keys.reserve(rows.size());
    for (const KitLine& row : rows)
        keys.append(row.item.id);
    return keys;
}

// The index at which `longer` holds one key more than `shorter`, or -1.
qsizetype oneMore(const QStringList& longer, const QStringList& shorter) {
    if (longer.size() != shorter.size() + 1)
        return -1;
    // i is the first place where the lists part, and every later key of longer must equal
    // shorter's key one place earlier. Example: A,X,B,C against A,B,C gives 1; A,B,C,D against
    // A,B,C gives 3; A,X,C,D against A,B,C gives -1.
    qsizetype i = 0;
    while (i < shorter.size() && longer[i] == shorter[i])
        ++i;
    for (qsizetype j = i; j < shorter.size(); ++j)
        if (longer[j + 1] != shorter[j])
            return -1;
    return i;
}

// The widgets of the Qté and delete cells, for the rows in view. Their own state is the
// widget's: the model is never written through them.
class CellWidgetDelegate : public QStyledItemDelegate {
public:
    using Make = std::function<QWidget*(const QString& code, QWidget* parent)>;
    CellWidgetDelegate(Make make, QObject* parent) : QStyledItemDelegate(parent), m_make(std::move(make)) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The widget is the cell: no mark of the current cell, no hover of its own.
        QStyleOptionViewItem plain = option;
        plain.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
        QStyledItemDelegate::paint(painter, plain, index);
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        // The widget is made for the code read from the same row's code column, so it names its
        // article, not a row number.
        return m_make(index.siblingAtColumn(SelectionModel::CodeColumn).data().toString(), parent);
    }
    void setEditorData(QWidget* editor, const QModelIndex&) const override {
        // Only the quantity box loads a value; the delete button has none.
        if (auto* input = qobject_cast<QtyInput*>(editor))
            input->showQuantity();
    }
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override {
        // The editor keeps its hinted size, bounded by the cell.
        const QSize size = editor->sizeHint().boundedTo(option.rect.size());
        int width = size.width();
        if (index.column() == SelectionModel::QtyColumn) {
            // The box grows with its text as far as the cell lets it; the column fits the
            // committed quantities.
            const int room =
                std::max(QtyInput::Width, option.rect.width() - 2 * SortableTableView::CellPadding);
            editor->setMaximumWidth(room);
            width = std::min(editor->sizeHint().width(), room);
        }
        // The quantity box sits against the cell's right padding and the delete button against its
        // left, both centred vertically. Example: a cell from x 200 to 299 with padding P and a
        // box 40 wide puts the box at 300 − P − 40.
        const int x = index.column() == SelectionModel::QtyColumn
                          ? option.rect.right() + 1 - SortableTableView::CellPadding - width
                          : option.rect.left() + SortableTableView::CellPadding;
        editor->setGeometry(x, option.rect.top() + (option.rect.height() - size.height()) / 2, width,
                            size.height());
    }
    // The widgets handle their own keys and focus: the view's editing shortcuts stay out.
    bool eventFilter(QObject*, QEvent*) override { return false; }

private:
    Make m_make;
};

} // namespace

SelectionModel::SelectionModel(QObject* parent) : QAbstractTableModel(parent) {}

// Example: keys A,B becoming A,C,B take the insert path at index 1; A,B becoming B,A fall through
// to a reset.
void SelectionModel::setSelection(const Selection& selection) {
    QList<KitLine> next = selection.values();
    const QStringList oldKeys = keysOf(m_rows);
    const QStringList newKeys = keysOf(next);
    // Same keys in the same order: only rows whose line differs are signalled, each with its own
    // dataChanged.
    if (oldKeys == newKeys) {
        for (qsizetype i = 0; i < next.size(); ++i) {
            if (m_rows[i] == next[i])
                continue;
            m_rows[i] = next[i];
            Q_EMIT dataChanged(index(int(i), 0), index(int(i), ColumnCount - 1));
        }
        return;
    }
    // The new keys hold one more. The single row is inserted, then the call recurses with the keys
    // now equal so that changed quantities are signalled as well.
    if (const qsizetype at = oneMore(newKeys, oldKeys); at >= 0) {
        beginInsertRows({}, int(at), int(at));
        m_rows.insert(at, next[at]);
        endInsertRows();
        setSelection(selection); // quantities that changed with it
        return;
    }
    // The mirror case: one key fewer, so one row is removed before the same recursion.
    if (const qsizetype at = oneMore(oldKeys, newKeys); at >= 0) {
        beginRemoveRows({}, int(at), int(at));
        m_rows.removeAt(at);
        endRemoveRows();
        setSelection(selection);
        return;
    }
    // Any other change, such as a reordering or several rows in or out, resets the model.
    // modelReset then makes the table sync its widgets.
    beginResetModel();
    m_rows = std::move(next);
    endResetModel();
}

int SelectionModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int SelectionModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SelectionModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const KitLine& row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == CodeColumn)
            return shownText(row.item.id);
        if (index.column() == NameColumn)
            return shownText(row.item.name);
        return {}; // the cell's widget shows it
    // Sorting uses raw values: the quantity as a number, and the code and name as stored rather
    // than as shownText gives them.
    case SortRole:
        if (index.column() == QtyColumn)
            return row.qty;
        if (index.column() == CodeColumn)
            return row.item.id;
        if (index.column() == NameColumn)
            return row.item.name;
        return {};
    case Qt::ToolTipRole:
        if (index.column() == NameColumn)
            return shownText(row.item.name);
        return {};
    case Qt::TextAlignmentRole:
        return index.column() == QtyColumn ? int(Qt::AlignRight | Qt::AlignVCenter)
                                           : int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant SelectionModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole) {
        // The fourth title, over the delete column, is empty.
        static const QString titles[] = {u"Code"_s, u"Désignation"_s, u"Qté"_s, QString()};
        return titles[section];
    }
    if (role == Qt::TextAlignmentRole)
        return section == QtyColumn ? int(Qt::AlignRight | Qt::AlignVCenter)
                                    : int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

SelectionTable::SelectionTable(QtyInput::SelectedItems selectedItems,
                               QtyInput::SetSelectedItems setSelectedItems,
                               std::function<void(const QString& code)> remove, QWidget* parent)
    : SortableTableView(parent), m_model(new SelectionModel(this)),
      m_probe(new QtyInput(QString(), selectedItems, setSelectedItems, this)) {
    // The probe is never shown or focused; it only measures quantity text for fitQuantityColumn.
    m_probe->setFocusPolicy(Qt::NoFocus);
    m_probe->hide();
    // Every row has the same height, which syncWidgets relies on to turn scroll positions into row
    // numbers.
    verticalHeader()->setDefaultSectionSize(SelectionRowHeight);
    verticalScrollBar()->setSingleStep(SelectionRowHeight / 2);
    setSourceModel(m_model);
    setColumns({{110, true, false},
                {TableColumn::Stretch, true, true},
                {QtyColumnWidth, true, false},
                {64, false, false}});

    setItemDelegateForColumn(SelectionModel::QtyColumn,
                             new CellWidgetDelegate(
                                 [selectedItems, setSelectedItems](const QString& code, QWidget* parent) {
                                     return new QtyInput(code, selectedItems, setSelectedItems, parent);
                                 },
                                 this));
    const QIcon icon = assetIcon(host::assetkeys::deleteIcon, dangerColour);
    setItemDelegateForColumn(
        SelectionModel::DeleteColumn,
        new CellWidgetDelegate(
            [remove, icon](const QString& code, QWidget* parent) {
                auto* button = new QToolButton(parent);
                button->setProperty("variant", u"danger"_s);
                button->setProperty("size", u"small"_s);
                button->setIcon(icon);
                button->setIconSize(QSize(14, 14));
                button->setFixedSize(24, 24);
                button->setStyleSheet(u"QToolButton { padding: 0px; min-height: 0px; }"_s);
                button->setCursor(Qt::PointingHandCursor);
                // Like a page's button, it takes the focus, so that a quantity
                // being typed commits before the row goes.
                button->setFocusPolicy(Qt::StrongFocus);
                // The code is captured per button, so a click removes the article its row showed
                // when the button was made.
                QObject::connect(button, &QToolButton::clicked, button, [remove, code] { remove(code); });
                return button;
            },
            this));

    // A scroll needs only an immediate sync; row changes also queue a deferred one through
    // scheduleSync.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &SelectionTable::syncWidgets);
    QAbstractItemModel* shown = model();
    connect(shown, &QAbstractItemModel::rowsInserted, this, &SelectionTable::scheduleSync);
    connect(shown, &QAbstractItemModel::rowsRemoved, this, &SelectionTable::scheduleSync);
    connect(shown, &QAbstractItemModel::modelReset, this, &SelectionTable::scheduleSync);
    connect(shown, &QAbstractItemModel::layoutChanged, this, &SelectionTable::scheduleSync);
}

void SelectionTable::setSelection(const Selection& selection) {
    // The column is fitted after the rows change, because the quantities may have grown or shrunk.
    m_model->setSelection(selection);
    fitQuantityColumn();
}

void SelectionTable::fitQuantityColumn() {
    // The widest box is that of the greatest or the least quantity (the most digits).
    const QList<KitLine>& rows = m_model->rows();
    int width = QtyColumnWidth;
    if (!rows.isEmpty()) {
        // Only the least and the greatest quantity are measured, and the column never goes below
        // QtyColumnWidth. Example: quantities 3, 250 and 12 measure the texts of 3 and 250.
        const auto [least, greatest] = std::minmax_element(
            rows.begin(), rows.end(), [](const KitLine& a, const KitLine& b) { return a.qty < b.qty; });
        for (const KitLine* row : {&*least, &*greatest})
            width = std::max(width, m_probe->widthFor(QtyInput::quantityText(row->qty)) + 2 * CellPadding);
    }
    QList<TableColumn> wanted = columns();
    // Returns early when the width is already right, so setColumns is called only on a real
    // change.
    if (wanted[SelectionModel::QtyColumn].width == width)
        return;
    wanted[SelectionModel::QtyColumn].width = width;
    setColumns(wanted);
}

void SelectionTable::scheduleSync() {
    // Syncs at once, then queues at most one deferred sync however many signals arrive before the
    // event loop runs again.
    syncWidgets();
    // Again once the layout has settled (the body's height follows the rows).
    if (m_syncQueued)
        return;
    m_syncQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_syncQueued = false;
        syncWidgets();
    });
}

void SelectionTable::resizeEvent(QResizeEvent* event) {
    SortableTableView::resizeEvent(event);
    syncWidgets();
}

void SelectionTable::syncWidgets() {
    QAbstractItemModel* shown = model();
    const int rows = shown->rowCount();
    const int rowHeight = verticalHeader()->defaultSectionSize();
    const int top = verticalScrollBar()->value();
    const int first = rows ? std::clamp(top / rowHeight, 0, rows - 1) : 0;
    // first and last are the rows the body's height covers, clamped to the model; with no rows
    // last is -1 and no widget opens. Example: row height 40, scroll 100 and body 200 px give
    // first = 2 and last = (100 + 199) / 40 = 7.
    const int last = rows ? std::clamp((top + bodyHeight() - 1) / rowHeight, first, rows - 1) : -1;

    QList<QPersistentModelIndex> kept;
    // A widget out of view closes unless it has the focus. Indexes whose rows are gone are invalid
    // and simply drop out.
    for (const QPersistentModelIndex& index : std::as_const(m_open)) {
        if (!index.isValid())
            continue;
        const bool inView = index.row() >= first && index.row() <= last;
        QWidget* widget = indexWidget(index);
        // A box being typed in stays until it has committed.
        const bool focused =
            widget && (widget->hasFocus() || widget->isAncestorOf(QApplication::focusWidget()));
        if (inView || focused) {
            kept.append(index);
        } else {
            closePersistentEditor(index);
        }
    }
    m_open = kept;
    // Opens both widgets of each row in view that lacks them, and records their indexes in m_open.
    for (int r = first; r <= last; ++r) {
        for (int c : {int(SelectionModel::QtyColumn), int(SelectionModel::DeleteColumn)}) {
            const QModelIndex index = shown->index(r, c);
            if (!isPersistentEditorOpen(index)) {
                openPersistentEditor(index);
                m_open.append(index);
                // The view selects a new editor's text; a box that shows a row starts unselected.
                if (auto* input = qobject_cast<QLineEdit*>(indexWidget(index)))
                    input->deselect();
            }
        }
    }
    orderTabs();
}

void SelectionTable::orderTabs() {
    // The widgets come and go with the rows in view, in no particular order; Tab walks them
    // as the rows show, after the titles.
    QList<QPersistentModelIndex> cells = m_open;
    std::sort(cells.begin(), cells.end(), [](const QPersistentModelIndex& a, const QPersistentModelIndex& b) {
        return std::pair(a.row(), a.column()) < std::pair(b.row(), b.column());
    });
    // Tab starts after the header and then walks row by row, the quantity box before the delete
    // button.
    QWidget* previous = horizontalHeader();
    for (const QPersistentModelIndex& index : std::as_const(cells)) {
        if (QWidget* widget = index.isValid() ? indexWidget(index) : nullptr) {
            setTabOrder(previous, widget);
            previous = widget;
        }
    }
}

// Finds the code in the model's own row order and maps it through the sort proxy, so the index is
// right whatever the sort. An unknown code gives an invalid index, for which indexWidget gives
// null.
QModelIndex SelectionTable::viewIndexOf(const QString& code, int column) const {
    const QList<KitLine>& rows = m_model->rows();
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (rows[i].item.id == code)
            return sortProxy()->mapFromSource(m_model->index(int(i), column));
    return {};
}

QtyInput* SelectionTable::qtyInput(const QString& code) const {
    return qobject_cast<QtyInput*>(indexWidget(viewIndexOf(code, SelectionModel::QtyColumn)));
}

QAbstractButton* SelectionTable::deleteButton(const QString& code) const {
    return qobject_cast<QAbstractButton*>(indexWidget(viewIndexOf(code, SelectionModel::DeleteColumn)));
}

// Counts only quantity cells with a live widget, so each row in view counts once.
int SelectionTable::rowsWithWidgets() const {
    int count = 0;
    for (const QPersistentModelIndex& index : m_open)
        if (index.isValid() && index.column() == SelectionModel::QtyColumn && indexWidget(index))
            ++count;
    return count;
}
