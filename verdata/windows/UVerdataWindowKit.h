// Small services the verdata windows share: child windows, save names, progress, errors.
#pragma once

#include "UPatchProgram.h"
#include "UWindowing.h"

#include <QString>
#include <functional>

class QMdiSubWindow;
class QProgressBar;
class QWidget;
class TfrmMain;

namespace VerdataWindowKit {

// Shows `window` as a child of the main window when there is one (it frees
// itself when closed), otherwise as a top-level window. `flags`, when not
// 0, replace the child frame's window flags (fixed borders). Returns the
// child frame or null.
QMdiSubWindow *ShowWindow(TfrmMain *owner, QWidget *window, Qt::WindowFlags flags = {});

using Windowing::CompletedSaveName;

// A progress callback over the main window's progress bar (none without a
// main window). Counts wider than int are scaled.
TVerdataProgress MainProgress();
void ResetMainProgress();

// A progress callback over `bar` that repaints it and lets pending events
// (but no user input) be processed now and then, so long runs keep painting.
TVerdataProgress BarProgress(QProgressBar *bar);

// Runs `work`; an error it raises is shown with its message (naming file and
// entry) and false returned.
bool Attempt(QWidget *parent, const std::function<void()> &work);
// Runs `work` and returns the message of the error it raised, or an empty text.
QString ErrorOf(const std::function<void()> &work);

// Before a patch program is written: when the editor's own client keeps art
// or gumps in UOP containers, which verdata cannot reach and the patch
// program refuses, the user is told so and asked whether to go on. True to
// go on (always, for a client with the classic files).
bool ConfirmPatcherForEditorClient(QWidget *parent);
// The folder of the client the editor works on (that of its art files);
// empty when no client is loaded.
QString EditorClientFolder();

} // namespace VerdataWindowKit
