#pragma once

// Timing helpers of the benchmarks.

#include <QElapsedTimer>
#include <QList>

#include <algorithm>

namespace bench {

// The time that f takes, in milliseconds.
template <typename F> double milliseconds(F&& f) {
    QElapsedTimer timer;
    timer.start();
    f();
    return double(timer.nsecsElapsed()) / 1e6;
}

struct Figures {
    double median = 0;
    double worst = 0;
    double p90 = 0; // the 90th percentile
};

inline Figures summarise(QList<double> times) {
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back(), times[(times.size() * 9) / 10]};
}

// The median and worst of `rounds` runs of f.
template <typename F> Figures timeRounds(int rounds, F&& f) {
    QList<double> times;
    for (int i = 0; i < rounds; ++i)
        times.append(milliseconds(f));
    return summarise(times);
}

} // namespace bench
