// Registers this layer's windows with the main window's commands and entry editors.
#pragma once

// Called once at start-up, before the main window is created.
void RegisterLocalizationWindows();
