// Read-only access to the machine-wide registry; on Linux the Wine registry.
#pragma once

#include <QString>

namespace Platform {

// Reads a string value below HKEY_LOCAL_MACHINE. On Linux this reads the
// current user's Wine registry ($WINEPREFIX, else ~/.wine: system.reg), also
// under the Wow6432Node mirror. A value that is a drive-letter path is turned
// into the path inside the prefix. Empty when the key or value is missing or
// unreadable.
QString ReadMachineRegistryString(const QString &key, const QString &valueName);

// The same lookup against an explicit Wine prefix; for tests and tools.
QString ReadWineRegistryString(const QString &prefix, const QString &key, const QString &valueName);

// Maps "C:\dir\file" to "<prefix>/drive_c/dir/file" (other drive letters via
// the prefix's dosdevices links). Anything else is returned unchanged.
QString WinePathToLocal(const QString &prefix, const QString &windowsPath);

} // namespace Platform
