// Registers this layer's windows with the main window's commands and entry editors.
#include "UBrowserWindows.h"

#include "UTileDataWindows.h"

void RegisterBrowserWindows()
{
    RegisterTileDataWindows();
}
