/*
 * Opens the update-available notification on the anchor's window; nothing is shown when
 * Notifications::of finds none for the anchor.
 */
#include "catalogue/gui/UpdateNotice.h"

#include "ui/gui/Notifications.h"

using namespace Qt::StringLiterals;

void showUpdateNotice(const QObject* anchor) {
    if (Notifications* notifications = Notifications::of(anchor))
        notifications->open(
            Notifications::Kind::Neutral, u"Mise à jour disponible"_s,
            u"Veuillez effectuer une mise à jour pour avoir les dernières données et prix des Kits"_s, 12,
            true);
}
