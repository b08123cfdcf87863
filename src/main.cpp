#include "host/Channel.h"
#include "host/SqlBridge.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[]) {
    host::registerSqlBridge(host::Channel::instance());
    QApplication app(argc, argv);
    if (const auto started = host::startSqlBridge(); !started) {
        std::fprintf(stderr, "error while running the application: %s\n", qPrintable(started.error()));
        return 101;
    }
    QWidget window;
    window.setWindowTitle(u"VELQO Lumbra"_s);
    window.resize(800, 600);
    window.showMaximized();
    return app.exec();
}
