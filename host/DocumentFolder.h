#pragma once

#include "host/Channel.h"

namespace host {

// The user's Documents folder followed by exactly one "/", or an error text when the system
// has none. Served as module "Path", command "resolvePath" with {"directory": "Document"}.
Reply documentFolderPath();
void registerDocumentFolder(Channel& channel);

// The interface's side: asks the host for the Documents folder (with `done`: see Channel).
QFuture<Reply> documentFolder();
void documentFolder(Channel::Done done);

} // namespace host
