#pragma once

#include <QThreadPool>

namespace host::sql {

// Threads that help the bridge's one thread with the work around SQLite: turning values into
// the texts that bind, and rows into records.
QThreadPool& helperThreads();

} // namespace host::sql
