/*
 * One process-wide pool, built on the first call and never deleted, so every caller shares the
 * same helper threads.
 */
#include "host/sql/HelperThreads.h"

using namespace Qt::StringLiterals;

namespace host::sql {

QThreadPool& helperThreads() {
    static QThreadPool* threads = [] {
        auto* pool = new QThreadPool;
        pool->setObjectName(u"sql helpers"_s);
        return pool;
    }();
    return *threads;
}

} // namespace host::sql
