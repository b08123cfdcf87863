#pragma once

#include "host/Channel.h"

#include <QFuture>
#include <QTest>

// Lets the event loop run until the request is answered (handlers may need the GUI thread).
inline host::Reply await(QFuture<host::Reply> future) {
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, 5000))
        return std::unexpected(QStringLiteral("no answer within 5 s"));
    return future.result();
}
