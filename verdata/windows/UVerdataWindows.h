// Registers this layer's windows with the main window's commands and entry editors.
#pragma once

class TfrmMain;
class TfrmSkerrow;
class TfrmStaticsToVerdata;
class TfrmVerdataEditor;
class TfrmVerdataMerge;

// Called once at start-up, before the main window is created.
void RegisterVerdataWindows();

// Each opens a new window: a child of `owner`, or a top-level window
// without one. The window frees itself when closed.
TfrmVerdataEditor *OpenVerdataEditor(TfrmMain *owner);
TfrmVerdataMerge *OpenMergeVerdata(TfrmMain *owner);
TfrmStaticsToVerdata *OpenStaticsToVerdata(TfrmMain *owner);
TfrmSkerrow *OpenCreatePatcher(TfrmMain *owner);
