#pragma once

// Test support: where the tests save the pictures of what they show, to be looked at by eye.

#include <QDir>
#include <QString>

namespace testsupport {

// A file under <build>/screenshots, the folder made if need be.
inline QString screenshotPath(const QString& name) {
    const QString dir = QStringLiteral(LUMBRA_BUILD_DIR "/screenshots/");
    QDir().mkpath(dir);
    return dir + name;
}

} // namespace testsupport
