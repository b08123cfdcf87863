#pragma once

#include <QString>

// The application's identity, compiled in.
namespace host::config {

inline QString packageName() { return QStringLiteral("lumbra"); }
inline QString version() { return QStringLiteral(LUMBRA_VERSION); }
inline QString identifier() { return QStringLiteral("com.velqo.lumbra"); }
inline QString displayName() { return QStringLiteral("Lumbra"); }
// Every window loads its interface from this one origin; it must never change, since the
// local settings belong to it.
inline QString origin() { return QStringLiteral("http://lumbra.localhost"); }

} // namespace host::config
