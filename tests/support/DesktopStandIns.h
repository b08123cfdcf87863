#pragma once

// Test support: the desktop's save dialog and file opener replaced by scripted stand-ins at the
// host-service seam, for as long as the object lives.
//
//     testsupport::DesktopStandIns desktop;
//     desktop.choice = documents + "bon.csv"; // what the user picks; nullopt: cancels
//     ... desktop.dialogs (the requests), desktop.opened (the addresses opened)

#include "host/Services.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace testsupport {

struct DesktopStandIns {
    QList<host::SaveDialogRequest> dialogs;
    std::optional<QString> choice;
    QList<QUrl> opened;
    std::optional<QString> openError; // the opener fails with it

    DesktopStandIns() {
        host::setSaveDialogProvider(
            [this](const host::SaveDialogRequest& request, host::SaveDialogDone done) {
                dialogs.append(request);
                done(choice);
            });
        host::setDefaultAppOpener([this](const QUrl& url) -> std::expected<void, QString> {
            opened.append(url);
            if (openError)
                return std::unexpected(*openError);
            return {};
        });
    }
    ~DesktopStandIns() {
        host::setSaveDialogProvider({});
        host::setDefaultAppOpener({});
    }
    DesktopStandIns(const DesktopStandIns&) = delete;
    DesktopStandIns& operator=(const DesktopStandIns&) = delete;
};

} // namespace testsupport
