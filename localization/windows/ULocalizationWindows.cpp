// Registers this layer's windows with the main window's commands and entry editors.
#include "ULocalizationWindows.h"

void RegisterLocalizationWindows()
{
}
