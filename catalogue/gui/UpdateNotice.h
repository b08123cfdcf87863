#pragma once

class QObject;

// The update-available notice on the window of `anchor`: neutral, "Mise à jour disponible" in
// bold, for 12 seconds.
void showUpdateNotice(const QObject* anchor);
