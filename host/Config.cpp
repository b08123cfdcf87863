/*
 * Builds the startup configuration: a maximized main window labelled "main" loading index.html
 * under the fixed title, plus the profile folder.
 */
#include "host/Config.h"

#include <QStandardPaths>

namespace host {

QString config::profileFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' + identifier();
}

Config buildConfig() {
    Config config;
    config.mainWindow.label = QStringLiteral("main");
    config.mainWindow.url = QStringLiteral("index.html");
    config.mainWindow.title = config::mainWindowTitle();
    config.mainWindow.maximized = true;
    config.profileFolder = config::profileFolder();
    return config;
}

} // namespace host
