/*
 * A button that opens a popup card of checkable family entries after the pointer rests on it, or
 * from the keyboard with Space, Enter or Down. Two single-shot timers delay opening after Enter
 * and closing after the pointer leaves both the button and the card, which share them through
 * event and eventFilter. On opening, the card is reparented to the overlay host and placed under
 * the button's right edge. Entries do not keep their own check: a click emits toggleRequested, and
 * the check follows only what setTicked gives back.
 */
#include "browser/gui/FamilyMenu.h"
#include "base/ShownText.h"

#include "ui/gui/CheckMark.h"
#include "ui/gui/Overlay.h"
#include "ui/gui/PopupCard.h"
#include "ui/gui/Theme.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
constexpr int cardPadding = 4;
constexpr int shadow = PopupCard::Shadow;
} // namespace

FamilyEntry::FamilyEntry(const QString& name, QWidget* parent) : QAbstractButton(parent), m_name(name) {
    setCheckable(true);
    setText(shownText(name));
    setAccessibleName(name);
    setCursor(Qt::PointingHandCursor);
    // No Tab stop and no focus on a click: the menu hands the focus to its entries.
    setFocusPolicy(Qt::NoFocus);
    setProperty("ownFocusMark", true);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize FamilyEntry::sizeHint() const {
    return {2 * PaddingH + checkBoxSize + CheckGap + fontMetrics().horizontalAdvance(m_name), RowHeight};
}

void FamilyEntry::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || hasFocus()) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 10)); // rgba(0, 0, 0, 0.04)
        p.drawRoundedRect(QRectF(rect()), 4, 4);
    }
    if (hasFocus()) {
        p.setPen(QPen(theme::focusRing, 2));
        p.setBrush(Qt::NoBrush);
        // Inset by 1 px so the 2-px ring falls inside the rect instead of being clipped.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
    }
    const QRectF box(PaddingH + 0.5, height() / 2.0 - checkBoxSize / 2.0 + 0.5, checkBoxSize - 1,
                     checkBoxSize - 1);
    paintCheckBox(p, box, isChecked());
    p.setPen(theme::text);
    const int textLeft = PaddingH + checkBoxSize + CheckGap;
    p.drawText(QRect(textLeft, 0, width() - textLeft - PaddingH, height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_name);
}

FamilyMenu::FamilyMenu(QWidget* parent)
    : QPushButton(u"Rechercher dans familles"_s, parent), m_ancestors(this) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    m_openTimer.setSingleShot(true);
    m_openTimer.setInterval(OpenDelay);
    m_closeTimer.setSingleShot(true);
    m_closeTimer.setInterval(CloseDelay);
    connect(&m_openTimer, &QTimer::timeout, this, &FamilyMenu::openMenu);
    connect(&m_closeTimer, &QTimer::timeout, this, &FamilyMenu::closeMenu);
    // Space and Enter press the button; the pointer's click opens nothing (hover does).
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!m_mouseRelease)
            openFromKeyboard();
    });

    m_menu = new PopupCard(this);
    m_menu->setObjectName(u"familyMenu"_s);
    m_menu->hide();
    m_menu->installEventFilter(this);
    m_menu->setAttribute(Qt::WA_Hover);
    auto* layout = new QVBoxLayout(m_menu);
    const int edge = shadow + cardPadding;
    layout->setContentsMargins(edge, edge, edge, edge);
    m_scroll = new QScrollArea(m_menu);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    m_list = new QWidget(m_scroll);
    m_column = new QVBoxLayout(m_list);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // A trailing stretch keeps the entries at the top; setNames inserts before it at count() - 1.
    m_column->addStretch();
    m_scroll->setWidget(m_list);
    layout->addWidget(m_scroll);
}

FamilyMenu::~FamilyMenu() {
    m_ancestors.stop();
    // Once openMenu has reparented the card to the host it is no longer this button's child, so Qt
    // would not delete it with the button.
    if (m_menu && m_menu->parentWidget() != this)
        delete m_menu;
}

void FamilyMenu::setNames(const QStringList& names) {
    if (names == this->names())
        return;
    const bool focusInside = m_menu && m_menu->isAncestorOf(QApplication::focusWidget());
    // The focused entry is about to be deleted; moving the focus to the button first keeps it from
    // jumping elsewhere in the window.
    if (focusInside)
        setFocus(Qt::OtherFocusReason);
    qDeleteAll(m_entries);
    m_entries.clear();
    for (const QString& name : names) {
        auto* entry = new FamilyEntry(name, m_list);
        entry->setChecked(m_ticked.contains(name));
        // The check follows the ticks given back, not the click itself.
        connect(entry, &QAbstractButton::clicked, this, [this, entry] {
            // The click has already toggled the check; it is set back to the current ticks, and
            // setTicked changes it if the receiver ticks the family.
            entry->setChecked(m_ticked.contains(entry->name()));
            Q_EMIT toggleRequested(entry->name());
        });
        entry->installEventFilter(this);
        m_column->insertWidget(m_column->count() - 1, entry);
        m_entries.append(entry);
    }
    if (isMenuOpen())
        place();
}

QStringList FamilyMenu::names() const {
    QStringList out;
    for (const FamilyEntry* entry : m_entries)
        out.append(entry->name());
    return out;
}

void FamilyMenu::setTicked(const QSet<QString>& ticked) {
    m_ticked = ticked;
    for (FamilyEntry* entry : std::as_const(m_entries))
        entry->setChecked(m_ticked.contains(entry->name()));
}

bool FamilyMenu::isMenuOpen() const {
    return m_menu && m_menu->isVisible();
}

QWidget* FamilyMenu::menu() const {
    return m_menu;
}

FamilyEntry* FamilyMenu::entry(const QString& name) const {
    for (FamilyEntry* entry : m_entries)
        if (entry->name() == name)
            return entry;
    return nullptr;
}

void FamilyMenu::openMenu() {
    m_openTimer.stop();
    m_closeTimer.stop();
    // Nothing opens with no card, while the button is hidden, or a second time.
    if (!m_menu || !isVisible() || isMenuOpen())
        return;
    QWidget* host = Overlay::hostOf(this);
    if (m_menu->parentWidget() != host && host != this) {
        m_menu->setParent(host);
        m_menu->hide();
    }
    m_ancestors.start(parentWidget());
    // Placed before showing so the card appears in place at once; raise puts it above the host's
    // other children.
    place();
    m_menu->show();
    m_menu->raise();
}

void FamilyMenu::closeMenu() {
    m_openTimer.stop();
    m_closeTimer.stop();
    m_ancestors.stop();
    if (!m_menu)
        return;
    // Set until return, so the FocusOut that hiding causes on an entry does not close the menu
    // again.
    const QScopedValueRollback closing(m_closing, true);
    // The focus goes back to the button before the menu hides, which would pass it on to
    // whatever comes next in the window.
    if (m_menu->isAncestorOf(QApplication::focusWidget()) && isVisible())
        setFocus(Qt::OtherFocusReason);
    m_menu->hide();
}

void FamilyMenu::openFromKeyboard() {
    if (!isMenuOpen())
        openMenu();
    // Checked again because openMenu may have refused; on an empty list focusEntry ignores index
    // 0.
    if (isMenuOpen())
        focusEntry(0);
}

void FamilyMenu::focusEntry(int index) {
    if (index < 0 || index >= m_entries.size())
        return;
    FamilyEntry* entry = m_entries[index];
    entry->setFocus(Qt::OtherFocusReason);
    m_scroll->ensureWidgetVisible(entry, 0, 0);
}

bool FamilyMenu::entryKey(FamilyEntry* entry, QKeyEvent* key) {
    // Only plain, Shift or keypad keys are handled; Ctrl+Down and the like go on to the entry.
    if ((key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) != Qt::NoModifier)
        return false;
    const int index = int(m_entries.indexOf(entry));
    switch (key->key()) {
    case Qt::Key_Down:
        // Clamped: Down on the last entry and Up on the first keep the focus where it is.
        focusEntry(std::min(index + 1, int(m_entries.size()) - 1));
        return true;
    case Qt::Key_Up:
        focusEntry(std::max(index - 1, 0));
        return true;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A held key toggles once; its repeats are still consumed.
        if (!key->isAutoRepeat())
            entry->click();
        return true;
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // The key is consumed, so the focus stays on the button that closeMenu gave it back to.
        closeMenu();
        return true;
    default:
        return false;
    }
}

void FamilyMenu::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Down && event->modifiers() == Qt::NoModifier) {
        openFromKeyboard();
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void FamilyMenu::mouseReleaseEvent(QMouseEvent* event) {
    const QScopedValueRollback release(m_mouseRelease, true);
    QPushButton::mouseReleaseEvent(event);
}

void FamilyMenu::place() {
    QWidget* host = m_menu ? m_menu->parentWidget() : nullptr;
    if (!host)
        return;
    const int edge = shadow + cardPadding;
    int listHeight = 0;
    int listWidth = 0;
    for (const FamilyEntry* entry : std::as_const(m_entries)) {
        listHeight += FamilyEntry::RowHeight;
        listWidth = std::max(listWidth, entry->sizeHint().width());
    }
    const QPoint below = mapTo(host, QPoint(width(), height() + Gap));
    // As tall as the entries, down to the window's bottom at most; the rest scrolls.
    const int room = std::max(FamilyEntry::RowHeight, host->height() - below.y() - edge - 8);
    const int shown = std::min(listHeight, room);
    // The scroll bar's width is added only when rows are cut, so it does not cover the names.
    const int scrollBar = shown < listHeight ? m_scroll->verticalScrollBar()->sizeHint().width() : 0;
    // With entries 90 px wide and no scroll bar, the content is 120 px wide; shadow and padding
    // are added on both sides.
    const int width = std::max(listWidth + scrollBar, 120) + 2 * edge;
    // Right-aligned so the visible card's edge meets the button's, with the shadow reaching past
    // it; kept from going beyond the host's left side.
    const int x = std::max(0, below.x() + shadow - width);
    m_menu->setGeometry(x, below.y() - shadow, width, shown + 2 * edge);
}

void FamilyMenu::pointerLeft() {
    m_openTimer.stop();
    // The open timer stops so a pointer passing over opens nothing; closing waits CloseDelay so
    // the pointer can cross the gap to the card.
    if (isMenuOpen())
        m_closeTimer.start();
}

bool FamilyMenu::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::Enter:
        m_closeTimer.stop();
        if (!isMenuOpen())
            m_openTimer.start();
        break;
    case QEvent::Leave:
        pointerLeft();
        break;
    default:
        break;
    }
    return QPushButton::event(event);
}

bool FamilyMenu::eventFilter(QObject* watched, QEvent* event) {
    if (auto* entry = qobject_cast<FamilyEntry*>(watched); entry && m_entries.contains(entry)) {
        if (event->type() == QEvent::KeyPress)
            return entryKey(entry, static_cast<QKeyEvent*>(event));
        if (event->type() == QEvent::FocusOut && !m_closing) {
            // Another place took the focus (a click there): the menu goes with it.
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            QWidget* now = QApplication::focusWidget();
            // Focus moving through window activation or a popup, to no widget, or to another entry
            // of the card keeps the menu open.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && now &&
                !m_menu->isAncestorOf(now))
                closeMenu();
        }
        return false;
    }
    if (watched == m_menu) {
        // Entering either the card or the button stops the close timer, and leaving either starts
        // it, so the pointer can move between them.
        if (event->type() == QEvent::Enter)
            m_closeTimer.stop();
        else if (event->type() == QEvent::Leave)
            pointerLeft();
    } else if (isMenuOpen() && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        // While the card is open, a move or resize of any other watched widget places it again.
        place();
    }
    return QPushButton::eventFilter(watched, event);
}

void FamilyMenu::hideEvent(QHideEvent* event) {
    // The card lives on the host, so without this it would stay shown after the button hides.
    closeMenu();
    QPushButton::hideEvent(event);
}
