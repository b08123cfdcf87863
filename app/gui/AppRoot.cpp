#include "app/gui/AppRoot.h"

#include "app/Router.h"
#include "app/gui/AppTheme.h"
#include "app/gui/MainLayout.h"
#include "app/gui/RouterView.h"
#include "app/gui/Routes.h"
#include "catalogue/Database.h"
#include "catalogue/gui/UpdatePage.h"
#include "ui/gui/Notifications.h"

#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The window's own reads of the local database, through the one bridge of the process.
CatalogueLoader databaseLoader() {
    return {&loadKits, &loadItems};
}

// Whether the window's address shows the layout (the main window), not a page alone (the viewer).
bool showsLayout(const QString& path) {
    for (const Route& route : routes()) {
        if (Router::matches(path, route.path))
            return route.inLayout;
    }
    return true;
}

} // namespace

AppRoot::AppRoot(const QString& address, QWidget* parent) : AppRoot(address, databaseLoader(), parent) {}

AppRoot::AppRoot(const QString& address, CatalogueLoader loader, QWidget* parent)
    : QWidget(parent), m_router(new Router(address, this)) {
    setObjectName(u"root"_s);
    theme::apply(this);
    // Outside the chain: the notifications keep the toolkit's look and stand over everything.
    m_notifications = new Notifications(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_provider = new CatalogueProvider(
        std::move(loader),
        [this](const CatalogueContext& catalogue, QWidget* parent) {
            // Through the first start, the catalogue has just come in: the window starts on the kits.
            if (m_provider->firstStartPage())
                m_router->replace(u"/kits"_s);
            return new RouterView(*m_router, catalogue, parent);
        },
        this);
    // Without a catalogue the main window offers the update page, so that one can be fetched;
    // the viewer keeps its spinner.
    if (showsLayout(m_router->path())) {
        m_provider->setFirstStartPage([](const CatalogueContext& catalogue, QWidget* parent) {
            QWidget* alone =
                pageAlone(new UpdatePage(catalogue, nullptr, UpdatePage::Showing::FirstStart), parent);
            alone->setObjectName(u"firstStartPage"_s);
            return alone;
        });
    }
    layout->addWidget(m_provider);
}

RouterView* AppRoot::routerView() const {
    return qobject_cast<RouterView*>(m_provider->content());
}

QWidget* makeInterfaceRoot(const QString&, const QUrl& address) {
    return new AppRoot(address.toString());
}
