#pragma once

#include <QAbstractButton>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class Router;

// One entry of the side menu: an icon only, its label as a tooltip to the right.
class MenuEntry : public QAbstractButton {
    Q_OBJECT
public:
    MenuEntry(const QString& key, const QString& label, const QString& iconPath, QWidget* parent);
    QString key() const { return m_key; }
    QString label() const { return m_label; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override { return {72, 40}; }

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* event) override;

private:
    QString m_key;
    QString m_label;
    QPixmap m_icon;
    QPixmap m_selectedIcon;
    bool m_selected = false;
};

// The frame around the pages of the main window: the collapsed white side menu at the left and,
// filling the rest, the grey area holding the white content panel with the routed page.
class MainLayout : public QWidget {
    Q_OBJECT
public:
    MainLayout(Router& router, QWidget* parent = nullptr);

    // Shows a page in the content panel, in place of the one shown, which is deleted.
    void setPage(QWidget* page);
    QWidget* page() const { return m_page; }
    // The content panel, the parent of the page.
    QWidget* contentPanel() const { return m_panel; }

    // The key of the selected entry ("menu-kits", "menu-search", "menu-update"), empty when
    // none was clicked yet.
    QString selectedKey() const { return m_selected; }
    MenuEntry* entry(const QString& key) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    Router& m_router;
    QWidget* m_panel;
    QPointer<QWidget> m_page;
    QList<MenuEntry*> m_entries;
    QString m_selected;
};

// A page on the layout's grey area and white content panel, without the side menu.
QWidget* pageAlone(QWidget* page, QWidget* parent);
