#pragma once

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

// One panel of a CollapsibleGroup: a header bar led by an expand arrow that turns when the panel
// opens, and a body below it while open. A click on the header (or Enter / Space on the
// focused header) opens or closes the panel.
//
// The body is built by the body factory the first time the panel opens and then kept, hidden
// while the panel is closed, for as long as the panel lives.
//
// Panels and groups take their height from their width (wrapped texts in a header or a body):
// put them in a layout that does not stretch them (one with a stretch after them).
class CollapsiblePanel : public QWidget {
    Q_OBJECT
public:
    using BodyFactory = std::function<QWidget*()>;

    static constexpr int HeaderPaddingV = 12;
    static constexpr int HeaderPaddingH = 16;
    static constexpr int ArrowSize = 12;
    static constexpr int ArrowGap = 12;
    static constexpr int BodyPadding = 16;

    explicit CollapsiblePanel(QWidget* parent = nullptr);

    // What the header shows right of the arrow; the panel takes it over.
    void setHeaderWidget(QWidget* widget);
    QWidget* headerWidget() const { return m_headerWidget; }
    // The clickable bar (arrow and header widget).
    QWidget* headerBar() const { return m_header; }

    void setBodyFactory(BodyFactory factory);
    // Null until the panel first opens.
    QWidget* body() const { return m_body; }

    bool isOpen() const { return m_open; }
    // Opens (building the body on the first opening) or closes; openChanged when it changes.
    void setOpen(bool open);
    void toggle() { setOpen(!m_open); }

Q_SIGNALS:
    void openChanged(bool open);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    friend class CollapsibleGroup;
    void setLast(bool last);
    void placeBodyInTabOrder();

    QWidget* m_header;
    QWidget* m_headerWidget = nullptr;
    QWidget* m_bodyBox;
    QVBoxLayout* m_bodyLayout;
    QPointer<QWidget> m_body;
    BodyFactory m_factory;
    bool m_open = false;
    bool m_last = true;
};

// A bordered column of collapsible panels; any number of them may be open at once. An empty
// group shows nothing.
class CollapsibleGroup : public QWidget {
    Q_OBJECT
public:
    static constexpr int Radius = 8;

    explicit CollapsibleGroup(QWidget* parent = nullptr);

    // Shows these panels, in this order, and takes them over. Panels shown before and not
    // listed again are deleted, with their bodies.
    void setPanels(const QList<CollapsiblePanel*>& panels);
    const QList<CollapsiblePanel*>& panels() const { return m_panels; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_layout;
    QList<CollapsiblePanel*> m_panels;
};
