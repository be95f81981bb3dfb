// Registers this layer's windows with the main window's commands and entry editors.
#include "ULocalizationWindows.h"

#include "ULocalizationEditor.h"
#include "UMain.h"
#include "UMultimapEditor.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

// A child window as large as it likes to be, as far as the frame has room.
void addChild(TfrmMain *owner, QWidget *window, QSize wanted)
{
    owner->AddChildWindow(window, {}, wanted);
}

} // namespace

void RegisterLocalizationWindows()
{
    // Each click opens a new child window, freed when it closes.
    TfrmMain::RegisterWindowCommand(TWindowCommand::LocalizationEditor,
                                    [](TfrmMain *owner) { addChild(owner, new TfrmLocalizationEditor, QSize(640, 480)); });
    TfrmMain::RegisterWindowCommand(TWindowCommand::MultimapEditor,
                                    [](TfrmMain *owner) { addChild(owner, new TfrmMultimapEditor, QSize(640, 480)); });
}
