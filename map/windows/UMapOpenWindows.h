// Registers the Open Map and Create Map windows with the main window's commands.
#pragma once

// Called from RegisterMapWindows at start-up, before the main window is created.
void RegisterMapOpenWindows();
