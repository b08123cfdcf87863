#pragma once

// A page shown as the main window shows it, for the benchmarks that time a page.

#include "app/gui/AppTheme.h"

#include <QTest>
#include <QWidget>

namespace bench {

// The interface root of a 1280 by 900 window with the theme applied; make the page with
// `window` as its parent, then show() it where the layout puts a page.
struct PageWindow {
    QWidget window;

    PageWindow() {
        window.setObjectName(QStringLiteral("root"));
        theme::apply(&window);
        window.resize(1280, 900);
    }
    // False when the window does not show.
    bool show(QWidget* page) {
        page->setGeometry(24, 24, 1232, 852);
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }
};

} // namespace bench
