// What the windows need of the GUI toolkit beyond plain widgets: message boxes,
// prompts, file dialogs, the clipboard and in-application drag and drop.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

class QAction;
class QDropEvent;
class QMenu;
class QUndoStack;
class QObject;
class QWidget;
class ITileFactory;

namespace Windowing {

enum class TMessageKind { Information, Warning, Error, Confirmation };
// SaveDiscardCancel answers Yes for Save, No for Discard and Cancel.
enum class TMessageButtons { Ok, YesNo, SaveDiscardCancel };
enum class TMessageResult { Ok, Yes, No, Cancel };

// Shows a modal message box and returns the button pressed. The title is the
// application's name unless one is given.
TMessageResult MessageBox(QWidget *parent, TMessageKind kind, const QString &text, TMessageButtons buttons = TMessageButtons::Ok,
                          const QString &title = {});
void ShowInformation(QWidget *parent, const QString &text);
void ShowWarning(QWidget *parent, const QString &text);
void ShowError(QWidget *parent, const QString &text);
// True only when the user answered Yes.
bool AskYesNo(QWidget *parent, const QString &text);

// A one-line input prompt; false when cancelled (value is then unchanged).
bool InputQuery(QWidget *parent, const QString &title, const QString &prompt, QString &value);

// OpenMany: several existing files at once; a handler answers with their
// paths separated by line feeds.
enum class TFileDialogKind { Open, Save, Folder, OpenMany };

// Kinds of files whose dialogs start where the user last found such a file:
// the folder chosen last time (settings section "Folders"), or else the
// client's folder (that of the files in section "Paths"). None starts
// where the initial name points, as Qt does.
enum class TFileFolder { None, Maps, Pictures, Verdata, Patchers, Localization, Multimaps, Multis };
// The name the dialog starts with: `initial` as given when it holds a full
// path (or the kind is None); otherwise `initial` (a name or pattern such as
// "*.mul", or nothing) inside the kind's start folder.
QString DialogStartPath(TFileFolder folder, const QString &initial);
// Remembers the folder of a chosen file (or the chosen folder) for the kind.
void RememberDialogFolder(TFileFolder folder, const QString &chosen, bool isFolder = false);

// filter uses Qt's syntax ("Bitmaps (*.bmp);;All files (*)"). Empty when
// cancelled. Open only accepts existing files.
QString OpenFileName(QWidget *parent, const QString &title, const QString &filter, const QString &initial = {},
                     TFileFolder folder = TFileFolder::None);
QString SaveFileName(QWidget *parent, const QString &title, const QString &filter, const QString &initial = {},
                     TFileFolder folder = TFileFolder::None);
QString FolderName(QWidget *parent, const QString &title, const QString &initial = {}, TFileFolder folder = TFileFolder::None);
// Several existing files, in the order the dialog gives them; empty when cancelled.
QStringList OpenFileNames(QWidget *parent, const QString &title, const QString &filter, const QString &initial = {},
                          TFileFolder folder = TFileFolder::None);

// Replacements for the modal dialogs, so that tests and scripted runs can answer
// them without a user. Passing an empty function restores the real dialogs.
using TMessageHandler =
    std::function<TMessageResult(TMessageKind kind, const QString &title, const QString &text, TMessageButtons buttons)>;
using TFileDialogHandler =
    std::function<QString(TFileDialogKind kind, const QString &title, const QString &filter, const QString &initial)>;
using TInputHandler = std::function<bool(const QString &title, const QString &prompt, QString &value)>;
TMessageHandler SetMessageHandler(TMessageHandler handler);
// True while a replacement for the message boxes is installed.
bool HasMessageHandler();
TFileDialogHandler SetFileDialogHandler(TFileDialogHandler handler);
TInputHandler SetInputHandler(TInputHandler handler);

// Clipboard.
void SetClipboardText(const QString &text);
QString ClipboardText();
bool ClipboardHasPicture();
QImage ClipboardPicture();
void SetClipboardPicture(const QImage &picture);

// Drag and drop inside the application. The drag carries no data of its own:
// a drop target asks the source widget for its selection.
QString TileMimeType();
// Starts a copy drag with `source` as the drag source; blocks until it ends.
Qt::DropAction StartTileDrag(QWidget *source);
// The selection interface of an object or of the nearest parent implementing it
// (a view's viewport reaches its view).
ITileFactory *TileFactoryOf(QObject *object);
// The selection interface of a drag that started in this application, or null.
ITileFactory *DragTileFactory(const QDropEvent *event);

// Undo and Redo of `stack` as actions of `owner`, named PREFIX + "Undo" and
// PREFIX + "Redo", their texts naming the command ("Undo Set Altitude"), with
// Ctrl+Z, and Ctrl+Y and Ctrl+Shift+Z. The keys act only while the focus is
// inside `owner`: several editors share one main window. Added to `menu` when
// one is given; owned by `owner`.
std::pair<QAction *, QAction *> AddUndoActions(QWidget *owner, QUndoStack *stack, const QString &prefix, QMenu *menu = nullptr);

// The file name a save dialog chose, with `suffix` ("mul") appended when it
// has none, as the dialogs' default extension does. When that completed name
// is an existing file the dialog did not ask about, asks before replacing
// it. Empty when the dialog was cancelled or the user declines.
QString CompletedSaveName(QWidget *parent, const QString &chosen, const QString &suffix);

} // namespace Windowing
