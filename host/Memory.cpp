#include "host/Memory.h"

#include <QThreadPool>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace host {

void boundAllocatorArenas() {
#ifdef __GLIBC__
    mallopt(M_ARENA_MAX, 2);
#endif
}

void releaseFreedMemory() {
#ifdef __GLIBC__
    // It walks every arena's free lists: tens of milliseconds after a large update.
    QThreadPool::globalInstance()->start([] { malloc_trim(0); });
#endif
}

} // namespace host
