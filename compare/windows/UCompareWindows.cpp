// Registers the Compare Clients window with the main window.
#include "UCompareWindows.h"

#include "UCompareClients.h"
#include "UMain.h"

#include <QMdiSubWindow>

void RegisterCompareWindows()
{
    TfrmMain::RegisterWindowCommand(TWindowCommand::CompareClients, [](TfrmMain *owner) {
        auto *window = new TfrmCompareClients;
        const QSize size = window->size();
        QMdiSubWindow *sub = owner->AddChildWindow(window, {}, size);
        owner->PlaceChildWindow(sub);
    });
}
