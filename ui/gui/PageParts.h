#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>

#include <functional>

class QHBoxLayout;
class QString;
class QVBoxLayout;
class QWidget;

// Pieces that the pages share.

// A page's column: no outer margins, 16 px between its parts, and first the page's title.
QVBoxLayout* makePageColumn(QWidget* page, const QString& title);

// A card: white, a light border, rounded corners (the "card" surface of the style sheet).
QWidget* makeCard(QWidget* parent);
// Gives a widget of the caller's own kind the card's surface; returns it.
QWidget* styleAsCard(QWidget* card);

// A table's footer bar: #fafafa with rounded bottom corners and 8 px of inner space on each
// side; put its content into `row`.
QWidget* makeTableFooter(QWidget* parent, QHBoxLayout*& row);

// Tells its widget's owner each time the window that holds the widget changes size (and when the
// widget first shows in a window, or moves to another): `resized` gets the window's size.
class WindowSizeWatcher : public QObject {
    Q_OBJECT
public:
    WindowSizeWatcher(QWidget* widget, std::function<void(QSize)> resized);
    ~WindowSizeWatcher() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();

    QWidget* m_widget;
    QPointer<QWidget> m_window;
    std::function<void(QSize)> m_resized;
};
