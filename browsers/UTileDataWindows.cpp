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

// A child window of the frame with the caption buttons given.
void showFramed(TfrmMain *owner, QWidget *window, Qt::WindowFlags buttons)
{
    owner->AddChildWindow(window, Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | buttons);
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
