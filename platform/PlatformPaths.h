// Paths of the running program.
#pragma once

#include <QString>

namespace Platform {

// Absolute path of the running executable (works before QCoreApplication exists).
QString ExecutablePath();

// True when a file can be created in `folder`: QFileInfo::isWritable says
// nothing about ACLs or read-only mounts, so a real file creation answers.
bool FolderWritable(const QString &folder);
// The per-user folder of the program's own files (~/.config/Tessarine).
QString UserConfigFolder();
// `fileName` beside the program when its folder is writable, else in the
// per-user folder.
QString BesideProgramOrUserConfig(const QString &programFolder, bool programFolderWritable, const QString &fileName);

} // namespace Platform
