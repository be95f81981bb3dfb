// Registers this layer's windows with the main window's commands and entry editors.
#include "UBrowserWindows.h"

#include "UArtBrowser.h"
#include "UArtEditor.h"
#include "UGumpBrowser.h"
#include "UGumpEditor.h"
#include "UHueEditor.h"
#include "UMain.h"
#include "USelectedItem.h"
#include "UTextureBrowser.h"
#include "UTextureEditor.h"
#include "UTileDataTable.h"
#include "UTileDataWindows.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

// Makes `window` a child of the frame at its design size (a sub-window
// otherwise starts at the size hint of its contents).
void addChild(TfrmMain *owner, QWidget *window)
{
    const QSize size = window->size();
    const QSize minimum = window->minimumSize();
    window->setMinimumSize(size);
    QMdiSubWindow *sub = owner->AddChildWindow(window);
    sub->adjustSize();
    window->setMinimumSize(minimum);
    owner->PlaceChildWindow(sub);
}

// An image editor fits itself to its picture and cannot be resized, so its
// frame is a tool window's: a caption with a close button, no minimise or
// maximise.
void openEditor(TfrmMain *owner, QWidget *editor)
{
    owner->AddChildWindow(editor, Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}

} // namespace

void RegisterBrowserWindows()
{
    TfrmMain::RegisterWindowCommand(TWindowCommand::ArtBrowser, [](TfrmMain *owner) { addChild(owner, new TfrmArtBrowser); });
    TfrmMain::RegisterWindowCommand(TWindowCommand::GumpBrowser, [](TfrmMain *owner) { addChild(owner, new TfrmGumpBrowser); });
    TfrmMain::RegisterWindowCommand(TWindowCommand::TextureBrowser, [](TfrmMain *owner) { addChild(owner, new TfrmTextureBrowser); });
    TfrmMain::RegisterWindowCommand(TWindowCommand::Hues, [](TfrmMain *owner) { addChild(owner, new TfrmHues); });
    TfrmMain::RegisterWindowCommand(TWindowCommand::TileDataTable, [](TfrmMain *owner) { addChild(owner, new TfrmTileDataTable); });
    TfrmMain::RegisterEntryEditor(stArt, [](TfrmMain *owner, TMulBlock *block) { openEditor(owner, new TfrmArtEditor(block)); });
    TfrmMain::RegisterEntryEditor(stGump, [](TfrmMain *owner, TMulBlock *block) { openEditor(owner, new TfrmGumpEditor(block)); });
    TfrmMain::RegisterEntryEditor(stTexture, [](TfrmMain *owner, TMulBlock *block) { openEditor(owner, new TfrmTextureEditor(block)); });
    RegisterTileDataWindows();
}
