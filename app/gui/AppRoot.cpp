#include "app/gui/AppRoot.h"

#include "catalogue/Database.h"
#include "app/Router.h"
#include "app/gui/AppTheme.h"
#include "ui/gui/Notifications.h"
#include "app/gui/RouterView.h"

#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The window's own reads of the local database, through the one bridge of the process.
CatalogueLoader databaseLoader() {
    return {&loadKits, &loadItems};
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
            return new RouterView(*m_router, catalogue, parent);
        },
        this);
    layout->addWidget(m_provider);
}

RouterView* AppRoot::routerView() const {
    return qobject_cast<RouterView*>(m_provider->content());
}

QWidget* makeInterfaceRoot(const QString&, const QUrl& address) {
    return new AppRoot(address.toString());
}
