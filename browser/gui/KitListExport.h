#pragma once

#include "catalogue/Records.h"

// Hands a kit list to the PDF kit-list document, which shows in the viewer window. Returns at
// once; nothing is reported back.
void exportKitList(const KitList& kits);
