/*
 * Keeps its own one-column sort in place of Qt's sort indicator: m_sortable holds the titles that
 * can sort, m_section and m_order hold the current sort, and m_focus is a keyboard mark on one
 * title. Clicks, the second press of a double click and Enter all go through cycleSort, which
 * calls setSort; setSort emits sortChanged only when the state changes. paintSection draws the
 * styled section, narrows its label to leave room for two carets, then paints the carets and a
 * focus ring. The focus policy follows whether any title is sortable, and Tab moves the mark
 * across the visible sortable titles before it leaves the header.
 */
#include "ui/gui/SortHeader.h"

#include "ui/gui/Theme.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

using namespace Qt::StringLiterals;

namespace {
// The sort carets sit at the title's right edge; a title that does not fit beside them may
// use the left inner space too (narrow amount columns).
constexpr int caretWidth = 7;
constexpr int caretRightPad = 4;
constexpr int caretGap = 3;
constexpr int tightLeftPad = 2;
} // namespace

SortHeader::SortHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    // Without clickable sections the header emits no sectionClicked or sectionPressed.
    setSectionsClickable(true);
    setHighlightSections(false);
    // The style's own arrow stays off; paintSection draws carets instead.
    setSortIndicatorShown(false);
    setFocusPolicy(Qt::NoFocus); // until a title is sortable
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(this, &QHeaderView::sectionClicked, this, [this](int section) {
        if (isSectionSortable(section))
            cycleSort(section);
    });
    // The second press of a quick pair comes as a double click, and its release is no click:
    // a click all the same.
    connect(this, &QHeaderView::sectionDoubleClicked, this, [this](int section) {
        if (isSectionSortable(section)) {
            setFocusedSection(section);
            cycleSort(section);
        }
    });
    // The mark goes to the title pressed, so that Enter acts on the title just clicked.
    connect(this, &QHeaderView::sectionPressed, this, [this](int section) {
        if (isSectionSortable(section))
            setFocusedSection(section);
    });
}

void SortHeader::setSectionSortable(int logicalIndex, bool sortable) {
    // A call that changes nothing returns at once, with no repaint and no sort reset.
    if (sortable == m_sortable.contains(logicalIndex))
        return;
    if (sortable) {
        m_sortable.insert(logicalIndex);
        // The first sortable title makes the header a Tab stop.
        setFocusPolicy(Qt::TabFocus);
    } else {
        m_sortable.remove(logicalIndex);
        // Un-sorting the sorted column emits sortChanged(-1, AscendingOrder).
        if (m_section == logicalIndex)
            setSort(-1);
        if (m_focus == logicalIndex)
            m_focus = -1;
        // Without a sortable title there is nothing to focus: no Tab stop without a mark.
        if (m_sortable.isEmpty())
            setFocusPolicy(Qt::NoFocus);
    }
    viewport()->update();
}

void SortHeader::setSortableSections(const QSet<int>& logicalIndexes) {
    // A copy, because setSectionSortable changes m_sortable while it is walked.
    const QSet<int> old = m_sortable;
    for (int section : old)
        if (!logicalIndexes.contains(section))
            setSectionSortable(section, false);
    for (int section : logicalIndexes)
        setSectionSortable(section, true);
}

bool SortHeader::isSectionSortable(int logicalIndex) const {
    return m_sortable.contains(logicalIndex);
}

void SortHeader::setSort(int logicalIndex, Qt::SortOrder order) {
    // With no sort the order is set to ascending, so (-1, Descending) and (-1, Ascending) are one
    // state and no change is emitted twice.
    if (logicalIndex < 0)
        order = Qt::AscendingOrder;
    if (logicalIndex == m_section && order == m_order)
        return;
    m_section = logicalIndex;
    m_order = order;
    viewport()->update();
    Q_EMIT sortChanged(m_section, m_order);
}

void SortHeader::cycleSort(int logicalIndex) {
    if (!isSectionSortable(logicalIndex))
        return;
    // Example: column 2 unsorted, click gives (2, Asc), the next click (2, Desc), the next (-1,
    // Asc); a click on column 3 while 2 is sorted starts 3 ascending.
    if (m_section != logicalIndex)
        setSort(logicalIndex, Qt::AscendingOrder);
    else if (m_order == Qt::AscendingOrder)
        setSort(logicalIndex, Qt::DescendingOrder);
    else
        setSort(-1);
    // A tooltip left open over the title would name the click just made.
    if (QToolTip::isVisible() && underMouse())
        QToolTip::showText(QCursor::pos(), sortToolTip(logicalIndex), this);
}

// Matches cycleSort: the text names what the next click on this title does.
QString SortHeader::sortToolTip(int logicalIndex) const {
    if (logicalIndex == m_section)
        return m_order == Qt::AscendingOrder ? u"Trier par ordre décroissant"_s : u"Annuler le tri"_s;
    return u"Trier par ordre croissant"_s;
}

void SortHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (!rect.isValid())
        return;
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    initStyleOptionForIndex(&opt, logicalIndex);
    opt.rect = rect;
    // The style would otherwise draw its own sort arrow.
    opt.sortIndicator = QStyleOptionHeader::None;
    const bool sortable = isSectionSortable(logicalIndex);

    painter->save();
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
    QStyleOptionHeader label = opt;
    label.rect = style()->subElementRect(QStyle::SE_HeaderLabel, &opt, this);
    // For a section from x 0 to 99, caretLeft is 100 - 4 - 7 = 89.
    const int caretLeft = rect.right() + 1 - caretRightPad - caretWidth;
    if (sortable) {
        // The label then ends 3 px before the carets, at x 85.
        label.rect.setRight(caretLeft - caretGap - 1);
        QFont titleFont = font();
        titleFont.setWeight(QFont::DemiBold);
        const int needed = QFontMetrics(titleFont).horizontalAdvance(label.text);
        // The title is measured in demi-bold; when it does not fit, the label grows leftward up to
        // 2 px from the edge. Example: label 8..85 (78 px) and needed 90 gives left max(2, 86 -
        // 90) = 2.
        if (label.rect.width() < needed)
            label.rect.setLeft(std::max(rect.left() + tightLeftPad, label.rect.right() + 1 - needed));
    }
    style()->drawControl(QStyle::CE_HeaderLabel, &label, painter, this);
    painter->restore();

    if (sortable) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        const qreal x = caretLeft;
        // The extra half pixel centres the carets on a pixel row.
        const qreal cy = rect.center().y() + 0.5;
        // Only the caret of the current order on the sorted title takes the primary colour; the
        // others stay faint.
        const bool up = m_section == logicalIndex && m_order == Qt::AscendingOrder;
        const bool down = m_section == logicalIndex && m_order == Qt::DescendingOrder;
        const QColor idle(0, 0, 0, 74);
        QPainterPath upCaret;
        // The up caret's base is 1.5 px above the centre and its tip 6 px above; the down caret
        // mirrors it, leaving a 3 px gap.
        upCaret.moveTo(x, cy - 1.5);
        upCaret.lineTo(x + caretWidth, cy - 1.5);
        upCaret.lineTo(x + caretWidth / 2.0, cy - 6);
        upCaret.closeSubpath();
        painter->fillPath(upCaret, up ? theme::primary : idle);
        QPainterPath downCaret;
        downCaret.moveTo(x, cy + 1.5);
        downCaret.lineTo(x + caretWidth, cy + 1.5);
        downCaret.lineTo(x + caretWidth / 2.0, cy + 6);
        downCaret.closeSubpath();
        painter->fillPath(downCaret, down ? theme::primary : idle);
        // The ring shows only while the header has the focus and the mark is on this title.
        if (hasFocus() && m_focus == logicalIndex) {
            painter->setPen(QPen(theme::primary, 2));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(QRectF(rect).adjusted(2, 2, -2, -2), 4, 4);
        }
        painter->restore();
    }
}

bool SortHeader::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // Outside any section this is -1, which is never sortable, so the base class handles the
        // event.
        const int section = logicalIndexAt(help->pos());
        if (isSectionSortable(section)) {
            QToolTip::showText(help->globalPos(), sortToolTip(section), this);
            return true;
        }
    }
    return QHeaderView::viewportEvent(event);
}

int SortHeader::nextSortable(int from, int step) const {
    // Walks the titles in visual order from the visual position `from` (exclusive).
    for (int v = from + step; v >= 0 && v < count(); v += step) {
        const int logical = logicalIndex(v);
        if (isSectionSortable(logical) && !isSectionHidden(logical))
            return logical;
    }
    return -1;
}

void SortHeader::setFocusedSection(int logicalIndex) {
    m_focus = logicalIndex;
    viewport()->update();
}

void SortHeader::focusInEvent(QFocusEvent* event) {
    // A missing or stale mark goes to the first sortable title, or to the last on Shift+Tab; a
    // valid mark is kept.
    if (m_focus < 0 || !isSectionSortable(m_focus))
        m_focus = event->reason() == Qt::BacktabFocusReason ? nextSortable(count(), -1) : nextSortable(-1, 1);
    QHeaderView::focusInEvent(event);
    // Repaints so that the ring appears.
    viewport()->update();
}

void SortHeader::focusOutEvent(QFocusEvent* event) {
    QHeaderView::focusOutEvent(event);
    viewport()->update();
}

bool SortHeader::focusNextPrevChild(bool next) {
    // At either end no target is found: the mark is cleared, so the next focus-in picks the first
    // or last title by its reason, and Qt moves the focus on.
    if (hasFocus() && m_focus >= 0) {
        const int target = nextSortable(visualIndex(m_focus), next ? 1 : -1);
        if (target >= 0) {
            setFocusedSection(target);
            return true;
        }
    }
    m_focus = -1;
    return QHeaderView::focusNextPrevChild(next);
}

void SortHeader::keyPressEvent(QKeyEvent* event) {
    // Enter acts only while a title carries the mark.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_focus >= 0) {
        cycleSort(m_focus);
        event->accept();
        return;
    }
    // The titles take no other key: the item view's own handling would search for a cell and
    // select it through the selection model that the header shares with its table.
    QWidget::keyPressEvent(event);
}
