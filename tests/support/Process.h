#pragma once

#include <QProcess>

namespace testsupport {

// Ends a process that the test started: asked first, then killed.
inline void stopProcess(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished(5000);
}

} // namespace testsupport
