#pragma once

#include "host/Config.h"
#include "host/StartFailure.h"

#include <QApplication>

#include <expected>
#include <memory>

namespace host {

// Creates the Qt application. When Qt cannot start (no display, no platform plugin) the
// process ends with status 101 and the start-failure report on the standard error stream; so
// does it, from then on, when an exception escapes on any thread. Qt is given the program's
// name alone: it reads none of its own options from the command line. The allocator's arenas
// are bounded first (boundAllocatorArenas).
std::unique_ptr<QApplication> createApplication(int argc, char** argv);

// Starts the application on the existing QApplication, in this order: runs the SQL bridge's
// start step (it creates the application's data folder, named after the identifier in
// $XDG_DATA_HOME, when it is missing), registers the host services and the window
// services on the channel with the desktop's native dialog and opener, then opens the main
// window. Used by main and by tests that need a real host window (they register the SQL
// bridge themselves when they need it, as main's second step does).
std::expected<void, StartFailure> startApplication(const Config& config);

// Runs the event loop until the last host window has closed; answers the exit status, 0.
int runEventLoop();

} // namespace host
