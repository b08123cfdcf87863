#pragma once

#include <QList>
#include <QString>

#include <functional>

class CatalogueContext;
class Router;
class QWidget;

// What a page is made with. A page is made fresh each time its route starts to show and
// deleted when the window goes to another route; it stays while its route stays.
struct PageContext {
    // The window's catalogue; its signals tell when a list was replaced.
    const CatalogueContext& catalogue;
    // The window's address and history: push() to navigate, queryParameter() to read the query.
    Router& router;
    // The page's parent, already inside the window, so that the window's services
    // (Notifications::of, Router::of, CatalogueContext::of) are found from the constructor on.
    QWidget* parent;
};

using PageFactory = std::function<QWidget*(const PageContext&)>;

struct Route {
    QString path;     // matched without regard to case, with or without a final "/"
    bool inLayout;    // shown inside MainLayout, or filling the window alone
    PageFactory page; // null: an empty page
};

// The routes of the interface besides "/" (sent on to "/kits") and the not-found page.
const QList<Route>& routes();
