// Paths of the running program, read from /proc on Linux.
#include "PlatformPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace Platform {

QString ExecutablePath()
{
    // Reads where the /proc link points. The result is empty when the link cannot be resolved.
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

bool FolderWritable(const QString &folder)
{
    // The probe is created with WriteOnly, so a leftover probe of the same name is truncated and
    // then removed.
    QFile probe(QDir(folder).filePath(QStringLiteral(".tessarine-write-probe")));
    if (!probe.open(QIODevice::WriteOnly))
        return false;
    probe.close();
    probe.remove();
    return true;
}

QString UserConfigFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

QString BesideProgramOrUserConfig(const QString &programFolder, bool programFolderWritable, const QString &fileName)
{
    // With folder "/opt/t" not writable and file "a.cfg", the result is "<user config
    // folder>/a.cfg".
    return QDir(programFolderWritable ? programFolder : UserConfigFolder()).filePath(fileName);
}

} // namespace Platform
