// The logging categories. Only warnings and errors by default, so the command-line program stays quiet; the
// editor's log turns on information lines (and debug lines with /DEBUG).
#include "ULogCategories.h"

Q_LOGGING_CATEGORY(lcCore, "tess.core", QtWarningMsg)
Q_LOGGING_CATEGORY(lcFormats, "tess.formats", QtWarningMsg)
Q_LOGGING_CATEGORY(lcMap, "tess.map", QtWarningMsg)
Q_LOGGING_CATEGORY(lcVerdata, "tess.verdata", QtWarningMsg)
Q_LOGGING_CATEGORY(lcLocalization, "tess.localization", QtWarningMsg)
Q_LOGGING_CATEGORY(lcShell, "tess.shell", QtWarningMsg)
