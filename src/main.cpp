#include <QApplication>
#include <QWidget>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(u"VELQO Lumbra"_s);
    window.resize(800, 600);
    window.showMaximized();
    return app.exec();
}
