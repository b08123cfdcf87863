#pragma once

#include <QString>

#include <source_location>

namespace host {

// Why the application could not start, and where.
struct StartFailure {
    QString diagnostic;
    std::source_location where = std::source_location::current();
};

// The report of a failed start, as written to the standard error stream: the thread and the
// place of the failure, "running the application failed: " and the diagnostic, then a hint on
// getting a backtrace.
QString startFailureReport(const StartFailure& failure);

// Writes the report to the standard error stream (and nowhere else) and ends the process with
// status 101.
[[noreturn]] void failStart(const StartFailure& failure);

// From now on, a failure that escapes (an exception that nothing catches, on any thread) is
// reported the same way, naming its thread, and ends the process with status 101.
void reportEscapedFailures();

} // namespace host
