// The logging categories of the program: one per layer, "tess.<layer>".
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcCore)
Q_DECLARE_LOGGING_CATEGORY(lcFormats)
Q_DECLARE_LOGGING_CATEGORY(lcMap)
Q_DECLARE_LOGGING_CATEGORY(lcVerdata)
Q_DECLARE_LOGGING_CATEGORY(lcLocalization)
Q_DECLARE_LOGGING_CATEGORY(lcShell)
