/*
 * Builds the route table once, on first call, and keeps it for the process. Callers take the first
 * pattern that matches. The kits page starts the first-rows log on its table, and the search
 * results get the order-form foot.
 */
#include "app/gui/Routes.h"

#include "app/Router.h"
#include "app/gui/FirstDrawnRows.h"
#include "browser/gui/KitsPage.h"
#include "browser/gui/KitListView.h"
#include "catalogue/gui/UpdatePage.h"
#include "documents/gui/OrderFormDialog.h"
#include "documents/gui/PdfViewPage.h"
#include "search/gui/SearchPage.h"
#include "ui/gui/SortableTableView.h"

using namespace Qt::StringLiterals;

// One line per route; a page's factory takes its PageContext.
const QList<Route>& routes() {
    static const QList<Route> table = {
        {u"/kits"_s, true,
         [](const PageContext& c) {
             auto* page = new KitsPage(c.catalogue, c.parent);
             logFirstDrawnRows(page->kitsTable());
             return page;
         }},
        {u"/search"_s, true,
         [](const PageContext& c) {
             auto* page = new SearchPage(c.catalogue, c.parent);
             page->results()->setFootFactory(orderFormFoot);
             return page;
         }},
        {u"/update"_s, true, [](const PageContext& c) { return new UpdatePage(c.catalogue, c.parent); }},
        {u"/pdfview"_s, false,
         [](const PageContext& c) {
             // With no "url" parameter the viewer gets "#". A parameter written without '=' gives
             // an empty string instead.
             return new PdfViewPage(c.router.queryParameter(u"url"_s).value_or(u"#"_s), c.parent);
         }},
    };
    return table;
}
