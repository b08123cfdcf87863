#pragma once

// The memory of this process as the system counts it, for the benchmarks that measure memory.

#include <QByteArray>
#include <QFile>
#include <QList>

namespace bench {

// A field of /proc/self/status in bytes: "VmRSS" (resident now), "VmHWM" (the peak resident).
inline qint64 statusBytes(const char* field) {
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& l : file.readAll().split('\n'))
        if (l.startsWith(key))
            return l.mid(key.size()).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

} // namespace bench
