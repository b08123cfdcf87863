#include "host/Channel.h"
#include "host/Config.h"
#include "host/SqlBridge.h"
#include "host/gui/Application.h"

int main(int argc, char* argv[]) {
    // 1. The compiled-in configuration.
    const host::Config config = host::buildConfig();

    // 2. The SQL bridge, with its default settings.
    host::registerSqlBridge(host::Channel::instance());

    // 3. Start the application: Qt, the bridge's start step (the data folder), the host
    //    services, the main window. A failed start ends the process with status 101.
    const auto app = host::createApplication(argc, argv);
    if (const auto started = host::startApplication(config); !started)
        host::failStart(started.error());

    // 4. Run the event loop until the last window has closed.
    return host::runEventLoop();
}
