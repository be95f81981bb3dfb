// Message boxes, prompts, file dialogs, clipboard and drag and drop on Qt Widgets.
#include "UWindowing.h"

#include "DataFile.h"
#include "UData.h"
#include "UPaths.h"
#include "USelectedItem.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDrag>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QUndoStack>

#include <utility>

namespace Windowing {

namespace {

TMessageHandler &messageHandler()
{
    static TMessageHandler handler;
    return handler;
}

TFileDialogHandler &fileDialogHandler()
{
    static TFileDialogHandler handler;
    return handler;
}

TInputHandler &inputHandler()
{
    static TInputHandler handler;
    return handler;
}

// MessageBox uses this caption when it gets an empty title: the application's display name, or a
// fixed name when none is set.
QString defaultTitle()
{
    const QString name = QApplication::applicationDisplayName();
    return name.isEmpty() ? QStringLiteral("Tessarine") : name;
}

// Maps the message kinds onto Qt's icons: Error shows the Critical icon and Confirmation the
// Question icon. The last return only serves values outside the enumeration.
QMessageBox::Icon iconOf(TMessageKind kind)
{
    switch (kind) {
    case TMessageKind::Information:
        return QMessageBox::Information;
    case TMessageKind::Warning:
        return QMessageBox::Warning;
    case TMessageKind::Error:
        return QMessageBox::Critical;
    case TMessageKind::Confirmation:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// Forward declaration of the five-argument overload, so the six-argument overload can call it
// before it is defined.
QString runFileDialog(TFileDialogKind kind, QWidget *parent, const QString &title, const QString &filter, const QString &initial);

// Settings section where each TFileFolder kind keeps its last folder, under the key that folderKey
// gives.
const QString FoldersSection = QStringLiteral("Folders");

// Key under FoldersSection for a folder kind. None, and any value outside the enumeration, gives
// an empty key.
QString folderKey(TFileFolder folder)
{
    switch (folder) {
    case TFileFolder::None:
        break;
    case TFileFolder::Maps:
        return QStringLiteral("Maps");
    case TFileFolder::Pictures:
        return QStringLiteral("Pictures");
    case TFileFolder::Verdata:
        return QStringLiteral("Verdata");
    case TFileFolder::Patchers:
        return QStringLiteral("Patchers");
    case TFileFolder::Localization:
        return QStringLiteral("Localization");
    case TFileFolder::Multimaps:
        return QStringLiteral("Multimaps");
    case TFileFolder::Multis:
        return QStringLiteral("Multis");
    }
    return {};
}

// The main data module's settings file, or null while dmMain does not exist; then nothing is read
// or remembered.
TDataFile *settings()
{
    return dmMain ? dmMain->DataFile : nullptr;
}

// The folder of the first configured client file whose folder exists.
QString clientFolder(TDataFile &file)
{
    // Walks PathSettings in order and skips keys with an empty path or a missing folder, so the
    // first usable entry wins. If the first key is empty and the second names "/c/art.mul" in an
    // existing folder, the result is "/c".
    for (const TPathSetting &setting : PathSettings) {
        const QString path = file.ReadString(PathsSection, QString::fromUtf16(setting.Key));
        if (path.isEmpty())
            continue;
        const QFileInfo info(path);
        if (info.absoluteDir().exists())
            return info.absolutePath();
    }
    return {};
}

// A dialog kind starts in its remembered folder if that is still a directory, else in the client
// folder, else nowhere (empty).
QString startFolder(TFileFolder folder)
{
    TDataFile *file = settings();
    if (!file)
        return {};
    const QString remembered = file->ReadString(FoldersSection, folderKey(folder));
    // A remembered folder that has since been removed falls through to the client folder.
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir())
        return remembered;
    return clientFolder(*file);
}

// Wraps the dialog with folder memory. DialogStartPath gives the start path, and only a non-empty
// answer goes to RememberDialogFolder, so a cancel keeps the old folder.
QString runFileDialog(TFileDialogKind kind, QWidget *parent, const QString &title, const QString &filter, const QString &initialName,
                      TFileFolder folder)
{
    const QString initial = DialogStartPath(folder, initialName);
    const QString chosen = runFileDialog(kind, parent, title, filter, initial);
    // An OpenMany answer holds paths separated by line feeds, so only the first path names the
    // folder. For Folder the chosen path is the folder itself.
    if (!chosen.isEmpty())
        RememberDialogFolder(folder, kind == TFileDialogKind::OpenMany ? chosen.section(u'\n', 0, 0) : chosen,
                             kind == TFileDialogKind::Folder);
    return chosen;
}

// An installed handler answers instead of the dialog. It gets the start path already computed as
// `initial`, but not the parent widget.
QString runFileDialog(TFileDialogKind kind, QWidget *parent, const QString &title, const QString &filter, const QString &initial)
{
    if (fileDialogHandler())
        return fileDialogHandler()(kind, title, filter, initial);
    QFileDialog dialog(parent, title, initial, filter);
    switch (kind) {
    case TFileDialogKind::Open:
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        break;
    case TFileDialogKind::Save:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        break;
    case TFileDialogKind::Folder:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        break;
    case TFileDialogKind::OpenMany:
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        break;
    }
    // Client files come in any letter case on case-sensitive file systems;
    // a filter naming "art.mul" must still offer "Art.mul".
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    dialog.setSizeGripEnabled(true);
    // A rejected dialog or an empty selection returns an empty string, which every caller reads as
    // cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    // Several files are joined with line feeds so one QString can carry them, also through the
    // handler's signature. OpenFileNames splits them again.
    return kind == TFileDialogKind::OpenMany ? dialog.selectedFiles().join(u'\n') : dialog.selectedFiles().constFirst();
}

} // namespace

// A non-empty title wins over defaultTitle. An installed handler gets the final caption and its
// answer is returned without showing a box.
TMessageResult MessageBox(QWidget *parent, TMessageKind kind, const QString &text, TMessageButtons buttons, const QString &title)
{
    const QString caption = title.isEmpty() ? defaultTitle() : title;
    if (messageHandler())
        return messageHandler()(kind, caption, text, buttons);
    // Ok alone is the button set for TMessageButtons::Ok.
    QMessageBox::StandardButtons shown = QMessageBox::Ok;
    if (buttons == TMessageButtons::YesNo)
        shown = QMessageBox::Yes | QMessageBox::No;
    else if (buttons == TMessageButtons::SaveDiscardCancel)
        shown = QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel;
    QMessageBox box(iconOf(kind), caption, text, shown, parent);
    // Save maps to Yes and Discard to No, so callers test the same results for both button sets.
    // Closing the box, Cancel or any other button gives Cancel.
    switch (box.exec()) {
    case QMessageBox::Yes:
    case QMessageBox::Save:
        return TMessageResult::Yes;
    case QMessageBox::No:
    case QMessageBox::Discard:
        return TMessageResult::No;
    case QMessageBox::Ok:
        return TMessageResult::Ok;
    default:
        return TMessageResult::Cancel;
    }
}

void ShowInformation(QWidget *parent, const QString &text)
{
    MessageBox(parent, TMessageKind::Information, text);
}

void ShowWarning(QWidget *parent, const QString &text)
{
    MessageBox(parent, TMessageKind::Warning, text);
}

void ShowError(QWidget *parent, const QString &text)
{
    MessageBox(parent, TMessageKind::Error, text);
}

bool AskYesNo(QWidget *parent, const QString &text)
{
    // Closing the box, or any answer but Yes, gives false.
    return MessageBox(parent, TMessageKind::Confirmation, text, TMessageButtons::YesNo) == TMessageResult::Yes;
}

bool InputQuery(QWidget *parent, const QString &title, const QString &prompt, QString &value)
{
    // The handler may change value itself, and its result is passed on unchanged.
    if (inputHandler())
        return inputHandler()(title, prompt, value);
    bool ok = false;
    // value prefills the line. It is assigned only when ok is true, so a cancel leaves it as it
    // was.
    const QString text = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, value, &ok);
    if (ok)
        value = text;
    return ok;
}

QString DialogStartPath(TFileFolder folder, const QString &initial)
{
    if (folder == TFileFolder::None || (!initial.isEmpty() && QFileInfo(initial).isAbsolute()))
        return initial;
    const QString start = startFolder(folder);
    if (start.isEmpty())
        return initial;
    return initial.isEmpty() ? start : QDir(start).filePath(initial);
}

void RememberDialogFolder(TFileFolder folder, const QString &chosen, bool isFolder)
{
    TDataFile *file = settings();
    if (folder == TFileFolder::None || chosen.isEmpty() || !file)
        return;
    // For a file the remembered folder is its parent; for a folder choice it is the folder itself.
    // Both are made absolute.
    const QString place = isFolder ? QFileInfo(chosen).absoluteFilePath() : QFileInfo(chosen).absolutePath();
    // Writes only when the value differs, so repeated choices in the same folder leave the
    // settings file untouched.
    if (file->ReadString(FoldersSection, folderKey(folder)) != place)
        file->WriteString(FoldersSection, folderKey(folder), place);
}

QString OpenFileName(QWidget *parent, const QString &title, const QString &filter, const QString &initial, TFileFolder folder)
{
    return runFileDialog(TFileDialogKind::Open, parent, title, filter, initial, folder);
}

QString SaveFileName(QWidget *parent, const QString &title, const QString &filter, const QString &initial, TFileFolder folder)
{
    return runFileDialog(TFileDialogKind::Save, parent, title, filter, initial, folder);
}

QString FolderName(QWidget *parent, const QString &title, const QString &initial, TFileFolder folder)
{
    return runFileDialog(TFileDialogKind::Folder, parent, title, QString(), initial, folder);
}

QStringList OpenFileNames(QWidget *parent, const QString &title, const QString &filter, const QString &initial, TFileFolder folder)
{
    const QString chosen = runFileDialog(TFileDialogKind::OpenMany, parent, title, filter, initial, folder);
    // A cancelled dialog gives an empty list. SkipEmptyParts drops empty pieces from the joined
    // answer.
    return chosen.isEmpty() ? QStringList() : chosen.split(u'\n', Qt::SkipEmptyParts);
}

bool HasMessageHandler()
{
    return static_cast<bool>(messageHandler());
}

TMessageHandler SetMessageHandler(TMessageHandler handler)
{
    // std::exchange installs the new handler and returns the old one, so a caller can put it back
    // later.
    return std::exchange(messageHandler(), std::move(handler));
}

TFileDialogHandler SetFileDialogHandler(TFileDialogHandler handler)
{
    return std::exchange(fileDialogHandler(), std::move(handler));
}

TInputHandler SetInputHandler(TInputHandler handler)
{
    return std::exchange(inputHandler(), std::move(handler));
}

void SetClipboardText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

QString ClipboardText()
{
    return QGuiApplication::clipboard()->text();
}

bool ClipboardHasPicture()
{
    // The clipboard may hold no MIME data at all, hence the null check before hasImage.
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasImage();
}

QImage ClipboardPicture()
{
    return QGuiApplication::clipboard()->image();
}

void SetClipboardPicture(const QImage &picture)
{
    QGuiApplication::clipboard()->setImage(picture);
}

// Marker type that StartTileDrag puts on its drags, so drop targets can recognise drags from this
// application.
QString TileMimeType()
{
    return QStringLiteral("application/x-tessarine-selection");
}

Qt::DropAction StartTileDrag(QWidget *source)
{
    // The drag is parented to source. exec runs a nested event loop until the drop or cancel and
    // returns the action taken; Copy is the only action offered and the default.
    auto *drag = new QDrag(source);
    auto *mime = new QMimeData;
    // Only a marker: the receiver reads the selection from the source itself.
    mime->setData(TileMimeType(), QByteArray());
    drag->setMimeData(mime);
    return drag->exec(Qt::CopyAction, Qt::CopyAction);
}

ITileFactory *TileFactoryOf(QObject *object)
{
    // Walks from the object up through its parents and returns the first one that implements
    // ITileFactory, so a drop on a viewport finds its view. Returns null when none does.
    for (QObject *o = object; o; o = o->parent()) {
        if (auto *factory = dynamic_cast<ITileFactory *>(o))
            return factory;
    }
    return nullptr;
}

ITileFactory *DragTileFactory(const QDropEvent *event)
{
    // source() is empty for drags from other processes, which carry nothing usable.
    return event ? TileFactoryOf(event->source()) : nullptr;
}

// owner and stack must not be null. Both actions come from the stack, so their texts and enabled
// states follow it, and the shortcut context limits their keys to owner and its children.
std::pair<QAction *, QAction *> AddUndoActions(QWidget *owner, QUndoStack *stack, const QString &prefix, QMenu *menu)
{
    QAction *undo = stack->createUndoAction(owner);
    undo->setObjectName(prefix + QStringLiteral("Undo"));
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    QAction *redo = stack->createRedoAction(owner);
    redo->setObjectName(prefix + QStringLiteral("Redo"));
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    // Each action is added to owner so its shortcut works there, and to menu only when one is
    // given.
    for (QAction *a : {undo, redo}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        owner->addAction(a);
        if (menu)
            menu->addAction(a);
    }
    return {undo, redo};
}

// An empty choice (a cancelled dialog) stays empty, and a name with any suffix is kept as typed.
// For example, "/m/map" with suffix "mul" becomes "/m/map.mul". If that file exists and the user
// answers No, the result is empty.
QString CompletedSaveName(QWidget *parent, const QString &chosen, const QString &suffix)
{
    if (chosen.isEmpty())
        return {};
    if (!QFileInfo(chosen).suffix().isEmpty())
        return chosen;
    const QString completed = chosen + u'.' + suffix;
    if (QFileInfo::exists(completed) &&
        !Windowing::AskYesNo(parent, QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(completed)))
        return {};
    return completed;
}

} // namespace Windowing
