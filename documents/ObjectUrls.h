#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

// The process-wide table of in-memory documents by address ("blob:http://lumbra.localhost/"
// followed by a UUID), readable from every window. A document stays until the object that made
// it (its window) is destroyed; one made without an owner stays for the life of the process.
// GUI thread only.
namespace objecturls {

// A new address for the bytes; `fileName`: the name under which a copy is proposed to be saved.
QString create(const QByteArray& bytes, const QObject* owner, const QString& fileName = {});
// The bytes at an address, or nothing when none is held there.
std::optional<QByteArray> bytes(const QString& url);
// The file name given with the bytes at an address; empty when none was or none is held.
QString fileName(const QString& url);
// How many documents are held.
qsizetype count();

} // namespace objecturls
