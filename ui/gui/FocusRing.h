#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// The keyboard focus ring: 2 px in the primary colour's light tint (theme::focusRing) around the
// focused button, box or check box, drawn when the focus came from the keyboard (Tab, a
// shortcut, or a key whose action moved it) and never after a click; a click anywhere hides
// it. Installed once on the application; other widgets draw their own focus mark.
//
// The ring is a small transparent widget beside the focused one, in the same parent, so that
// it can stand outside the widget's own area; it follows the widget's moves and resizes.
class FocusRing : public QObject {
    Q_OBJECT
public:
    static constexpr int Width = 2;

    // Installs the ring on the application (once); returns it.
    static FocusRing* install();
    // The widget around which the ring shows now, or nullptr.
    static QWidget* target();
    // The ring's own widget while it shows, or nullptr.
    static QWidget* ring();
    // Whether a widget gets the ring when the keyboard focuses it: buttons (check boxes
    // included) and text boxes.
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
    bool m_keyboard = false; // the last input was a key
};
