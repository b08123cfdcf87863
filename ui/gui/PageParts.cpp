/*
 * Builds the shared page pieces: a page column headed by its title, the card surface (a
 * style-sheet property plus a styled background), and a table footer bar whose row layout is
 * handed back through `row`. WindowSizeWatcher watches its widget for Show and ParentChange to
 * find the window that holds it, moves its event filter to that window, and then passes each
 * Resize of the window, and the size at each show or move, to the callback.
 */
#include "ui/gui/PageParts.h"

#include "ui/gui/Theme.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QWidget>

using namespace Qt::StringLiterals;

QVBoxLayout* makePageColumn(QWidget* page, const QString& title) {
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::gapLarge);
    auto* heading = new QLabel(title, page);
    theme::setTextSize(heading, theme::TextSize::Title);
    theme::setWeight(heading, theme::Weight::Semibold);
    column->addWidget(heading);
    return column;
}

QWidget* makeCard(QWidget* parent) {
    return styleAsCard(new QWidget(parent));
}

QWidget* styleAsCard(QWidget* card) {
    card->setProperty("surface", u"card"_s);
    // Needed so that a widget of a derived kind paints the style sheet's background for the "card"
    // surface.
    card->setAttribute(Qt::WA_StyledBackground);
    return card;
}

// `row` is an out-parameter: it is set to the footer's own layout, into which the caller puts the
// content.
QWidget* makeTableFooter(QWidget* parent, QHBoxLayout*& row) {
    auto* footer = new QWidget(parent);
    footer->setObjectName(u"tableFooter"_s);
    footer->setStyleSheet(u"#tableFooter { background-color: #fafafa; border-bottom-left-radius: 8px;"
                          " border-bottom-right-radius: 8px; }"_s);
    footer->setAttribute(Qt::WA_StyledBackground);
    row = new QHBoxLayout(footer);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    return footer;
}

// The watcher is a child of `widget`, so it goes with it; only the widget is watched until its
// first Show or ParentChange.
WindowSizeWatcher::WindowSizeWatcher(QWidget* widget, std::function<void(QSize)> resized)
    : QObject(widget), m_widget(widget), m_resized(std::move(resized)) {
    widget->installEventFilter(this);
}

WindowSizeWatcher::~WindowSizeWatcher() {
    // m_window is a QPointer, so a window already deleted reads as null and is skipped.
    if (m_window)
        m_window->removeEventFilter(this);
}

void WindowSizeWatcher::follow() {
    QWidget* window = m_widget->window();
    // A widget that is its own window has no outer window to follow, and it gets no callbacks.
    if (window == m_widget)
        window = nullptr;
    if (window != m_window) {
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = window;
        if (m_window)
            m_window->installEventFilter(this);
    }
    // Reported on every show or reparent, even when the window stays the same, so the owner always
    // starts from the current size.
    if (m_window)
        m_resized(m_window->size());
}

bool WindowSizeWatcher::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_widget && (event->type() == QEvent::Show || event->type() == QEvent::ParentChange))
        follow();
    else if (watched == m_window && event->type() == QEvent::Resize)
        m_resized(m_window->size());
    // Events are only watched, never consumed.
    return QObject::eventFilter(watched, event);
}
