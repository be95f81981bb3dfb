// Registers the tile data editor and the new wearable wizard with the main window.
#include "UTileDataWindows.h"

#include "UMain.h"
#include "UMulFilesModel.h"
#include "UNewWearableWizard.h"
#include "UTileDataEditor.h"
#include "UTiledata.h"
#include "UWindowing.h"

#include <QMdiSubWindow>

namespace {

void openTileDataEditor(TfrmMain *owner, TMulBlock *block)
{
    auto *entry = dynamic_cast<TTileData *>(block);
    if (!entry) {
        // Not a record this editor can show: give it back untouched.
        ReleaseBlock(block);
        return;
    }
    auto *editor = new TfrmTileDataEditor(owner, entry);
    QMdiSubWindow *frame = owner->AddChildWindow(editor);
    // A tool-window frame: no maximising, sized to its controls.
    frame->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    frame->adjustSize();
    frame->show();
}

void openNewWearableWizard(TfrmMain *owner)
{
    auto *wizard = new TfrmNewWearableWizard;
    QMdiSubWindow *frame = owner->AddChildWindow(wizard);
    // A fixed single border with minimise and close buttons only.
    frame->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint);
    frame->adjustSize();
    frame->show();
}

} // namespace

void RegisterTileDataWindows()
{
    TfrmMain::RegisterEntryEditor(stTileData, openTileDataEditor);
    TfrmMain::RegisterWindowCommand(TWindowCommand::AddWearable, openNewWearableWizard);
}
