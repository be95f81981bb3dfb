// Registers the tile data editor and the new wearable wizard with the main window.
#pragma once

// Called once at start-up, before the main window is created.
void RegisterTileDataWindows();
