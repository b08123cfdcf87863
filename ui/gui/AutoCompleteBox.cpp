/*
 * Adds a drop-down of model rows, in a PopupCard, to a line edit. m_wanted records that the user
 * asked for the list, by typing, Up/Down or a left click. updatePopup() shows the card only while
 * that holds, the box has focus, is visible and the model has rows. While shown, the card is
 * reparented to the overlay host and placed by place(). The box then filters all application
 * events and its ancestors' events, so the card closes on outside presses or hidden ancestors and
 * moves with its ancestors. The active row is the list's current index. Enter, or a press in a
 * row's padding, chooses a row; a press inside the padded content emits contentClicked instead.
 */
#include "ui/gui/AutoCompleteBox.h"

#include "ui/gui/Overlay.h"
#include "ui/gui/PopupCard.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The card's geometry reaches `shadow` beyond its visible box, so placements subtract it.
constexpr int shadow = PopupCard::Shadow;

// True for the ancestor itself or any descendant of it; a null ancestor gives false.
bool isInside(const QWidget* widget, const QWidget* ancestor) {
    return ancestor && (widget == ancestor || ancestor->isAncestorOf(widget));
}

} // namespace

// The box itself is the ancestors' filter, so their Move, Resize and Hide events arrive in
// eventFilter.
AutoCompleteBox::AutoCompleteBox(QWidget* parent) : QLineEdit(parent), m_ancestors(this) {
    m_frame = new PopupCard(this);
    m_frame->setObjectName(u"autoCompletePopup"_s);
    m_frame->hide();
    auto* layout = new QVBoxLayout(m_frame);
    layout->setContentsMargins(shadow + PopupPadding, shadow + PopupPadding, shadow + PopupPadding,
                               shadow + PopupPadding);
    m_list = new QListView(m_frame);
    layout->addWidget(m_list);
    m_list->setFrameShape(QFrame::NoFrame);
    // No part of the list takes focus, so a click on it leaves focus in the line edit. Otherwise
    // focusOutEvent would close the card.
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->viewport()->setFocusPolicy(Qt::NoFocus);
    m_list->verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
    m_list->setUniformItemSizes(true);
    m_list->setLayoutMode(QListView::SinglePass);
    // With no selection, the current index alone marks the active row.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->verticalScrollBar()->setSingleStep(m_rowHeight);
    m_list->setMouseTracking(true);
    m_list->viewport()->setMouseTracking(true);
    m_viewport = m_list->viewport();
    // Presses on the viewport are handled in eventFilter, which consumes them.
    m_viewport->installEventFilter(this);
    m_list->setAutoFillBackground(false);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setStyleSheet(u"QListView { background: transparent; border: none; }"_s);

    // textEdited comes only from user edits, not from setText, so choose() setting the text does
    // not reopen the list.
    connect(this, &QLineEdit::textEdited, this, [this] {
        m_wanted = true;
        updatePopup();
    });
}

// Once updatePopup has moved the card to the overlay host, the card is no longer this box's child
// and would outlive it, so it is deleted here.
AutoCompleteBox::~AutoCompleteBox() {
    m_ancestors.stop();
    if (m_appFilter)
        qApp->removeEventFilter(this);
    if (m_frame && m_frame->parentWidget() != this)
        delete m_frame;
}

void AutoCompleteBox::setModel(QAbstractItemModel* model) {
    // Drops every connection from the old model to this box.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (m_list)
        m_list->setModel(model);
    if (model) {
        connect(model, &QAbstractItemModel::modelReset, this, [this] {
            // New rows: the list starts again from its top, with no active row.
            if (m_list)
                m_list->scrollToTop();
            updatePopup();
        });
        connect(model, &QAbstractItemModel::layoutChanged, this, &AutoCompleteBox::updatePopup);
        connect(model, &QAbstractItemModel::rowsInserted, this, &AutoCompleteBox::updatePopup);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &AutoCompleteBox::updatePopup);
    }
    updatePopup();
}

QAbstractItemModel* AutoCompleteBox::model() const {
    return m_model;
}

void AutoCompleteBox::setItemDelegate(QAbstractItemDelegate* delegate) {
    if (m_list)
        m_list->setItemDelegate(delegate);
}

void AutoCompleteBox::setRowHeight(int px) {
    // The floor of 1 keeps the row-height divisions in place() and keyPressEvent from dividing by
    // zero.
    m_rowHeight = std::max(1, px);
    if (m_list)
        m_list->verticalScrollBar()->setSingleStep(m_rowHeight);
    updatePopup();
}

void AutoCompleteBox::setPopupWidth(int px) {
    m_popupWidth = px;
    updatePopup();
}

void AutoCompleteBox::setMaxPopupHeight(int px) {
    m_maxPopupHeight = px;
    updatePopup();
}

QWidget* AutoCompleteBox::popup() const {
    return m_frame;
}

bool AutoCompleteBox::isPopupVisible() const {
    return m_frame && m_frame->isVisible();
}

int AutoCompleteBox::activeRow() const {
    if (!m_list)
        return -1;
    const QModelIndex current = m_list->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void AutoCompleteBox::showPopup() {
    m_wanted = true;
    updatePopup();
}

void AutoCompleteBox::hidePopup() {
    m_wanted = false;
    updatePopup();
}

void AutoCompleteBox::updatePopup() {
    if (!m_frame || !m_list)
        return;
    const int rows = m_model ? m_model->rowCount() : 0;
    // For example, with no model, or with a model that has 0 rows, the card is hidden even if the
    // user asked for it.
    const bool show = m_wanted && hasFocus() && rows > 0 && isVisible();
    if (!show) {
        if (m_frame->isVisible())
            m_frame->hide();
        m_ancestors.stop();
        if (m_appFilter) {
            qApp->removeEventFilter(this);
            m_appFilter = false;
        }
        return;
    }
    // Inside the interface root, under its overlay layers (dialogs, notifications).
    QWidget* top = Overlay::hostOf(this);
    // Reparenting hides the card, and the explicit hide makes the next step treat it as newly
    // shown.
    if (m_frame->parentWidget() != top && top != this) {
        m_frame->setParent(top);
        m_frame->hide();
    }
    place();
    // The active row and the scroll position are reset only when the card first appears, so row
    // changes while it is open keep the user's place.
    if (!m_frame->isVisible()) {
        m_frame->show();
        m_list->setCurrentIndex({});
        m_list->scrollToTop();
    }
    m_frame->raise();
    // Restarted on each update because the box may have moved to other parents.
    m_ancestors.start(this);
    if (!m_appFilter) {
        qApp->installEventFilter(this);
        m_appFilter = true;
    }
}

void AutoCompleteBox::place() {
    QWidget* top = m_frame->parentWidget();
    if (!top)
        return;
    const int rows = m_model ? m_model->rowCount() : 0;
    const qint64 all = qint64(rows) * m_rowHeight;
    const int wanted = int(std::min<qint64>(all, m_maxPopupHeight));
    const int edge = shadow + PopupPadding;
    // The list shows whole inside the window, so that its scroll handle stands for the rows in
    // view: below the box, or above it where the room below is short and there is more above;
    // shortened to the room there is (whole rows), the rest reached by scrolling.
    const QPoint boxTop = mapTo(top, QPoint(0, 0));
    const int below = top->height() - (boxTop.y() + height() + PopupGap) - 2 * PopupPadding;
    const int above = boxTop.y() - PopupGap - 2 * PopupPadding;
    const bool up = below < wanted && above > below;
    const int room = std::max(up ? above : below, m_rowHeight);
    // Example: with 30-px rows, a wanted 200 and room 130, the list takes 130 / 30 × 30 = 120 px,
    // four whole rows.
    const int listHeight = wanted <= room ? wanted : std::max(m_rowHeight, room / m_rowHeight * m_rowHeight);
    QPoint at(boxTop.x() - shadow, up ? boxTop.y() - PopupGap - listHeight - 2 * edge + shadow
                                      : boxTop.y() + height() + PopupGap - shadow);
    const int width = m_popupWidth + 2 * shadow;
    // Keeps the card inside the right edge, but never further left than -shadow, where its visible
    // box starts at the host's left edge.
    if (at.x() + width > top->width())
        at.setX(std::max(-shadow, top->width() - width));
    m_frame->setGeometry(at.x(), at.y(), width, listHeight + 2 * edge);
}

void AutoCompleteBox::choose(const QModelIndex& index) {
    if (!index.isValid())
        return;
    // setText and hidePopup can lead to model changes, so the persistent index lets chosen be
    // emitted only if the row still exists.
    const QPersistentModelIndex keep(index);
    setText(index.data(m_valueRole).toString());
    hidePopup();
    if (keep.isValid())
        Q_EMIT chosen(keep);
}

void AutoCompleteBox::moveActive(int step) {
    const int rows = m_model ? m_model->rowCount() : 0;
    if (rows == 0 || !m_list)
        return;
    const int current = activeRow();
    // Examples with 10 rows. With no active row: step 1 gives 0, step -1 gives 9, page 6 gives 5
    // and -6 gives 4. With an active row: ±1 wraps (9 + 1 gives 0), while larger steps clamp (8 +
    // 6 gives 9).
    int next;
    if (current < 0)
        next = step > 0 ? std::min(step, rows) - 1 : std::max(0, rows + step);
    else if (std::abs(step) == 1)
        next = (current + step + rows) % rows;
    else
        next = std::clamp(current + step, 0, rows - 1);
    const QModelIndex index = m_model->index(next, 0);
    m_list->setCurrentIndex(index);
    m_list->scrollTo(index);
}

void AutoCompleteBox::keyPressEvent(QKeyEvent* event) {
    const bool open = isPopupVisible();
    // A page is the number of rows in the maximum height, at least 1.
    const int page = std::max(1, m_maxPopupHeight / m_rowHeight);
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up:
        // While the card is closed, Up and Down open it instead of moving; both are accepted, so
        // QLineEdit never sees them.
        if (open)
            moveActive(event->key() == Qt::Key_Down ? 1 : -1);
        else
            showPopup();
        event->accept();
        return;
    case Qt::Key_PageDown:
    case Qt::Key_PageUp:
        if (open) {
            moveActive(event->key() == Qt::Key_PageDown ? page : -page);
            event->accept();
            return;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Without an active row, Enter goes on to QLineEdit.
        if (open && activeRow() >= 0) {
            choose(m_model->index(activeRow(), 0));
            event->accept();
            return;
        }
        break;
    case Qt::Key_Escape:
        if (open) {
            hidePopup();
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QLineEdit::keyPressEvent(event);
}

void AutoCompleteBox::mousePressEvent(QMouseEvent* event) {
    QLineEdit::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        showPopup();
}

void AutoCompleteBox::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // A popup taking focus, such as a context menu, leaves the list open.
    if (event->reason() != Qt::PopupFocusReason)
        hidePopup();
}

bool AutoCompleteBox::eventFilter(QObject* watched, QEvent* event) {
    if (m_viewport && watched == m_viewport) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            // The second press of a quick pair comes as a double click: a click all the same.
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Other buttons, presses between rows and every release are consumed, so the list
            // never changes its current index by itself.
            if (mouse->button() != Qt::LeftButton)
                return true;
            const QPoint pos = mouse->position().toPoint();
            const QModelIndex index = m_list->indexAt(pos);
            if (!index.isValid())
                return true;
            if (m_list->visualRect(index).marginsRemoved(m_rowPadding).contains(pos))
                Q_EMIT contentClicked(index);
            else
                choose(index);
            return true;
        }
        case QEvent::MouseButtonRelease:
            return true;
        default:
            return false;
        }
    }
    // Seen for every object in the application, so a press on any widget outside the box and the
    // card closes the list.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (auto* widget = qobject_cast<QWidget*>(watched)) {
            if (!isInside(widget, this) && !isInside(widget, m_frame))
                hidePopup();
        }
        break;
    case QEvent::Move:
    case QEvent::Resize:
        if (m_ancestors.watches(watched) && isPopupVisible())
            place();
        break;
    case QEvent::Hide:
        if (m_ancestors.watches(watched))
            hidePopup();
        break;
    default:
        break;
    }
    // Application events are never consumed here.
    return false;
}
