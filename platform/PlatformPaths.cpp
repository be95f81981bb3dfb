// Paths of the running program, read from /proc on Linux.
#include "PlatformPaths.h"

#include <QFileInfo>

namespace Platform {

QString ExecutablePath()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

} // namespace Platform
