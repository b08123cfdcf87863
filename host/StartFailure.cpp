/*
 * Formats a failed start or an uncaught exception as one report naming the thread, the place and
 * the diagnostic, writes it to standard error and ends the process at once with status 101.
 * failStart goes straight to that exit. reportEscapedFailures installs a terminate handler that
 * recovers the escaping exception's text and names the thread it ran on.
 */
#include "host/StartFailure.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <exception>

using namespace Qt::StringLiterals;

namespace host {

namespace {

QString report(const QString& thread, const QString& place, const QString& diagnostic) {
    return u"thread '%1' failed %2:\n"
           u"running the application failed: %3\n"
           u"note: for a backtrace, run it under gdb: gdb -batch -ex run -ex bt --args lumbra\n"_s.arg(
               thread, place, diagnostic);
}

[[noreturn]] void end(const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stderr);
    // std::_Exit does not flush stdio buffers, so the text is flushed here or it could be lost.
    std::fflush(stderr);
    // No destructors: the process may be in the middle of starting Qt, or anywhere at all.
    std::_Exit(101);
}

QString currentThreadName() {
    const QCoreApplication* app = QCoreApplication::instance();
    QThread* thread = QThread::currentThread();
    // With no application object yet, or on the application's own thread, the thread is reported
    // as "main".
    if (!app || thread == app->thread())
        return u"main"_s;
    return thread->objectName().isEmpty() ? u"<unnamed>"_s : thread->objectName();
}

[[noreturn]] void escaped() {
    QString diagnostic = u"an exception that nothing caught"_s;
    // The pointer is empty when terminate is reached with no active exception; an exception not
    // derived from std::exception also keeps the default text.
    if (const std::exception_ptr exception = std::current_exception()) {
        try {
            std::rethrow_exception(exception);
        } catch (const std::exception& e) {
            diagnostic = QString::fromLocal8Bit(e.what());
        } catch (...) {
        }
    }
    end(report(currentThreadName(), u"with an uncaught exception"_s, diagnostic));
}

} // namespace

QString startFailureReport(const StartFailure& failure) {
    return report(u"main"_s,
                  u"at %1:%2"_s.arg(QString::fromUtf8(failure.where.file_name()),
                                    QString::number(failure.where.line())),
                  failure.diagnostic);
}

void failStart(const StartFailure& failure) {
    end(startFailureReport(failure));
}

void reportEscapedFailures() {
    std::set_terminate(escaped);
}

} // namespace host
