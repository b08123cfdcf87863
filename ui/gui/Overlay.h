#pragma once

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QScrollArea;

// In-window overlays. Each window's interface gets, on first use, a stack of layers: transparent
// children of the interface root that cover it whole and stay above every other child of it,
// in the order of Overlay::Layer. Notifications stand above Dialogs, so a notification shows
// over an open dialog and its dimmed backdrop.
//
// The root is the nearest ancestor named "root" (AppRoot) or with the property overlayHost set
// to true, else the top-level window. Keep other floating widgets of the root (a notification
// stack) on the Notifications layer, or raise them after the layers are made.
//
// A layer shows only while it holds a visible child widget, and only the areas of its visible
// children catch the pointer; elsewhere clicks reach what lies beneath.
//
// To put something on a layer: create the widget with Overlay::of(anyWidgetInWindow, layer)
// as its parent, place it yourself (the layer's size is the window's; follow resized()), and
// show() it. Dialogs use OverlayDialog (or ModalButton) below.
class Overlay : public QWidget {
    Q_OBJECT
public:
    enum Layer { Dialogs, Notifications }; // bottom to top

    // The layer of the interface root that holds `widget`, created with the others on first use.
    static Overlay* of(QWidget* widget, Layer layer);
    // The widget that carries the layers for `widget`.
    static QWidget* hostOf(QWidget* widget);

    Layer layer() const { return m_layer; }

Q_SIGNALS:
    void resized(QSize size);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Overlay(QWidget* window, Layer layer);
    void refresh();
    static void restack(QWidget* window);

    Layer m_layer;
};

// A modal dialog on its window's Dialogs layer: a dimmed backdrop over the whole window and a
// white card, no title, centred 100 px below the window's top, cardWidth() wide (900 px by
// default, never wider than the window less 32 px), with a close control (×) in its top-right
// corner; a dialog taller than the window scrolls with the backdrop. The card holds the body
// and, 12 px below it, the footer.
//
// ×, Escape and a click on the backdrop emit closeRequested(); the owner closes the dialog
// (hides and deletes it). While shown it holds the keyboard: it takes the focus, Tab and
// Shift+Tab cycle inside it, a focus that lands elsewhere in the window (a click above it, a
// notification that goes while its × had the focus) comes back to where it was inside the
// topmost dialog, and the focus goes back to where it was before when it closes.
// Dialogs opened later stack above earlier ones.
class OverlayDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int DefaultWidth = 900;
    static constexpr int TopOffset = 100;
    static constexpr int WindowMargin = 16; // on each side: at most window width - 32
    static constexpr int BottomSpace = 24;

    explicit OverlayDialog(QWidget* anyWidgetInWindow);

    void setCardWidth(int px);
    int cardWidth() const { return m_width; }
    // The widget above the footer; the dialog takes it over and deletes a former one.
    void setBody(QWidget* body);
    // The footer row; nullptr for none. The dialog takes it over and deletes a former one.
    void setFooter(QWidget* footer);

    QWidget* body() const { return m_body; }
    QWidget* footer() const { return m_footer; }
    QWidget* card() const { return m_card; }
    QAbstractButton* closeButton() const { return m_close; }
    QScrollArea* scrollArea() const { return m_scroll; }

    // Shows the dialog above the others and gives it the focus.
    void open();
    // Hides it at once, gives the focus back and deletes it later (safe from its own signals).
    void dismiss();

Q_SIGNALS:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void fitToLayer();
    void keepFocus(QWidget* old, QWidget* now);
    bool isTopmost() const;

    Overlay* m_layer;
    QScrollArea* m_scroll;
    QWidget* m_page;
    QWidget* m_card;
    QAbstractButton* m_close;
    QWidget* m_body = nullptr;
    QWidget* m_footer = nullptr;
    QPointer<QWidget> m_previousFocus;
    QPointer<QWidget> m_lastFocus; // the last focus inside
    bool m_keeping = false;
    int m_width = DefaultWidth;
};
