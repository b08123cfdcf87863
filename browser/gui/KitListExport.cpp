#include "browser/gui/KitListExport.h"

#include "base/Log.h"

void exportKitList(const KitList& kits) {
    // The kit-list document is not built yet: the request only leaves its debug line.
    qCDebug(lumbraLog) << "kit list export:" << kits.size() << "kit(s)";
}
