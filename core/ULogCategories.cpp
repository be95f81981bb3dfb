// The logging categories; debug lines of all of them are off unless the program is started with /DEBUG.
#include "ULogCategories.h"

Q_LOGGING_CATEGORY(lcCore, "tess.core", QtInfoMsg)
Q_LOGGING_CATEGORY(lcFormats, "tess.formats", QtInfoMsg)
Q_LOGGING_CATEGORY(lcMap, "tess.map", QtInfoMsg)
Q_LOGGING_CATEGORY(lcVerdata, "tess.verdata", QtInfoMsg)
Q_LOGGING_CATEGORY(lcLocalization, "tess.localization", QtInfoMsg)
Q_LOGGING_CATEGORY(lcShell, "tess.shell", QtInfoMsg)
