#include "host/Channel.h"
#include "host/Config.h"
#include "host/sql/SqlBridge.h"
#include "host/gui/Application.h"
#include "host/gui/Windows.h"
#include "app/gui/AppRoot.h"

int main(int argc, char* argv[]) {
    // 1. The compiled-in configuration.
    const host::Config config = host::buildConfig();

    // 2. The SQL bridge, with its default settings.
    host::registerSqlBridge(host::Channel::instance());

    // 3. Start the application: Qt, the bridge's start step (the data folder), the host
    //    services, the main window (every window's interface root is the frame at its
    //    address). A failed start ends the process with status 101.
    const auto app = host::createApplication(argc, argv);
    host::setInterfaceFactory(makeInterfaceRoot);
    if (const auto started = host::startApplication(config); !started)
        host::failStart(started.error());

    // 4. Run the event loop until the last window has closed.
    return host::runEventLoop();
}
