#include "ui/gui/SortableTableView.h"

#include "ui/gui/Theme.h"

#include <QApplication>
#include <QCursor>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextLayout>
#include <QToolTip>
#include <QWheelEvent>
#include <QWindow>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Lays the text out in lines at most `width` px long, broken at blanks or, for a word longer
// than a line, inside it; each line centred in a LineHeight band. Returns the lines.
int layoutLines(QTextLayout& layout, qreal width, Qt::Alignment alignment = Qt::AlignLeft) {
    QTextOption option(alignment & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max<qreal>(1, width));
        line.setPosition(QPointF(0, lines * SortableTableView::LineHeight +
                                        (SortableTableView::LineHeight - line.height()) / 2));
        ++lines;
    }
    layout.endLayout();
    return std::max(lines, 1);
}

QFont cellFont(const QModelIndex& index, const QFont& base) {
    const QVariant font = index.data(Qt::FontRole);
    return font.isValid() ? font.value<QFont>().resolve(base) : base;
}

// A text of this advance fits a line of this width (a rounding's room).
bool fitsLine(qreal advance, qreal width) {
    return advance <= width + 0.01;
}

} // namespace

// ---- TableCellDelegate ----

TableCellDelegate::TableCellDelegate(SortableTableView* view) : QStyledItemDelegate(view), m_view(view) {}

void TableCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    if (opt.backgroundBrush.style() != Qt::NoBrush)
        painter->fillRect(opt.rect, opt.backgroundBrush);
    opt.backgroundBrush = QBrush();
    const int lead = m_view->columnLead(index.column());
    if (!m_view->columnElides(index.column()) && !opt.text.isEmpty()) {
        const QRect area =
            opt.rect.adjusted(SortableTableView::CellPadding + lead, 0, -SortableTableView::CellPadding, 0);
        if (lead > 0 || !fitsLine(QFontMetricsF(opt.font).horizontalAdvance(opt.text), area.width())) {
            QTextLayout layout(opt.text, opt.font);
            const int lines = layoutLines(layout, area.width(), opt.displayAlignment);
            painter->save();
            painter->setPen(opt.palette.color(QPalette::Text));
            painter->setClipRect(opt.rect);
            layout.draw(painter,
                        QPointF(area.left(),
                                area.top() + (area.height() - lines * SortableTableView::LineHeight) / 2));
            painter->restore();
            return;
        }
    }
    opt.features &= ~QStyleOptionViewItem::WrapText;
    opt.textElideMode = m_view->columnElides(index.column()) ? Qt::ElideRight : Qt::ElideNone;
    opt.state &= ~QStyle::State_HasFocus;
    QStyle* style = opt.widget ? opt.widget->style() : m_view->style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, opt.widget) + 1;
    const int inset = std::max(0, SortableTableView::CellPadding - margin);
    opt.rect.adjust(inset + lead, 0, -inset, 0);
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
}

QSize TableCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QSize size = QStyledItemDelegate::sizeHint(option, index);
    return {size.width() + 2 * SortableTableView::CellPadding + m_view->columnLead(index.column()),
            SortableTableView::RowHeight};
}

// ---- SortableTableView ----

SortableTableView::SortableTableView(QWidget* parent)
    : QTableView(parent), m_proxy(new StableSortProxy(this)), m_header(new SortHeader(this)) {
    setHorizontalHeader(m_header);
    // A title pressed would make a cell of its column current (selecting the column): the
    // titles sort, nothing else.
    disconnect(m_header, &QHeaderView::sectionPressed, this, nullptr);
    disconnect(m_header, &QHeaderView::sectionEntered, this, nullptr);
    setModel(m_proxy);
    setItemDelegate(new TableCellDelegate(this));

    m_header->setFixedHeight(RowHeight);
    m_header->setStretchLastSection(false);
    m_header->setMinimumSectionSize(24);
    // The view sets every width itself (layoutColumns), also of the sections a reset makes.
    m_header->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(RowHeight);

    setShowGrid(false);
    setWordWrap(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    // Narrower than its columns, the table scrolls sideways inside its place.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(RowHeight / 2);
    setFrameShape(QFrame::NoFrame);
    // The body shows no focus mark, so it is no Tab stop; a click still takes the focus, so
    // that a box being typed in commits.
    setFocusPolicy(Qt::ClickFocus);
    viewport()->setMouseTracking(true);
    // The rows' heights follow the columns' widths, and a narrow table adds its scroll bar.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    connect(m_header, &SortHeader::sortChanged, this,
            [this](int section, Qt::SortOrder order) { m_proxy->sort(section, order); });
    // A reset (a filter's, or the source's) makes the sections anew: the widths come back from
    // what was measured, worked out again only when the source changed.
    connect(m_proxy, &QAbstractItemModel::modelReset, this, [this] {
        applySortable();
        rowsChanged();
    });
    connect(m_proxy, &QAbstractItemModel::columnsInserted, this, &SortableTableView::applyColumns);
    connect(m_proxy, &QAbstractItemModel::columnsRemoved, this, &SortableTableView::applyColumns);
    for (auto rows : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_proxy, rows, this, &SortableTableView::rowsChanged);
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this, &SortableTableView::rowsChanged);
    connect(m_proxy, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                if (roles.isEmpty() || roles.contains(Qt::DisplayRole) || roles.contains(Qt::FontRole))
                    rowsChanged();
            });
    // Widths wait while a box of the table has the keys, and follow it once it has lost them.
    m_focusConnection = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (old && viewport()->isAncestorOf(old) && !(now && viewport()->isAncestorOf(now)))
            measureColumns();
    });
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        const int row = sourceRow(index);
        if (row >= 0)
            Q_EMIT rowClicked(row);
    });
}

SortableTableView::~SortableTableView() {
    // The cells' widgets go after this part of the view: their focus leaving is not ours to follow.
    disconnect(m_focusConnection);
}

void SortableTableView::setSourceModel(QAbstractItemModel* model) {
    for (const QMetaObject::Connection& c : std::as_const(m_sourceConnections))
        disconnect(c);
    m_sourceConnections.clear();
    // Before the proxy's own, so that the rows that it then shows are measured afresh.
    if (model) {
        m_sourceConnections = StableSortProxy::connectRowChanges(model, this, [this] { sourceChanged(); });
        // A row's font changes what its texts measure.
        m_sourceConnections.append(
            connect(model, &QAbstractItemModel::dataChanged, this,
                    [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                        if (roles.contains(Qt::FontRole))
                            sourceChanged();
                    }));
    }
    sourceChanged();
    m_proxy->setSourceModel(model);
    applySortable();
    rowsChanged();
}

QAbstractItemModel* SortableTableView::sourceModel() const {
    return m_proxy->sourceModel();
}

void SortableTableView::sourceChanged() {
    m_measured.clear();
    m_tallFor.clear();
    m_measureDue = true;
}

void SortableTableView::setColumns(const QList<TableColumn>& columns) {
    m_columns = columns;
    m_measureDue = true;
    applyColumns();
}

bool SortableTableView::columnElides(int column) const {
    return column < 0 || column >= m_columns.size() || m_columns[column].elide;
}

int SortableTableView::columnLead(int column) const {
    return column >= 0 && column < m_columns.size() ? m_columns[column].lead : 0;
}

bool SortableTableView::canWrap() const {
    for (int c = 0; c < std::min(int(m_columns.size()), m_proxy->columnCount()); ++c)
        if (!m_columns[c].elide)
            return true;
    return false;
}

void SortableTableView::applyColumns() {
    applySortable();
    fitColumns();
}

void SortableTableView::applySortable() {
    const int count = m_proxy->columnCount();
    QSet<int> sortable;
    for (int c = 0; c < std::min(count, int(m_columns.size())); ++c)
        if (m_columns[c].sortable)
            sortable.insert(c);
    m_header->setSortableSections(sortable);
    if (m_header->sortSection() >= count)
        m_header->setSort(-1);
}

void SortableTableView::fitColumns() {
    // A reset made the sections anew: the widths come back from what was measured.
    if (m_measureDue || m_own.size() != m_proxy->columnCount())
        measureColumns();
    else
        layoutColumns();
}

int SortableTableView::titleWidth(int column) const {
    const QString title = m_proxy->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    if (title.isEmpty())
        return 0;
    QFont font = m_header->font();
    font.setWeight(QFont::DemiBold);
    // The title's inner space; a sortable title gives its right-hand part to the carets and
    // may use the left-hand part (see SortHeader::paintSection): the same room in all.
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(title))) + 2 * CellPadding;
}

bool SortableTableView::focusInside() const {
    const QWidget* focus = QApplication::focusWidget();
    return focus && viewport()->isAncestorOf(focus);
}

void SortableTableView::measureColumns() {
    const int count = m_proxy->columnCount();
    if (focusInside() && m_own.size() == count) {
        m_measureDue = true;
        layoutColumns();
        return;
    }
    m_measureDue = false;
    if (m_measureFont != font()) {
        m_measured.clear();
        m_tallFor.clear();
        m_measureFont = font();
    }
    const QAbstractItemModel* model = m_proxy->sourceModel();
    const int rows = model ? model->rowCount() : 0;
    const QList<int> before = m_own;
    m_own.resize(count);
    for (int c = 0; c < count; ++c) {
        const TableColumn column = c < m_columns.size() ? m_columns[c] : TableColumn{};
        // The widgets of the column's cells (boxes, buttons) as wide as they ask.
        int widgets = 0;
        for (int r = 0; r < m_proxy->rowCount(); ++r)
            if (const QWidget* widget = indexWidget(m_proxy->index(r, c)))
                widgets = std::max(widgets, widget->sizeHint().width() + 2 * CellPadding);
        int width = std::max(titleWidth(c), widgets);
        if (column.width >= 0) {
            width = std::max(width, column.width);
        } else if (column.width == TableColumn::Auto) {
            qreal widest = 0;
            for (int r = 0; r < rows; ++r) {
                const QModelIndex index = model->index(r, c);
                widest = std::max(
                    widest,
                    QFontMetricsF(cellFont(index, font())).horizontalAdvance(index.data().toString()));
            }
            const int content = int(std::ceil(widest)) + 2 * CellPadding + column.lead;
            width = std::max(width, std::min(content, MaxAutoWidth));
        } else if (!column.elide) {
            // A wrapping column keeps room for its longest word, up to a bound, so that words
            // break only when one alone is longer than that.
            qreal longest = 0;
            for (int r = 0; r < rows; ++r) {
                const QModelIndex index = model->index(r, c);
                const QFontMetricsF metrics(cellFont(index, font()));
                const QString text = index.data().toString();
                for (const QStringView word : QStringView(text).split(u' ', Qt::SkipEmptyParts))
                    longest = std::max(longest, metrics.horizontalAdvance(word.toString()));
            }
            const int content = int(std::ceil(longest)) + 2 * CellPadding + column.lead;
            width = std::max({width, ElidedLeastWidth, std::min(content, MaxWordWidth)});
        } else {
            width = std::max(width, ElidedLeastWidth);
        }
        m_own[c] = width;
    }
    layoutColumns();
    if (m_own != before)
        updateGeometry();
}

QList<int> SortableTableView::sectionWidths(int viewportWidth) const {
    const int count = int(m_own.size());
    QList<int> widths(count, 0);
    int taken = 0;
    QList<int> stretching;
    for (int c = 0; c < count; ++c) {
        if (m_header->isSectionHidden(c))
            continue;
        const bool stretch = c >= m_columns.size() || m_columns[c].width == TableColumn::Stretch;
        widths[c] = m_own[c];
        if (stretch)
            stretching.append(c);
        else
            taken += m_own[c];
    }
    if (stretching.isEmpty())
        return widths;
    const int rest = viewportWidth - taken;
    for (int i = 0; i < stretching.size(); ++i) {
        const int c = stretching[i];
        const int share = rest / int(stretching.size()) + (i == 0 ? rest % int(stretching.size()) : 0);
        widths[c] = std::max(m_own[c], share);
    }
    return widths;
}

int SortableTableView::columnsWidth() const {
    int width = 0;
    for (int c = 0; c < int(m_own.size()); ++c)
        if (!m_header->isSectionHidden(c))
            width += m_own[c];
    return width;
}

void SortableTableView::layoutColumns() {
    const QList<int> widths = sectionWidths(viewport()->width());
    for (int c = 0; c < std::min(int(widths.size()), m_header->count()); ++c)
        if (m_header->sectionSize(c) != widths[c])
            m_header->resizeSection(c, widths[c]);
    fitRows();
}

int SortableTableView::lines(int sourceRow, int column, int width) const {
    if (columnElides(column))
        return 1;
    const QAbstractItemModel* model = m_proxy->sourceModel();
    const int rows = model->rowCount();
    std::vector<MeasuredCell>& cells = m_measured[column];
    if (cells.size() != size_t(rows))
        cells.assign(size_t(rows), {});
    MeasuredCell& cell = cells[size_t(sourceRow)];
    const int room = width - 2 * CellPadding - columnLead(column);
    if (cell.advance >= 0 && (fitsLine(cell.advance, room) || cell.linesWidth == room))
        return fitsLine(cell.advance, room) ? 1 : cell.lines;
    const QModelIndex index = model->index(sourceRow, column);
    const QString text = index.data().toString();
    const QFont font = cellFont(index, this->font());
    if (cell.advance < 0)
        cell.advance = text.isEmpty() ? 0 : QFontMetricsF(font).horizontalAdvance(text);
    if (fitsLine(cell.advance, room))
        return 1;
    QTextLayout layout(text, font);
    cell.lines = layoutLines(layout, room);
    cell.linesWidth = room;
    return cell.lines;
}

int SortableTableView::rowHeightFor(int sourceRow, const QList<int>& widths) const {
    int most = 1;
    for (int c = 0; c < std::min(int(widths.size()), int(m_columns.size())); ++c)
        if (!m_columns[c].elide && widths[c] > 0)
            most = std::max(most, lines(sourceRow, c, widths[c]));
    const int single = verticalHeader()->defaultSectionSize();
    return single + (most - 1) * LineHeight;
}

int SortableTableView::cellLines(const QModelIndex& viewIndex) const {
    const int row = sourceRow(viewIndex);
    return row < 0 ? 1 : lines(row, viewIndex.column(), columnWidth(viewIndex.column()));
}

const std::vector<int>& SortableTableView::tallRows(const QList<int>& widths) const {
    if (m_tallFor != widths) {
        m_tall.clear();
        const int rows = m_proxy->sourceModel() ? m_proxy->sourceModel()->rowCount() : 0;
        const int single = verticalHeader()->defaultSectionSize();
        for (int r = 0; r < rows; ++r)
            if (rowHeightFor(r, widths) != single)
                m_tall.push_back(r);
        m_tallFor = widths;
    }
    return m_tall;
}

void SortableTableView::fitRows() {
    if (m_fittingRows || !m_proxy->sourceModel())
        return;
    QHeaderView* rows = verticalHeader();
    const int count = m_proxy->rowCount();
    const int single = rows->defaultSectionSize();
    const bool allSingle = rows->length() == qint64(count) * single;
    if (!canWrap() && allSingle)
        return;
    m_fittingRows = true;
    QList<int> widths;
    for (int c = 0; c < m_header->count(); ++c)
        widths.append(m_header->isSectionHidden(c) ? 0 : m_header->sectionSize(c));
    bool changed = false;
    if (canWrap() && allSingle) {
        // Every row on one line, as a filter's reset leaves them: only the rows that take more
        // lines change, which keeps a keystroke on a long list cheap.
        for (int source : tallRows(widths)) {
            const QModelIndex shown = m_proxy->mapFromSource(m_proxy->sourceModel()->index(source, 0));
            if (shown.isValid()) {
                rows->resizeSection(shown.row(), rowHeightFor(source, widths));
                changed = true;
            }
        }
    } else {
        for (int r = 0; r < count; ++r) {
            const int height = canWrap() ? rowHeightFor(sourceRowAt(r), widths) : single;
            if (rows->sectionSize(r) != height) {
                rows->resizeSection(r, height);
                changed = true;
            }
        }
    }
    m_fittingRows = false;
    if (changed) {
        updateGeometry();
        viewport()->update();
    }
}

int SortableTableView::rowsHeightFor(const QList<int>& widths) const {
    const int count = m_proxy->rowCount();
    if (!canWrap())
        return int(
            std::min<qint64>(qint64(count) * verticalHeader()->defaultSectionSize(), QWIDGETSIZE_MAX / 2));
    qint64 all = 0;
    for (int r = 0; r < count; ++r)
        all += rowHeightFor(sourceRowAt(r), widths);
    return int(std::min<qint64>(all, QWIDGETSIZE_MAX / 2));
}

void SortableTableView::setMaxBodyHeight(int px) {
    m_maxBodyHeight = std::max(0, px);
    // A body that shows every row never scrolls; a scroll bar shown in passing, while the
    // layout catches up with the rows, would narrow the columns under it.
    setVerticalScrollBarPolicy(m_maxBodyHeight == 0 ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    updateGeometry();
}

int SortableTableView::bodyHeight() const {
    if (m_proxy->rowCount() == 0)
        return EmptyBodyHeight;
    const int all = canWrap() ? verticalHeader()->length() : rowsHeightFor({});
    return m_maxBodyHeight > 0 && all > m_maxBodyHeight ? m_maxBodyHeight : all;
}

int SortableTableView::sourceRow(const QModelIndex& viewIndex) const {
    if (!viewIndex.isValid() || viewIndex.model() != m_proxy)
        return -1;
    return m_proxy->mapToSource(viewIndex).row();
}

int SortableTableView::sourceRowAt(int viewRow) const {
    return sourceRow(m_proxy->index(viewRow, 0));
}

bool SortableTableView::isEmptyStateShown() const {
    return m_proxy->rowCount() == 0;
}

QString SortableTableView::emptyText() {
    return u"Aucune donnée"_s;
}

int SortableTableView::horizontalBarHeight(int viewportWidth) const {
    return columnsWidth() > viewportWidth ? horizontalScrollBar()->sizeHint().height() : 0;
}

int SortableTableView::heightFor(int width) const {
    const int frame = 2 * frameWidth();
    const int header = m_header->isHidden() ? 0 : m_header->height();
    const int viewportWidth = width - frame;
    int body = EmptyBodyHeight;
    if (m_proxy->rowCount() > 0) {
        // Only a stretching column's lines follow the table's width.
        bool follows = false;
        for (int c = 0; c < std::min(int(m_columns.size()), m_proxy->columnCount()); ++c)
            follows = follows || (!m_columns[c].elide && m_columns[c].width == TableColumn::Stretch);
        body = follows ? rowsHeightFor(sectionWidths(viewportWidth)) : bodyHeight();
        if (m_maxBodyHeight > 0)
            body = std::min(body, m_maxBodyHeight);
    }
    return frame + header + body + horizontalBarHeight(viewportWidth);
}

QSize SortableTableView::sizeHint() const {
    const int preferred = columnsWidth() + 2 * frameWidth();
    const int width = testAttribute(Qt::WA_Resized) ? this->width() : preferred;
    return {preferred, heightFor(width)};
}

QSize SortableTableView::minimumSizeHint() const {
    // Narrower than its columns, it scrolls sideways; its rows show whole at any width.
    const int preferred = columnsWidth() + 2 * frameWidth();
    const int least = std::min(preferred, 2 * frameWidth() + 2 * ElidedLeastWidth);
    return {least, sizeHint().height()};
}

bool SortableTableView::hasHeightForWidth() const {
    return true;
}

int SortableTableView::heightForWidth(int width) const {
    return heightFor(width);
}

void SortableTableView::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    // The style sheet sets the font when it polishes the view, after the first rows came.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        m_measured.clear();
        m_tallFor.clear();
        m_measureDue = true;
        measureColumns();
    }
}

void SortableTableView::wheelEvent(QWheelEvent* event) {
    // A body that shows every row has nothing to scroll up or down: the wheel goes on to what
    // holds the table (a page, a dialog).
    if (m_maxBodyHeight == 0 && std::abs(event->angleDelta().y()) >= std::abs(event->angleDelta().x())) {
        event->ignore();
        return;
    }
    QTableView::wheelEvent(event);
}

void SortableTableView::rowsChanged() {
    if (m_hoverRow >= m_proxy->rowCount())
        m_hoverRow = -1;
    fitColumns();
    updateGeometry();
    viewport()->update();
}

void SortableTableView::setHoverRow(int row) {
    if (row == m_hoverRow)
        return;
    const int old = m_hoverRow;
    m_hoverRow = row;
    for (int r : {old, row})
        if (r >= 0)
            viewport()->update(QRect(0, rowViewportPosition(r), viewport()->width(), rowHeight(r)));
}

bool SortableTableView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // QAbstractItemView focuses a cell's widget whenever its cell becomes current (a click
    // beside it, a title pressed, a key typed in the view): the keys would land in a box that
    // the user never chose.
    if (indexWidget(index))
        return false;
    return QTableView::edit(index, trigger, event);
}

bool SortableTableView::focusNextPrevChild(bool next) {
    // A cell widget hidden while it has the focus (its row removed or scrolled away) passes the
    // focus on along the chain, which is the next row's box: it stays with the view instead.
    QWidget* focus = QApplication::focusWidget();
    if (focus && isVisible() && !focus->isVisible() && viewport()->isAncestorOf(focus)) {
        setFocus(Qt::OtherFocusReason);
        return true;
    }
    return QTableView::focusNextPrevChild(next);
}

void SortableTableView::updateEditorGeometries() {
    QTableView::updateEditorGeometries();
    followPointer();
}

void SortableTableView::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    followPointer();
}

void SortableTableView::followPointer() {
    // Rows that move under a still pointer (a sort, a filter, a scroll) would keep the hover
    // look where they were: Qt tells widgets that the pointer entered or left only when it
    // moves. The row tint is worked out again, and a move at the pointer's place tells the
    // cell widgets, when one of them is wrong.
    if (m_followingPointer || !isVisible() || QApplication::mouseButtons() != Qt::NoButton)
        return;
    const QScopedValueRollback following(m_followingPointer, true);
    const QPoint global = QCursor::pos();
    const QPoint at = viewport()->mapFromGlobal(global);
    if (!viewport()->rect().contains(at))
        return;
    setHoverRow(rowAt(at.y()));
    QWidget* under = QApplication::widgetAt(global);
    QWindow* handle = window()->windowHandle();
    if (!under || under->window() != window() || !handle)
        return;
    bool stale = under != viewport() && !under->testAttribute(Qt::WA_UnderMouse);
    const auto widgets = viewport()->findChildren<QWidget*>();
    for (QWidget* w : widgets)
        stale = stale || (w->testAttribute(Qt::WA_UnderMouse) && w != under && !w->isAncestorOf(under));
    if (!stale)
        return;
    QMouseEvent move(QEvent::MouseMove, handle->mapFromGlobal(QPointF(global)), QPointF(global), Qt::NoButton,
                     Qt::NoButton, QApplication::keyboardModifiers());
    QCoreApplication::sendEvent(handle, &move);
}

bool SortableTableView::viewportEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseMove:
        setHoverRow(rowAt(int(static_cast<QMouseEvent*>(event)->position().y())));
        break;
    case QEvent::Leave:
        setHoverRow(-1);
        break;
    case QEvent::Resize:
        layoutColumns();
        break;
    case QEvent::LayoutRequest:
        // A cell's widget asks for another size (a box's text, its font once polished).
        measureColumns();
        break;
    case QEvent::ToolTip: {
        // A cut text shows whole in a tooltip, unless its model gives one of its own.
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        if (index.isValid() && columnElides(index.column()) && !index.data(Qt::ToolTipRole).isValid()) {
            const QString text = index.data().toString();
            const int room = columnWidth(index.column()) - 2 * CellPadding - columnLead(index.column());
            if (!fitsLine(QFontMetricsF(cellFont(index, font())).horizontalAdvance(text), room)) {
                QToolTip::showText(help->globalPos(), text, viewport(), visualRect(index));
                return true;
            }
        }
        break;
    }
    default:
        break;
    }
    return QTableView::viewportEvent(event);
}

void SortableTableView::paintEvent(QPaintEvent* event) {
    if (isEmptyStateShown()) {
        QPainter painter(viewport());
        paintEmptyState(painter);
        return;
    }
    if (m_hoverRow >= 0) {
        QPainter painter(viewport());
        painter.fillRect(
            QRect(0, rowViewportPosition(m_hoverRow), viewport()->width(), rowHeight(m_hoverRow)),
            theme::rowHover);
    }
    QTableView::paintEvent(event);

    // A light line under every row in view.
    QPainter painter(viewport());
    painter.setPen(theme::borderLight);
    const int first = rowAt(event->rect().top());
    if (first < 0)
        return;
    int last = rowAt(event->rect().bottom());
    if (last < 0)
        last = m_proxy->rowCount() - 1;
    for (int r = first; r <= last; ++r) {
        const int y = rowViewportPosition(r) + rowHeight(r) - 1;
        painter.drawLine(0, y, viewport()->width(), y);
    }
}

void SortableTableView::paintEmptyState(QPainter& painter) const {
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect area = viewport()->rect();
    // A small empty tray above the text.
    const QPointF c(area.center().x() + 0.5, area.top() + 40.5);
    QPen pen(QColor(0, 0, 0, 40), 1.2);
    painter.setPen(pen);
    painter.setBrush(QColor(0, 0, 0, 8));
    QPainterPath tray;
    tray.moveTo(c.x() - 24, c.y() + 4);
    tray.lineTo(c.x() - 16, c.y() - 10);
    tray.lineTo(c.x() + 16, c.y() - 10);
    tray.lineTo(c.x() + 24, c.y() + 4);
    tray.lineTo(c.x() + 24, c.y() + 16);
    tray.lineTo(c.x() - 24, c.y() + 16);
    tray.closeSubpath();
    painter.drawPath(tray);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(c.x() - 9, c.y() + 4, 18, 6), 2, 2);

    painter.setPen(theme::textDisabled);
    painter.setFont(font());
    painter.drawText(QRect(area.left(), int(c.y()) + 24, area.width(), 22),
                     Qt::AlignHCenter | Qt::AlignVCenter, emptyText());
}
