#pragma once

#include "ui/gui/AncestorWatch.h"

#include <QAbstractButton>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTimer>

class QFrame;
class QScrollArea;
class QVBoxLayout;

// One entry of the family menu: a check box, 8 px, then the name. A click anywhere on it
// toggles it. It takes the focus from the keyboard only (the menu moves it), and marks it
// itself: the menu's viewport would cut a ring drawn around it.
class FamilyEntry : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int RowHeight = 32;
    static constexpr int PaddingH = 12;
    static constexpr int CheckGap = 8;

    FamilyEntry(const QString& name, QWidget* parent = nullptr);
    const QString& name() const { return m_name; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
};

// The button "Rechercher dans familles" with its menu of family names. The menu opens while the
// pointer rests on the button (OpenDelay after it enters), below the button and aligned with its
// right edge, floating in the window above the page; it closes CloseDelay after the pointer has
// left both the button and the menu. A click on an entry asks to toggle that family
// (toggleRequested) and leaves the menu open; the ticks shown are those given by setTicked.
//
// From the keyboard: Space, Enter or Down on the focused button opens the menu with its first
// entry focused; Up and Down move between the entries, Space or Enter asks to toggle the
// focused one; Escape or Tab closes the menu and gives the focus back to the button, and so
// does any closing while the focus is in the menu. The focus leaving the menu closes it.
class FamilyMenu : public QPushButton {
    Q_OBJECT
public:
    static constexpr int OpenDelay = 150;
    static constexpr int CloseDelay = 100;
    static constexpr int Gap = 4;

    explicit FamilyMenu(QWidget* parent = nullptr);
    ~FamilyMenu() override;

    // The entries, in this order; the ticks are kept by name.
    void setNames(const QStringList& names);
    QStringList names() const;
    void setTicked(const QSet<QString>& ticked);

    bool isMenuOpen() const;
    void openMenu();
    void closeMenu();
    // Opens the menu (when closed) and focuses its first entry.
    void openFromKeyboard();
    QWidget* menu() const;
    FamilyEntry* entry(const QString& name) const;

Q_SIGNALS:
    void toggleRequested(const QString& name);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void place();
    void pointerLeft();
    void focusEntry(int index);
    // Keys on a focused entry; true when taken.
    bool entryKey(FamilyEntry* entry, QKeyEvent* key);

    QPointer<QFrame> m_menu;
    QScrollArea* m_scroll;
    QWidget* m_list;
    QVBoxLayout* m_column;
    QList<FamilyEntry*> m_entries;
    QSet<QString> m_ticked;
    AncestorWatch m_ancestors;
    QTimer m_openTimer;
    QTimer m_closeTimer;
    bool m_mouseRelease = false; // a click being made by the pointer
    bool m_closing = false;
};
