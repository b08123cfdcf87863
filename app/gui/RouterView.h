#pragma once

#include <QPointer>
#include <QWidget>

class CatalogueContext;
class MainLayout;
class QScrollArea;
class Router;
struct Route;

// Shows what the window's address names: MainLayout with the routed page inside, or a page
// alone. It follows the router; a page is replaced only when another route starts to show.
class RouterView : public QWidget {
    Q_OBJECT
public:
    RouterView(Router& router, const CatalogueContext& catalogue, QWidget* parent = nullptr);

    // The layout while the route is one of its own, else null.
    MainLayout* mainLayout() const;
    // The page shown (inside the layout or alone).
    QWidget* page() const { return m_page; }

private:
    void follow();
    QWidget* makePage(const Route* route, QWidget* parent);

    Router& m_router;
    const CatalogueContext& m_catalogue;
    QPointer<QScrollArea> m_scroll; // holds the layout, so that the whole layout scrolls
    QPointer<QWidget> m_page;
    QPointer<QWidget> m_alone;
    const Route* m_route = nullptr;
    bool m_notFound = false;
    bool m_shown = false;
};
