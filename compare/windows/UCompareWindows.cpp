// Registers the Compare Clients window with the main window.
#include "UCompareWindows.h"

#include "UCompareClients.h"
#include "UComparePatch.h"
#include "UMain.h"

#include <QMdiSubWindow>

void RegisterCompareWindows()
{
    // Installs CreatePatchBetween as the handler Compare Clients windows use to create a patch; it
    // is set before the command that opens them is registered.
    TfrmCompareClients::SetCreatePatchHandler(&CreatePatchBetween);
    // Each call builds a new window, adds it to the main window as a child at the window's own
    // default size, then lets the main window place it.
    TfrmMain::RegisterWindowCommand(TWindowCommand::CompareClients, [](TfrmMain *owner) {
        auto *window = new TfrmCompareClients;
        const QSize size = window->size();
        QMdiSubWindow *sub = owner->AddChildWindow(window, {}, size);
        owner->PlaceChildWindow(sub);
    });
}
