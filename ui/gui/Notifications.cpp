/*
 * Shows a window's notifications as white cards stacked in the top-right corner of its
 * notification overlay layer. Notifications::open builds the stack on first use, turns the
 * duration into milliseconds and hands a new card to NotificationStack::add, which puts it first
 * and lays every card out again. A card's single-shot timer, its × or dismiss() emits closed, and
 * the stack then drops and deletes that card. Hovering the stack stops every timer and unfolds the
 * pile; leaving it starts every counting timer again.
 */
#include "ui/gui/Notifications.h"
#include "base/ShownText.h"

#include "ui/Attached.h"
#include "ui/gui/Overlay.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Placement and look of the toolkit's notifications.
constexpr int edge = 24;       // from the window's top and right edges
// Example: a 300 px wide layer gives cards 300 − 48 = 252 px, while a 1000 px one gives the full
// 384.
constexpr int fullWidth = 384; // never wider than the window less twice the edge
constexpr int gap = 16;        // between open notifications
constexpr int pileStep = 8;    // each blank card of the pile lies this much lower
constexpr int pileInset = 8;   // and this much narrower on each side
// With 4 or more cards and no pointer over the stack, only the newest shows, with pileShown − 1 =
// 2 blank cards under it whatever the count.
constexpr int pileShown = 3;   // more than this many fold into a pile
// paintShadow reaches at most 7.2 px sideways and 10.2 px below a card, so this margin keeps it
// inside the stack widget.
constexpr int shadow = 12;     // room around the cards for their shadow
constexpr int radius = 8;
// Used when open gets no duration: 4.5 s becomes 4500 ms.
constexpr double defaultSeconds = 4.5;

// Warning and Error have their own colours; Neutral, and any other value reaching the end, gets
// the last one.
QColor kindColour(NotificationCard::Kind kind) {
    switch (kind) {
    case NotificationCard::Kind::Warning:
        return QColor(0xFA, 0xAD, 0x14);
    case NotificationCard::Kind::Error:
        return QColor(0xFF, 0x4D, 0x4F);
    case NotificationCard::Kind::Neutral:
        break;
    }
    return QColor(0x16, 0x77, 0xFF);
}

// A filled circle in the kind's colour with its white sign: i, ! or ×.
class KindIcon : public QWidget {
public:
    KindIcon(NotificationCard::Kind kind, QWidget* parent) : QWidget(parent), m_kind(kind) {
        setFixedSize(24, 24);
    }

protected:
    // Draws on the fixed 24 px square: the circle sits 1 px in, centred at (12, 12), and each
    // white sign is placed from that centre.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF circle(1, 1, 22, 22);
        p.setPen(Qt::NoPen);
        p.setBrush(kindColour(m_kind));
        p.drawEllipse(circle);
        p.setBrush(Qt::white);
        const QPointF c = circle.center();
        switch (m_kind) {
        case NotificationCard::Kind::Neutral: // i
            p.drawEllipse(QPointF(c.x(), c.y() - 5.5), 1.5, 1.5);
            p.drawRoundedRect(QRectF(c.x() - 1.25, c.y() - 2.5, 2.5, 9), 1.25, 1.25);
            break;
        case NotificationCard::Kind::Warning: // !
            p.drawRoundedRect(QRectF(c.x() - 1.25, c.y() - 6.5, 2.5, 9), 1.25, 1.25);
            p.drawEllipse(QPointF(c.x(), c.y() + 5.5), 1.5, 1.5);
            break;
        case NotificationCard::Kind::Error: { // ×
            QPen pen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap);
            p.setPen(pen);
            p.drawLine(QPointF(c.x() - 4, c.y() - 4), QPointF(c.x() + 4, c.y() + 4));
            p.drawLine(QPointF(c.x() + 4, c.y() - 4), QPointF(c.x() - 4, c.y() + 4));
            break;
        }
        }
    }

private:
    NotificationCard::Kind m_kind;
};

// The ×: a click, or Enter while it has the focus, closes the card. A click leaves the focus
// where it is (in the page, or in an open dialog, which keeps it); Tab reaches it.
class CloseButton : public QAbstractButton {
public:
    explicit CloseButton(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(22, 22);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setProperty("ownFocusMark", true); // in the notifications' colours, not the theme's
        setAttribute(Qt::WA_Hover);
        setAccessibleName(u"Fermer"_s);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        if (underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 15));
            p.drawRoundedRect(box, 4, 4);
        }
        // The ring shows only when the focus came by Tab or Backtab, as focusInEvent records; a
        // hover tint and a darker × show the pointer.
        if (hasFocus() && m_keyboardFocus) {
            // The toolkit's blue: 4:1 against the white card.
            p.setPen(QPen(kindColour(NotificationCard::Kind::Neutral), 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(box, 4, 4);
        }
        p.setPen(QPen(underMouse() ? QColor(0, 0, 0, 224) : QColor(0, 0, 0, 115), 1.4, Qt::SolidLine,
                      Qt::RoundCap));
        const QPointF c = QRectF(rect()).center();
        p.drawLine(c + QPointF(-5, -5), c + QPointF(5, 5));
        p.drawLine(c + QPointF(5, -5), c + QPointF(-5, 5));
    }
    // Return and Enter click at once, emitting clicked, which the card ties to dismiss; every
    // other key keeps the base button's handling.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }
    void focusInEvent(QFocusEvent* event) override {
        // Marked for the keyboard's focus only: a window gives its first focusable widget
        // the focus by itself, which on the catalogue's spinner is the first ×.
        m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
        QAbstractButton::focusInEvent(event);
    }

private:
    bool m_keyboardFocus = false;
};

QRectF cardShape(const QRect& r) {
    return QRectF(r);
}

void paintShadow(QPainter& p, const QRect& r) {
    p.setPen(Qt::NoPen);
    for (int k = shadow; k > 0; k -= 2) {
        const double fade = 1.0 - double(k) / shadow;
        p.setBrush(QColor(0, 0, 0, int(4 + 10 * fade * fade)));
        const QRectF s = cardShape(r).adjusted(-k * 0.6, -k * 0.3 + 3, k * 0.6, k * 0.6 + 3);
        p.drawRoundedRect(s, radius + k * 0.6, radius + k * 0.6);
    }
}

} // namespace

// The cards of one window, in its top-right corner. The pointer on it holds every card.
class NotificationStack : public QWidget {
public:
    // Lives on the given layer and watches its resizes so the cards keep their place and width;
    // the style sheet reaches the cards' labels through their object names.
    explicit NotificationStack(QWidget* layer) : QWidget(layer), m_layer(layer) {
        setObjectName(u"notifications"_s);
        setStyleSheet(u"QLabel#notificationMessage { color: rgba(0, 0, 0, 0.88); font-size: 16px;"
                      " font-weight: 400; background: transparent; }"
                      "QLabel#notificationMessage[bold=\"true\"] { font-weight: 700; }"
                      "QLabel#notificationDescription { color: rgba(0, 0, 0, 0.88); font-size: 14px;"
                      " font-weight: 400; background: transparent; }"_s);
        layer->installEventFilter(this);
    }

    QList<NotificationCard*> cards() const { return m_cards; }
    bool isHovered() const { return m_hovered; }
    bool isFolded() const { return m_cards.size() > pileShown && !m_hovered; }

    // The new card goes first. A stack without cards starts unhovered; while the pointer is over a
    // stack with cards, the new card does not count down until leaveEvent restarts it. closed
    // leads to remove, so every way of closing ends there.
    void add(NotificationCard* card) {
        if (m_cards.isEmpty())
            m_hovered = false;
        m_cards.prepend(card);
        if (!m_hovered)
            card->restart();
        connect(card, &NotificationCard::closed, this, [this, card] { remove(card); });
        relayout();
    }

    // Sizes every card to one width, asks each for its height at that width, and then sizes and
    // places the stack itself; an empty stack hides and forgets its hover.
    void relayout() {
        if (m_cards.isEmpty()) {
            m_hovered = false;
            hide();
            return;
        }
        const int width = std::max(1, std::min(fullWidth, m_layer->width() - 2 * edge));
        m_blanks.clear();
        int y = shadow;
        // Folded example: a front card 100 px tall at y = 12 gets blanks at (20, 20, 368 wide) and
        // (28, 28, 352 wide), and y ends at 12 + 100 + 16 = 128.
        if (isFolded()) {
            NotificationCard* front = m_cards.first();
            const int h = front->heightForWidth(width);
            front->setGeometry(shadow, y, width, h);
            front->show();
            for (int i = 1; i < m_cards.size(); ++i)
                m_cards[i]->hide();
            for (int i = 1; i < pileShown; ++i)
                m_blanks.append(
                    QRect(shadow + pileInset * i, y + pileStep * i, width - 2 * pileInset * i, h));
            y += h + pileStep * (pileShown - 1);
        } else {
            for (NotificationCard* card : std::as_const(m_cards)) {
                const int h = card->heightForWidth(width);
                card->setGeometry(shadow, y, width, h);
                card->show();
                y += h + gap;
            }
            // Takes off the gap after the last card. Example: cards of 100 and 80 px give y = 12 →
            // 128 → 224, less 16 is 208, and the stack is 220 px tall.
            y -= gap;
        }
        // Puts each card's right edge edge px from the layer's right and its top edge px from the
        // layer's top, the shadow margin overhanging on every side.
        setGeometry(m_layer->width() - edge - width - shadow, edge - shadow, width + 2 * shadow, y + shadow);
        show();
        update();
    }

protected:
    // Returns false so the layer still handles its own resize.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_layer && event->type() == QEvent::Resize)
            relayout();
        return false;
    }

    // While hovered every timer stops and, through isFolded, the pile spreads out so each card can
    // be read.
    void enterEvent(QEnterEvent*) override {
        if (m_hovered)
            return;
        m_hovered = true;
        for (NotificationCard* card : std::as_const(m_cards))
            card->hold();
        relayout();
    }

    // Each card with a duration starts over from its full time, not from what was left.
    void leaveEvent(QEvent*) override {
        if (!m_hovered)
            return;
        m_hovered = false;
        for (NotificationCard* card : std::as_const(m_cards))
            card->restart();
        relayout();
    }

    // Only the blank cards and the shadows are drawn here; each card paints its own white face
    // over them as a child widget.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The pile's blank cards, the furthest behind first, under the front card.
        for (qsizetype i = m_blanks.size() - 1; i >= 0; --i) {
            paintShadow(p, m_blanks[i]);
            p.setBrush(Qt::white);
            p.drawRoundedRect(cardShape(m_blanks[i]), radius, radius);
        }
        for (NotificationCard* card : std::as_const(m_cards)) {
            if (card->isVisible())
                paintShadow(p, card->geometry());
        }
    }

private:
    // Hides at once but deletes later, since closed comes from the card's own timer or button
    // while its code is still running.
    void remove(NotificationCard* card) {
        m_cards.removeOne(card);
        card->hide();
        card->deleteLater();
        relayout();
    }

    QWidget* m_layer;
    QList<NotificationCard*> m_cards; // newest first
    QList<QRect> m_blanks;
    bool m_hovered = false;
};

// Lays out the icon, the text and the × in a three-column grid, the text column taking the spare
// width. The timer is set but not started: the stack starts it through restart when the card is
// added.
NotificationCard::NotificationCard(Kind kind, const QString& message, bool boldMessage,
                                   const QString& description, int duration, QWidget* parent)
    : QFrame(parent), m_kind(kind), m_duration(duration), m_timer(new QTimer(this)) {
    setObjectName(u"notification"_s);
    setAttribute(Qt::WA_Hover);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(24, 20, 24, 20);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(0);
    grid->addWidget(new KindIcon(kind, this), 0, 0, Qt::AlignTop);

    auto* text = new QVBoxLayout;
    text->setSpacing(8);
    m_message = new QLabel(shownText(message), this);
    m_message->setObjectName(u"notificationMessage"_s);
    m_message->setProperty("bold", boldMessage);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    text->addWidget(m_message);
    // An empty description adds no label, so description() returns an empty string.
    if (!description.isEmpty()) {
        m_description = new QLabel(shownText(description), this);
        m_description->setObjectName(u"notificationDescription"_s);
        m_description->setTextFormat(Qt::PlainText);
        m_description->setWordWrap(true);
        text->addWidget(m_description);
    }
    grid->addLayout(text, 0, 1);
    grid->setColumnStretch(1, 1);

    m_close = new CloseButton(this);
    grid->addWidget(m_close, 0, 2, Qt::AlignTop);
    connect(m_close, &QAbstractButton::clicked, this, &NotificationCard::dismiss);

    // Single-shot, so dismiss runs once on timeout; restart starts it again with the same
    // interval.
    m_timer->setSingleShot(true);
    m_timer->setInterval(duration);
    connect(m_timer, &QTimer::timeout, this, &NotificationCard::dismiss);
}

QString NotificationCard::message() const {
    return m_message->text();
}
QString NotificationCard::description() const {
    return m_description ? m_description->text() : QString();
}
bool NotificationCard::isCountingDown() const {
    return m_timer->isActive();
}
int NotificationCard::remainingTime() const {
    return m_timer->remainingTime();
}

void NotificationCard::dismiss() {
    m_timer->stop();
    Q_EMIT closed();
}

void NotificationCard::hold() {
    m_timer->stop();
}

// A duration of 0 never starts the timer, so such a card stays until closed.
void NotificationCard::restart() {
    if (m_duration > 0)
        m_timer->start();
}

// Only the white rounded face; the shadow around it comes from the stack.
void NotificationCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(rect()), radius, radius);
}

Notifications::Notifications(QWidget* anchor) : QObject(anchor), m_anchor(anchor) {}

// The cards live on the window's layer, which outlives the interface that raised them.
Notifications::~Notifications() {
    // m_stack is a QPointer, so if the layer has already destroyed the stack it reads null and
    // nothing is deleted.
    delete m_stack;
}

void Notifications::open(Kind kind, const QString& message, const QString& description,
                         std::optional<double> duration, bool boldMessage) {
    if (!m_stack)
        m_stack = new NotificationStack(Overlay::of(m_anchor, Overlay::Notifications));
    const double seconds = duration.value_or(defaultSeconds);
    // Seconds to milliseconds, capped at 2e9 so the int cannot overflow; zero, negative, NaN and
    // infinite durations become 0, a card that stays. Example: 4.5 gives 4500 ms, 1e7 gives 2 000
    // 000 000 ms.
    const int ms = seconds > 0 && std::isfinite(seconds) ? int(std::min(seconds * 1000, 2e9)) : 0;
    auto* card = new NotificationCard(kind, message, boldMessage, description, ms, m_stack);
    m_stack->add(card);
}

void Notifications::info(const QString& message, const QString& description, std::optional<double> duration) {
    open(Kind::Neutral, message, description, duration);
}

void Notifications::warning(const QString& message, const QString& description,
                            std::optional<double> duration) {
    open(Kind::Warning, message, description, duration);
}

void Notifications::error(const QString& message, const QString& description,
                          std::optional<double> duration) {
    open(Kind::Error, message, description, duration);
}

QList<NotificationCard*> Notifications::cards() const {
    return m_stack ? m_stack->cards() : QList<NotificationCard*>();
}

QWidget* Notifications::stack() const {
    return m_stack;
}

Notifications* Notifications::of(const QObject* object) {
    return nearestAttached<Notifications>(object);
}
