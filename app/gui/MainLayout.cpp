#include "app/gui/MainLayout.h"

#include "app/Router.h"
#include "catalogue/CatalogueUpdate.h"
#include "catalogue/gui/UpdateNotice.h"
#include "host/AssetKeys.h"
#include "ui/gui/AssetIcon.h"
#include "ui/gui/Theme.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QVBoxLayout>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// A box in one of the theme's surface colours ("white", "layout").
QWidget* surface(const char* name, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setAttribute(Qt::WA_StyledBackground);
    box->setProperty("surface", QString::fromLatin1(name));
    return box;
}

constexpr int menuIconSize = 16;

struct MenuItem {
    QString key;
    QString label;
    QString icon;
    QString path;
};

const QList<MenuItem>& menuItems() {
    static const QList<MenuItem> items = {
        {u"menu-kits"_s, u"Kits"_s, host::assetkeys::orgChartIcon.toString(), u"/kits"_s},
        {u"menu-search"_s, u"Recherche"_s, host::assetkeys::searchIcon.toString(), u"/search"_s},
        {u"menu-update"_s, u"Mise a jour"_s, host::assetkeys::downloadIcon.toString(), u"/update"_s},
    };
    return items;
}

// The grey area holding the white content panel.
QWidget* contentArea(QWidget* parent, QWidget*& panel) {
    auto* area = surface("layout", parent);
    area->setObjectName(u"layoutArea"_s);
    auto* areaLayout = new QVBoxLayout(area);
    areaLayout->setContentsMargins(24, 24, 24, 24);
    areaLayout->setSpacing(0);
    panel = surface("white", area);
    panel->setObjectName(u"contentPanel"_s);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(24, 24, 24, 24);
    panelLayout->setSpacing(0);
    areaLayout->addWidget(panel, 1);
    return area;
}

} // namespace

MenuEntry::MenuEntry(const QString& key, const QString& label, const QString& iconPath, QWidget* parent)
    : QAbstractButton(parent), m_key(key), m_label(label) {
    setObjectName(key);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    const qreal ratio = devicePixelRatioF();
    m_icon = assetPixmap(iconPath, theme::text, menuIconSize, ratio);
    m_selectedIcon = assetPixmap(iconPath, theme::primary, menuIconSize, ratio);
}

void MenuEntry::setSelected(bool selected) {
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void MenuEntry::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    if (m_selected)
        p.fillPath(shape, theme::primaryTint);
    else if (underMouse())
        p.fillPath(shape, QColor(0, 0, 0, 15));
    const QPixmap& icon = m_selected ? m_selectedIcon : m_icon;
    if (!icon.isNull())
        p.drawPixmap(QPointF((width() - menuIconSize) / 2.0, (height() - menuIconSize) / 2.0), icon);
}

bool MenuEntry::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        // The label shows to the right of the icon, not under the pointer.
        QToolTip::showText(mapToGlobal(QPoint(width() + 8, height() / 2 - 16)), m_label, this);
        return true;
    }
    return QAbstractButton::event(event);
}

MainLayout::MainLayout(Router& router, QWidget* parent) : QWidget(parent), m_router(router) {
    setObjectName(u"mainLayout"_s);
    // A click on a place that takes no focus of its own (the page's free space, its texts, the
    // side menu) takes it from the box being typed in, which commits, as on a web page; the
    // layout shows no mark and is no Tab stop. A menu entry thus leaves the focus here, not in
    // the page that it replaces, which would pass it on to the next entry.
    setFocusPolicy(Qt::ClickFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* menu = surface("white", this);
    menu->setObjectName(u"sideMenu"_s);
    menu->setFixedWidth(80);
    auto* column = new QVBoxLayout(menu);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(8);
    for (const MenuItem& item : menuItems()) {
        auto* entry = new MenuEntry(item.key, item.label, item.icon, menu);
        column->addWidget(entry);
        m_entries.append(entry);
        connect(entry, &QAbstractButton::clicked, this, [this, entry, path = item.path] {
            m_selected = entry->key();
            for (MenuEntry* e : std::as_const(m_entries))
                e->setSelected(e == entry);
            m_router.push(path);
        });
    }
    column->addStretch();
    row->addWidget(menu);

    QWidget* area = contentArea(this, m_panel);
    row->addWidget(area, 1);
}

void MainLayout::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Once per window: the layout is made anew when an update has emptied the catalogue and the
    // next one brings it back, but the window's router lasts as long as the window.
    static constexpr char checked[] = "catalogueUpdateChecked";
    if (m_router.property(checked).toBool())
        return;
    m_router.setProperty(checked, true);
    checkCatalogueUpdate(this, [this] { showUpdateNotice(this); });
}

void MainLayout::setPage(QWidget* page) {
    if (m_page && m_page != page) {
        // Later: the old page may be the one whose action led here.
        m_panel->layout()->removeWidget(m_page);
        m_page->hide();
        m_page->deleteLater();
    }
    m_page = page;
    if (page) {
        page->setParent(m_panel);
        m_panel->layout()->addWidget(page);
        page->show();
    }
}

MenuEntry* MainLayout::entry(const QString& key) const {
    for (MenuEntry* e : m_entries) {
        if (e->key() == key)
            return e;
    }
    return nullptr;
}

QWidget* pageAlone(QWidget* page, QWidget* parent) {
    QWidget* panel = nullptr;
    QWidget* area = contentArea(parent, panel);
    page->setParent(panel);
    panel->layout()->addWidget(page);
    return area;
}
