#include "app/gui/Routes.h"

#include "search/gui/SearchPage.h"

using namespace Qt::StringLiterals;

// One line per route; a page's factory takes its PageContext.
const QList<Route>& routes() {
    static const QList<Route> table = {
        {u"/kits"_s, true, {}},
        {u"/search"_s, true, [](const PageContext& c) { return new SearchPage(c.catalogue, c.parent); }},
        {u"/update"_s, true, {}},
        {u"/pdfview"_s, false, {}},
    };
    return table;
}
