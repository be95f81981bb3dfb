// Message boxes, prompts, file dialogs, clipboard and drag and drop on Qt Widgets.
#include "UWindowing.h"

#include "USelectedItem.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDropEvent>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QMimeData>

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

QString defaultTitle()
{
    const QString name = QApplication::applicationDisplayName();
    return name.isEmpty() ? QStringLiteral("Tessarine") : name;
}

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
    }
    // Client files come in any letter case on case-sensitive file systems;
    // a filter naming "art.mul" must still offer "Art.mul".
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    dialog.setSizeGripEnabled(true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

TMessageResult MessageBox(QWidget *parent, TMessageKind kind, const QString &text, TMessageButtons buttons, const QString &title)
{
    const QString caption = title.isEmpty() ? defaultTitle() : title;
    if (messageHandler())
        return messageHandler()(kind, caption, text, buttons);
    QMessageBox::StandardButtons standard = QMessageBox::Ok;
    if (buttons == TMessageButtons::YesNo)
        standard = QMessageBox::Yes | QMessageBox::No;
    else if (buttons == TMessageButtons::SaveDiscardCancel)
        standard = QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel;
    QMessageBox box(iconOf(kind), caption, text, standard, parent);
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
    return MessageBox(parent, TMessageKind::Confirmation, text, TMessageButtons::YesNo) == TMessageResult::Yes;
}

bool InputQuery(QWidget *parent, const QString &title, const QString &prompt, QString &value)
{
    if (inputHandler())
        return inputHandler()(title, prompt, value);
    bool ok = false;
    const QString text = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, value, &ok);
    if (ok)
        value = text;
    return ok;
}

QString OpenFileName(QWidget *parent, const QString &title, const QString &filter, const QString &initial)
{
    return runFileDialog(TFileDialogKind::Open, parent, title, filter, initial);
}

QString SaveFileName(QWidget *parent, const QString &title, const QString &filter, const QString &initial)
{
    return runFileDialog(TFileDialogKind::Save, parent, title, filter, initial);
}

QString FolderName(QWidget *parent, const QString &title, const QString &initial)
{
    return runFileDialog(TFileDialogKind::Folder, parent, title, QString(), initial);
}

TMessageHandler SetMessageHandler(TMessageHandler handler)
{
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

QString TileMimeType()
{
    return QStringLiteral("application/x-tessarine-selection");
}

Qt::DropAction StartTileDrag(QWidget *source)
{
    auto *drag = new QDrag(source);
    auto *mime = new QMimeData;
    // Only a marker: the receiver reads the selection from the source itself.
    mime->setData(TileMimeType(), QByteArray());
    drag->setMimeData(mime);
    return drag->exec(Qt::CopyAction, Qt::CopyAction);
}

ITileFactory *TileFactoryOf(QObject *object)
{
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

} // namespace Windowing
