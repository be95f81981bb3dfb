// Registers this layer's windows with the main window's commands and entry editors.
#include "UMapWindows.h"

#include "UMapOpenWindows.h"

void RegisterMapWindows()
{
    RegisterMapOpenWindows();
}
