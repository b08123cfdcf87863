#pragma once

// Test support: an interface window opened at an address, shown and active, and the page that it
// routes to.
//
//     std::unique_ptr<AppRoot> root;
//     void init() { testsupport::openWindow<SearchPage>(root, u"/search"_s); }
//     SearchPage* page() const { return testsupport::routedPage<SearchPage>(root.get()); }

#include "app/gui/AppRoot.h"
#include "app/gui/RouterView.h"
#include "tests/support/Screenshots.h"

#include <QTest>

#include <memory>

namespace testsupport {

// The window's routed page when it is a Page, else null.
template <class Page> Page* routedPage(const AppRoot* root) {
    RouterView* view = root ? root->routerView() : nullptr;
    return view ? qobject_cast<Page*>(view->page()) : nullptr;
}

// Opens a window at the address, 1280 by 900 px, and waits until it is active and shows a Page.
// From init(), a failure here skips the test function.
template <class Page> void openWindow(std::unique_ptr<AppRoot>& root, const QString& address) {
    root = std::make_unique<AppRoot>(address);
    root->resize(1280, 900);
    root->show();
    root->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(root.get()));
    QTRY_VERIFY(routedPage<Page>(root.get()));
}

} // namespace testsupport
