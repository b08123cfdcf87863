#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// The keyboard focus ring: 2 px in a dark shade of the primary colour (theme::focusRing) around
// the focused button, box or check box, drawn when the focus came from the keyboard (Tab, a
// shortcut, or a key whose action moved it) and never after a click; a click anywhere hides
// it, and a focus that Qt passes on after a click (the focused widget hidden) shows none.
// Installed once on the application; other widgets draw their own focus mark.
//
// The ring is a small transparent widget beside the focused one, in the same parent, so that
// it can stand outside the widget's own area; it follows the widget's moves and resizes.
class FocusRing : public QObject {
    Q_OBJECT
public:
    static constexpr int Width = 2;
    enum class Input { None, Key, Mouse }; // the last input seen

    // Installs the ring on the application (once); returns it.
    static FocusRing* install();
    // The widget around which the ring shows now, or nullptr.
    static QWidget* target();
    // The ring's own widget while it shows, or nullptr.
    static QWidget* ring();
    // Whether a focus that came for this reason came from the keyboard, by the ring's rule:
    // for the widgets that draw their own mark.
    static bool fromKeyboard(Qt::FocusReason reason);
    // Whether a widget gets the ring when the keyboard focuses it: buttons (check boxes
    // included) and text boxes, unless the property ownFocusMark is true on it.
    static bool wants(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FocusRing(QObject* parent);
    void showAround(QWidget* widget);
    void hideRing();
    void place();

    QPointer<QWidget> m_target;
    QPointer<QWidget> m_ring;
    Input m_last = Input::None;
};
