// The patch program image that Tessarine copies into every patch program file.
#pragma once

#include <QByteArray>

// The raw-data resource SKERROW: the built Skerrow executable. The returned
// array refers to the embedded bytes without copying them.
QByteArray SkerrowImage();
