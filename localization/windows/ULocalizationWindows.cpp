// Registers this layer's windows with the main window's commands and entry editors.
#include "ULocalizationWindows.h"

#include "ULocalizationEditor.h"
#include "UMain.h"
#include "UMultimapEditor.h"

void RegisterLocalizationWindows()
{
    // Each click opens a new child window, freed when it closes.
    TfrmMain::RegisterWindowCommand(TWindowCommand::LocalizationEditor,
                                    [](TfrmMain *owner) { owner->AddChildWindow(new TfrmLocalizationEditor); });
    TfrmMain::RegisterWindowCommand(TWindowCommand::MultimapEditor, [](TfrmMain *owner) { owner->AddChildWindow(new TfrmMultimapEditor); });
}
