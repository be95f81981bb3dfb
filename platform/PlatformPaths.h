// Paths of the running program.
#pragma once

#include <QString>

namespace Platform {

// Absolute path of the running executable (works before QCoreApplication exists).
QString ExecutablePath();

} // namespace Platform
