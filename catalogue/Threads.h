#pragma once

#include <QThreadPool>

#include <functional>

namespace catalogue::detail {

// The catalogue's own threads, for work that the operations share out.
QThreadPool& catalogueThreads();

// Runs work(begin, end) over [0, count) in blocks, on the catalogue's own threads and this one,
// and returns when every block is done. The blocks must not touch each other's data.
void inBlocks(qsizetype count, const std::function<void(qsizetype, qsizetype)>& work, qsizetype block = 2048);

} // namespace catalogue::detail
