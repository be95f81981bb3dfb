// Registers this layer's windows with the main window's commands and entry editors.
#include "UBrowserWindows.h"

#include "UArtBrowser.h"
#include "UArtEditor.h"
#include "UGumpBrowser.h"
#include "UGumpEditor.h"
#include "UMain.h"
#include "USelectedItem.h"
#include "UTextureBrowser.h"
#include "UTextureEditor.h"
#include "UTileDataWindows.h"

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
}

} // namespace

void RegisterBrowserWindows()
{
    TfrmMain::RegisterWindowCommand(TWindowCommand::ArtBrowser, [](TfrmMain *owner) { addChild(owner, new TfrmArtBrowser); });
    TfrmMain::RegisterWindowCommand(TWindowCommand::GumpBrowser, [](TfrmMain *owner) { addChild(owner, new TfrmGumpBrowser); });
    TfrmMain::RegisterWindowCommand(TWindowCommand::TextureBrowser, [](TfrmMain *owner) { addChild(owner, new TfrmTextureBrowser); });
    TfrmMain::RegisterEntryEditor(stArt, [](TfrmMain *owner, TMulBlock *block) { owner->AddChildWindow(new TfrmArtEditor(block)); });
    TfrmMain::RegisterEntryEditor(stGump, [](TfrmMain *owner, TMulBlock *block) { owner->AddChildWindow(new TfrmGumpEditor(block)); });
    TfrmMain::RegisterEntryEditor(stTexture,
                                  [](TfrmMain *owner, TMulBlock *block) { owner->AddChildWindow(new TfrmTextureEditor(block)); });
    RegisterTileDataWindows();
}
