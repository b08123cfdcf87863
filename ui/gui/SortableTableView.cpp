#include "ui/gui/SortableTableView.h"

#include "ui/gui/Theme.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextLayout>

#include <cmath>
#include <numeric>

using namespace Qt::StringLiterals;

namespace {

// Lays the text out in lines at most `width` px long, broken at word boundaries or, for a word
// longer than a line, inside it; each line centred in a LineHeight band. Returns the lines.
int layoutLines(QTextLayout& layout, qreal width) {
    QTextOption option(Qt::AlignLeft);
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
    return lines;
}

QFont cellFont(const QModelIndex& index, const QFont& base) {
    const QVariant font = index.data(Qt::FontRole);
    return font.isValid() ? font.value<QFont>().resolve(base) : base;
}

// One line per cell with the table's inner spacing (several in a wrap column); the whole row's
// background is the cell's own (highlight) or none; no focus mark.
class CellDelegate : public QStyledItemDelegate {
public:
    explicit CellDelegate(SortableTableView* view) : QStyledItemDelegate(view), m_view(view) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        if (opt.backgroundBrush.style() != Qt::NoBrush)
            painter->fillRect(opt.rect, opt.backgroundBrush);
        opt.backgroundBrush = QBrush();
        if (m_view->columnWraps(index.column())) {
            const QRect area =
                opt.rect.adjusted(SortableTableView::CellPadding, 0, -SortableTableView::CellPadding, 0);
            QTextLayout layout(opt.text, opt.font, painter->device());
            const int lines = layoutLines(layout, area.width());
            painter->save();
            painter->setPen(opt.palette.color(QPalette::Text));
            layout.draw(painter,
                        QPointF(area.left(),
                                area.top() + (area.height() - lines * SortableTableView::LineHeight) / 2));
            painter->restore();
            return;
        }
        opt.features &= ~QStyleOptionViewItem::WrapText;
        opt.textElideMode = m_view->columnElides(index.column()) ? Qt::ElideRight : Qt::ElideNone;
        opt.state &= ~QStyle::State_HasFocus;
        QStyle* style = opt.widget ? opt.widget->style() : m_view->style();
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, opt.widget) + 1;
        const int inset = std::max(0, SortableTableView::CellPadding - margin);
        opt.rect.adjust(inset, 0, -inset, 0);
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        return {size.width() + 2 * SortableTableView::CellPadding, SortableTableView::RowHeight};
    }

private:
    SortableTableView* m_view;
};

} // namespace

SortableTableView::SortableTableView(QWidget* parent)
    : QTableView(parent), m_proxy(new StableSortProxy(this)), m_header(new SortHeader(this)) {
    setHorizontalHeader(m_header);
    setModel(m_proxy);
    setItemDelegate(new CellDelegate(this));

    m_header->setFixedHeight(RowHeight);
    m_header->setStretchLastSection(false);
    m_header->setMinimumSectionSize(24);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(RowHeight);

    setShowGrid(false);
    setWordWrap(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(RowHeight / 2);
    setFrameShape(QFrame::NoFrame);
    // The body shows no focus mark, so it is no Tab stop; a click still takes the focus, so
    // that a box being typed in commits.
    setFocusPolicy(Qt::ClickFocus);
    viewport()->setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    connect(m_header, &SortHeader::sortChanged, this,
            [this](int section, Qt::SortOrder order) { m_proxy->sort(section, order); });
    connect(m_proxy, &QAbstractItemModel::modelReset, this, [this] {
        applyColumns();
        rowsChanged();
    });
    connect(m_proxy, &QAbstractItemModel::columnsInserted, this, &SortableTableView::applyColumns);
    connect(m_proxy, &QAbstractItemModel::columnsRemoved, this, &SortableTableView::applyColumns);
    for (auto rows : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_proxy, rows, this, [this] {
            fitColumns();
            rowsChanged();
        });
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this, &SortableTableView::fitRows);
    connect(m_header, &QHeaderView::sectionResized, this, [this](int section) {
        if (section == wrapColumn())
            fitRows();
    });
    connect(m_proxy, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                if (roles.isEmpty() || roles.contains(Qt::DisplayRole))
                    fitColumns();
            });
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        const int row = sourceRow(index);
        if (row >= 0)
            Q_EMIT rowClicked(row);
    });
}

void SortableTableView::setSourceModel(QAbstractItemModel* model) {
    for (const QMetaObject::Connection& c : std::as_const(m_sourceConnections))
        disconnect(c);
    m_sourceConnections.clear();
    m_measured.clear();
    // Before the proxy's own, so that the columns are fitted to what the rows hold now.
    if (model)
        m_sourceConnections = StableSortProxy::connectRowChanges(model, this, [this] { m_measured.clear(); });
    m_proxy->setSourceModel(model);
    applyColumns();
    rowsChanged();
}

QAbstractItemModel* SortableTableView::sourceModel() const {
    return m_proxy->sourceModel();
}

void SortableTableView::setColumns(const QList<TableColumn>& columns) {
    m_columns = columns;
    applyColumns();
}

bool SortableTableView::columnElides(int column) const {
    return column < 0 || column >= m_columns.size() || m_columns[column].elide;
}

void SortableTableView::applyColumns() {
    const int count = m_proxy->columnCount();
    QSet<int> sortable;
    for (int c = 0; c < count; ++c) {
        const TableColumn column = c < m_columns.size() ? m_columns[c] : TableColumn{};
        if (column.width == TableColumn::Stretch) {
            m_header->setSectionResizeMode(c, QHeaderView::Stretch);
        } else {
            m_header->setSectionResizeMode(c, QHeaderView::Fixed);
        }
        if (column.sortable)
            sortable.insert(c);
    }
    m_header->setSortableSections(sortable);
    if (m_header->sortSection() >= count)
        m_header->setSort(-1);
    // Wrapped rows make the height follow the width: the layouts ask heightForWidth, and the
    // least height (every row on one line) never overstates it.
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(wrapColumn() >= 0);
    policy.setVerticalPolicy(wrapColumn() >= 0 ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    setSizePolicy(policy);
    fitColumns();
}

bool SortableTableView::columnWraps(int column) const {
    return column >= 0 && column < m_columns.size() && m_columns[column].wrap &&
           m_columns[column].width == TableColumn::Stretch;
}

int SortableTableView::wrapColumn() const {
    for (int c = 0; c < std::min(int(m_columns.size()), m_proxy->columnCount()); ++c)
        if (columnWraps(c))
            return c;
    return -1;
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

void SortableTableView::fitColumns() {
    const int count = m_proxy->columnCount();
    for (int c = 0; c < std::min(count, int(m_columns.size())); ++c) {
        const TableColumn& column = m_columns[c];
        if (column.width == TableColumn::Stretch)
            continue;
        // As wide as the title; a column that must not cut its text grows to its widest text.
        int width = titleWidth(c);
        if (column.width == TableColumn::Auto)
            width = std::max(width, widestCell(c));
        else
            width = std::max({width, column.width, column.elide ? 0 : widestText(c)});
        if (m_header->sectionSize(c) != width)
            m_header->resizeSection(c, width);
    }
    // A wrapping column keeps room for its title and for its longest word, up to a bound, so
    // that words break only when one alone is longer than that.
    if (const int column = wrapColumn(); column >= 0) {
        const QFontMetricsF metrics(font());
        qreal longest = 0;
        for (int r = 0; r < m_proxy->rowCount(); ++r) {
            const QString text = m_proxy->index(r, column).data().toString();
            for (const QStringView word : QStringView(text).split(u' ', Qt::SkipEmptyParts))
                longest = std::max(longest, metrics.horizontalAdvance(word.toString()));
        }
        m_wrapLeast =
            std::max(titleWidth(column), std::min(int(std::ceil(longest)) + 2 * CellPadding, MaxWordWidth));
    }
    updateGeometry();
    fitRows();
}

int SortableTableView::widestCell(int column) const {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    int widest = 0;
    for (int r = 0; r < m_proxy->rowCount(); ++r) {
        const QModelIndex index = m_proxy->index(r, column);
        int width = itemDelegateForIndex(index)->sizeHint(option, index).width();
        if (QWidget* widget = indexWidget(index))
            width = std::max(width, widget->sizeHint().width());
        widest = std::max(widest, width);
    }
    return widest;
}

int SortableTableView::widestText(int column) const {
    const QAbstractItemModel* model = m_proxy->sourceModel();
    if (!model)
        return 0;
    // Highlighted rows are semibold, so every text is measured so.
    QFont semibold = font();
    semibold.setWeight(QFont::DemiBold);
    const QFontMetricsF metrics(semibold);
    const qreal widestChar = metrics.maxWidth();
    if (m_measureFont != semibold) {
        m_measured.clear();
        m_measureFont = semibold;
    }
    const int rows = model->rowCount();
    std::vector<MeasuredRow>& measures = m_measured[column];
    if (measures.size() != size_t(rows))
        measures.assign(size_t(rows), {});
    const auto advance = [&](int r) {
        MeasuredRow& row = measures[size_t(r)];
        if (row.advance < 0)
            row.advance = metrics.horizontalAdvance(model->index(r, column).data().toString());
        return row.advance;
    };
    // Numbers: only the texts of the greatest and the least value (and any not finite) can be
    // the widest. Texts: every one that could be wider than the widest found so far. Only the
    // rows shown count.
    QList<int> measured;
    int greatest = -1, least = -1;
    double high = 0, low = 0;
    qreal widest = 0;
    for (int r = 0; r < rows; ++r) {
        if (!m_proxy->isSourceRowShown(r))
            continue;
        MeasuredRow& row = measures[size_t(r)];
        if (row.kind == MeasuredRow::Unread) {
            const QModelIndex index = model->index(r, column);
            const QVariant value = index.data(SortRole);
            if (StableSortProxy::isNumber(value)) {
                row.number = value.toDouble();
                row.kind = std::isfinite(row.number) ? MeasuredRow::Number : MeasuredRow::NotFinite;
            } else {
                row.length = int(index.data().toString().size());
                row.kind = MeasuredRow::Text;
            }
        }
        switch (row.kind) {
        case MeasuredRow::NotFinite:
            if (measured.size() < 3)
                measured.append(r);
            break;
        case MeasuredRow::Number:
            if (greatest < 0) {
                greatest = least = r;
                high = low = row.number;
            } else if (row.number > high) {
                greatest = r;
                high = row.number;
            } else if (row.number < low) {
                least = r;
                low = row.number;
            }
            break;
        case MeasuredRow::Text:
        case MeasuredRow::Unread:
            if (row.length * widestChar > widest)
                widest = std::max(widest, advance(r));
            break;
        }
    }
    for (int r : {greatest, least})
        if (r >= 0)
            measured.append(r);
    for (int r : std::as_const(measured))
        widest = std::max(widest, advance(r));
    return widest == 0 ? 0 : int(std::ceil(widest)) + 2 * CellPadding;
}

QList<int> SortableTableView::wrappedRowHeights(int columnWidth) const {
    const int column = wrapColumn();
    const int single = verticalHeader()->defaultSectionSize();
    QList<int> heights;
    heights.reserve(m_proxy->rowCount());
    for (int r = 0; r < m_proxy->rowCount(); ++r) {
        const QModelIndex index = m_proxy->index(r, column);
        QTextLayout layout(index.data().toString(), cellFont(index, font()));
        const int lines = layoutLines(layout, columnWidth - 2 * CellPadding);
        heights.append(lines <= 1 ? single : lines * LineHeight + single - LineHeight);
    }
    return heights;
}

void SortableTableView::fitRows() {
    const int column = wrapColumn();
    if (column < 0 || m_fittingRows)
        return;
    m_fittingRows = true;
    const QList<int> heights = wrappedRowHeights(m_header->sectionSize(column));
    bool changed = false;
    for (int r = 0; r < heights.size(); ++r) {
        if (verticalHeader()->sectionSize(r) != heights[r]) {
            verticalHeader()->resizeSection(r, heights[r]);
            changed = true;
        }
    }
    m_fittingRows = false;
    if (changed) {
        updateGeometry();
        viewport()->update();
    }
}

int SortableTableView::rowsHeight() const {
    if (wrapColumn() >= 0)
        return verticalHeader()->length();
    const qint64 all = qint64(m_proxy->rowCount()) * verticalHeader()->defaultSectionSize();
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
    const int all = rowsHeight();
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

QSize SortableTableView::sizeHint() const {
    const int header = m_header->isHidden() ? 0 : m_header->height();
    return {std::max(QTableView::sizeHint().width(), leastWidth()), 2 * frameWidth() + header + bodyHeight()};
}

QSize SortableTableView::minimumSizeHint() const {
    int height = sizeHint().height();
    if (wrapColumn() >= 0 && m_proxy->rowCount() > 0) {
        const qint64 rows = qint64(m_proxy->rowCount()) * verticalHeader()->defaultSectionSize();
        const int body = int(m_maxBodyHeight > 0 ? std::min<qint64>(rows, m_maxBodyHeight)
                                                 : std::min<qint64>(rows, QWIDGETSIZE_MAX / 2));
        height = 2 * frameWidth() + (m_header->isHidden() ? 0 : m_header->height()) + body;
    }
    return {std::max(QTableView::minimumSizeHint().width(), leastWidth()), height};
}

int SortableTableView::leastWidth() const {
    // Every column whole: the others at their widths, a stretching one at its title's.
    int width = 2 * frameWidth();
    for (int c = 0; c < m_proxy->columnCount(); ++c) {
        if (m_header->isSectionHidden(c))
            continue;
        const bool stretch = c >= m_columns.size() || m_columns[c].width == TableColumn::Stretch;
        width += !stretch ? m_header->sectionSize(c) : c == wrapColumn() ? m_wrapLeast : titleWidth(c);
    }
    return width;
}

bool SortableTableView::hasHeightForWidth() const {
    return wrapColumn() >= 0;
}

int SortableTableView::heightForWidth(int width) const {
    const int column = wrapColumn();
    if (column < 0)
        return -1;
    int rest = width - 2 * frameWidth();
    for (int c = 0; c < m_proxy->columnCount(); ++c)
        if (c != column && !m_header->isSectionHidden(c))
            rest -= m_header->sectionSize(c);
    int body = EmptyBodyHeight;
    if (m_proxy->rowCount() > 0) {
        const QList<int> heights = wrappedRowHeights(std::max(rest, m_header->minimumSectionSize()));
        body = std::accumulate(heights.begin(), heights.end(), 0);
        if (m_maxBodyHeight > 0)
            body = std::min(body, m_maxBodyHeight);
    }
    const int header = m_header->isHidden() ? 0 : m_header->height();
    return 2 * frameWidth() + header + body;
}

void SortableTableView::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    // The style sheet sets the font when it polishes the view, after the first rows came.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitColumns();
}

void SortableTableView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    fitRows();
}

void SortableTableView::rowsChanged() {
    if (m_hoverRow >= m_proxy->rowCount())
        m_hoverRow = -1;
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

bool SortableTableView::viewportEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseMove:
        setHoverRow(rowAt(int(static_cast<QMouseEvent*>(event)->position().y())));
        break;
    case QEvent::Leave:
        setHoverRow(-1);
        break;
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
