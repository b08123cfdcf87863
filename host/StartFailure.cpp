#include "host/StartFailure.h"

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace host {

QString startFailureReport(const StartFailure& failure) {
    return u"thread 'main' failed at %1:%2:\n"
           u"running the application failed: %3\n"
           u"note: for a backtrace, run it under gdb: gdb -batch -ex run -ex bt --args lumbra\n"_s.arg(
               QString::fromUtf8(failure.where.file_name()), QString::number(failure.where.line()),
               failure.diagnostic);
}

void failStart(const StartFailure& failure) {
    std::fputs(startFailureReport(failure).toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    // No destructors: the process may be in the middle of starting Qt.
    std::_Exit(101);
}

} // namespace host
