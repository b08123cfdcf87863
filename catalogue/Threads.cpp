/*
 * Makes one thread pool named catalogue on first use. Splits a range into blocks, running the
 * first block on the calling thread and the others on that pool, then waits for all of them.
 */
#include "catalogue/Threads.h"

#include <algorithm>
#include <latch>

using namespace Qt::StringLiterals;

namespace catalogue::detail {

QThreadPool& catalogueThreads() {
    static QThreadPool* threads = [] {
        auto* pool = new QThreadPool;
        pool->setObjectName(u"catalogue"_s);
        return pool;
    }();
    return *threads;
}

void inBlocks(qsizetype count, const std::function<void(qsizetype, qsizetype)>& work, qsizetype block) {
    // The count of blocks is rounded up: 5000 with block 2048 gives 3 blocks, [0,2048),
    // [2048,4096) and [4096,5000).
    const qsizetype blocks = (count + block - 1) / block;
    if (blocks <= 1) {
        work(0, count);
        return;
    }
    std::latch done(blocks - 1);
    for (qsizetype b = 1; b < blocks; ++b)
        catalogueThreads().start([&work, &done, b, block, count] {
            work(b * block, std::min(count, (b + 1) * block));
            done.count_down();
        });
    work(0, block);
    done.wait();
}

} // namespace catalogue::detail
