#pragma once

#include "catalogue/gui/CatalogueProvider.h"

#include <QPointer>
#include <QWidget>

class Notifications;
class QUrl;
class Router;
class RouterView;

// The root of one window's interface, for the window's address ("/", "/pdfview?url=..."):
// the theme and French locale around the catalogue gate, which wraps the router view with
// every route; the window's notifications stand over all of it.
class AppRoot : public QWidget {
    Q_OBJECT
public:
    explicit AppRoot(const QString& address, QWidget* parent = nullptr);
    // With the catalogue read from elsewhere than the local database (tests).
    AppRoot(const QString& address, CatalogueLoader loader, QWidget* parent = nullptr);

    Router& router() const { return *m_router; }
    Notifications& notifications() const { return *m_notifications; }
    CatalogueProvider& provider() const { return *m_provider; }
    // The routes' view while the gate is open, else null.
    RouterView* routerView() const;

private:
    Router* m_router;
    Notifications* m_notifications;
    CatalogueProvider* m_provider;
};

// The host's interface factory: every window's root is an AppRoot at the window's address.
QWidget* makeInterfaceRoot(const QString& label, const QUrl& address);
