// Registers this layer's windows with the main window's commands and entry editors.
#include "UVerdataWindows.h"

#include "UCreatePatcherWindow.h"
#include "UMain.h"
#include "UStaticsToVerdataWindow.h"
#include "UVerdataEditor.h"
#include "UVerdataMergeWindow.h"
#include "UVerdataWindowKit.h"

#include <QMdiSubWindow>

namespace {

// Fixed frames: no maximise button, and no sizing since the windows are of fixed size.
constexpr Qt::WindowFlags fixedSingle =
    Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
constexpr Qt::WindowFlags toolWindow = Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

} // namespace

TfrmVerdataEditor *OpenVerdataEditor(TfrmMain *owner)
{
    auto *window = new TfrmVerdataEditor;
    // Room for a screenful of lines; the frame would otherwise take the list's small size hint.
    if (owner)
        owner->AddChildWindow(window, {}, QSize(320, 420));
    else
        VerdataWindowKit::ShowWindow(owner, window);
    return window;
}

TfrmVerdataMerge *OpenMergeVerdata(TfrmMain *owner)
{
    auto *window = new TfrmVerdataMerge;
    VerdataWindowKit::ShowWindow(owner, window, fixedSingle);
    return window;
}

TfrmStaticsToVerdata *OpenStaticsToVerdata(TfrmMain *owner)
{
    auto *window = new TfrmStaticsToVerdata;
    VerdataWindowKit::ShowWindow(owner, window, toolWindow);
    return window;
}

TfrmSkerrow *OpenCreatePatcher(TfrmMain *owner)
{
    auto *window = new TfrmSkerrow;
    VerdataWindowKit::ShowWindow(owner, window, fixedSingle);
    return window;
}

void RegisterVerdataWindows()
{
    TfrmMain::RegisterWindowCommand(TWindowCommand::VerdataEditor, [](TfrmMain *owner) { OpenVerdataEditor(owner); });
    TfrmMain::RegisterWindowCommand(TWindowCommand::MergeVerdata, [](TfrmMain *owner) { OpenMergeVerdata(owner); });
    TfrmMain::RegisterWindowCommand(TWindowCommand::StaticsToVerdata, [](TfrmMain *owner) { OpenStaticsToVerdata(owner); });
    TfrmMain::RegisterWindowCommand(TWindowCommand::CreatePatcher, [](TfrmMain *owner) { OpenCreatePatcher(owner); });
}
