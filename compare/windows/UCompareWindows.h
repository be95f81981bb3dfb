// Registers the Compare Clients window with the main window.
#pragma once

void RegisterCompareWindows();
