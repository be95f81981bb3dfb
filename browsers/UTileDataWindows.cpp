// Registers the tile data editor and the new wearable wizard with the main window.
#include "UTileDataWindows.h"

#include "UMain.h"
#include "UMulFilesModel.h"
#include "UNewWearableWizard.h"
#include "UTileDataEditor.h"
#include "UTiledata.h"
#include "UWindowing.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

// A child window of the frame like AddChildWindow makes, with the caption
// buttons given; the flags go in before the frame is first shown, as the
// frame lays itself out from them.
void showFramed(TfrmMain *owner, QWidget *window, Qt::WindowFlags buttons)
{
    window->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow *frame = owner->mdiClient->addSubWindow(window, Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | buttons);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->show();
    // In an area smaller than the window the placement pushes it past the
    // left or top edge; keep its caption and left side reachable.
    if (frame->x() < 0 || frame->y() < 0)
        frame->move(qMax(0, frame->x()), qMax(0, frame->y()));
}

void openTileDataEditor(TfrmMain *owner, TMulBlock *block)
{
    auto *entry = dynamic_cast<TTileData *>(block);
    if (!entry) {
        // Not a record this editor can show: give it back untouched.
        ReleaseBlock(block);
        return;
    }
    // A tool-window frame: no maximising, sized to its controls.
    showFramed(owner, new TfrmTileDataEditor(owner, entry), Qt::WindowCloseButtonHint);
}

void openNewWearableWizard(TfrmMain *owner)
{
    // A fixed single border with minimise and close buttons only.
    showFramed(owner, new TfrmNewWearableWizard, Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
}

} // namespace

void RegisterTileDataWindows()
{
    TfrmMain::RegisterEntryEditor(stTileData, openTileDataEditor);
    TfrmMain::RegisterWindowCommand(TWindowCommand::AddWearable, openNewWearableWizard);
}
