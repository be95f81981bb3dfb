// The patch program images that Tessarine copies into every patch program file.
#pragma once

#include <QByteArray>

// The raw-data resource SKERROW: the built Skerrow executable. The returned
// array refers to the embedded bytes without copying them.
QByteArray SkerrowImage();

// The Windows patch program (skerrow.exe, built with MinGW-w64), embedded when
// the build was configured with TESS_SKERROW_WINDOWS_IMAGE; empty otherwise.
QByteArray SkerrowWindowsImage();
