/*
 * Turns the router's current path into widgets. follow runs at construction and on every
 * Router::changed signal. It finds the first route whose pattern matches the path, then shows
 * either a scroll area holding a MainLayout with the page in its content panel, or the page alone
 * in this widget's layout. m_route, m_notFound and m_shown remember what was shown last, so the
 * page is rebuilt only when the route changes.
 */
#include "app/gui/RouterView.h"

#include "app/Router.h"
#include "app/gui/MainLayout.h"
#include "app/gui/NotFoundPage.h"
#include "app/gui/Routes.h"

#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Deleted later: the widget may be the one whose action led to its own removal.
void discard(QWidget* widget) {
    if (!widget)
        return;
    widget->hide();
    widget->deleteLater();
}

} // namespace

RouterView::RouterView(Router& router, const CatalogueContext& catalogue, QWidget* parent)
    : QWidget(parent), m_router(router), m_catalogue(catalogue) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    connect(&m_router, &Router::changed, this, &RouterView::follow);
    follow();
}

MainLayout* RouterView::mainLayout() const {
    return m_scroll ? qobject_cast<MainLayout*>(m_scroll->widget()) : nullptr;
}

// Always returns a widget: NotFoundPage when no route matched, and an empty QWidget when the route
// has no factory or its factory returns null.
QWidget* RouterView::makePage(const Route* route, QWidget* parent) {
    if (!route)
        return new NotFoundPage(parent);
    if (route->page) {
        if (QWidget* page = route->page(PageContext{m_catalogue, m_router, parent}))
            return page;
    }
    return new QWidget(parent);
}

void RouterView::follow() {
    const QString path = m_router.path();
    const bool root = Router::matches(path, u"/"_s);
    const Route* route = nullptr;
    if (!root) {
        for (const Route& r : routes()) {
            if (Router::matches(path, r.path)) {
                route = &r;
                break;
            }
        }
    }
    const bool notFound = !root && !route;
    // Same route as before, for example "/kits" then "/KITS/?x", keeps the current page. "/" never
    // stops here, because it must go on to the replace below.
    if (m_shown && !root && route == m_route && notFound == m_notFound)
        return;
    m_shown = true;
    m_route = route;
    m_notFound = notFound;

    // An unknown path shows its 404 page inside the layout.
    if (root || !route || route->inLayout) {
        discard(m_alone);
        m_alone = nullptr;
        // The layout is made once and kept while layout routes follow each other, so its menu
        // selection survives. After a page alone, a fresh one is made.
        if (!m_scroll) {
            m_scroll = new QScrollArea(this);
            m_scroll->setObjectName(u"layoutScroll"_s);
            m_scroll->setFrameShape(QFrame::NoFrame);
            m_scroll->setFocusPolicy(Qt::NoFocus); // it shows no focus mark, so it is no Tab stop
            m_scroll->setWidgetResizable(true);
            m_scroll->setWidget(new MainLayout(m_router, m_scroll));
            layout()->addWidget(m_scroll);
        }
        MainLayout* main = mainLayout();
        if (root) {
            // "/" has nothing of its own: the window goes on to the kits, leaving no entry for "/".
            main->setPage(nullptr);
            m_page = nullptr;
            // replace emits changed, which runs follow again for "/kits" before this call returns.
            m_router.replace(u"/kits"_s);
            return;
        }
        m_page = makePage(route, main->contentPanel());
        main->setPage(m_page);
    } else {
        discard(m_scroll);
        m_scroll = nullptr;
        discard(m_alone);
        // A page alone is parented to this view directly, with no scroll area or menu.
        m_alone = m_page = makePage(route, this);
        layout()->addWidget(m_alone);
        m_alone->show();
    }
}
