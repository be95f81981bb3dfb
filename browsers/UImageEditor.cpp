// The shared window of the art, gump and texture editors.
#include "UImageEditor.h"

#include "UGraphicHelper.h"
#include "UMulBlock.h"
#include "UMulError.h"
#include "UPictureExport.h"
#include "UPictureImport.h"
#include "UUndoStack.h"
#include "UWindowing.h"

#include <QDir>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <algorithm>
#include <tuple>

namespace {

// The picture sits at x 8, y 64, below the menu bar and the Width/Height row (edits at y 32, 21
// high, ending at 53); the button panel at the bottom is 41 high.
constexpr int ImageLeft = 8;
constexpr int ImageTop = 64;
constexpr int ButtonPanelHeight = 41;

// Builds the open filter once, in a function-local static: bmp, png, then one "*.ext" pattern for
// each format QImageReader reports. For example, formats bmp and png give the third entry "All
// pictures (*.bmp *.png)".
const QString &openFilter()
{
    static const QString filter = QStringLiteral("Bitmap (*.bmp);;PNG image (*.png);;All pictures (%1)").arg([] {
        QStringList patterns;
        for (const QByteArray &format : QImageReader::supportedImageFormats())
            patterns.append(QStringLiteral("*.") + QString::fromLatin1(format));
        return patterns.join(u' ');
    }());
    return filter;
}

// Lists only bmp and png, the two formats SaveToBitmap writes.
const QString &saveFilter()
{
    static const QString filter = QStringLiteral("Bitmap (*.bmp);;PNG image (*.png);;All pictures (*.bmp *.png)");
    return filter;
}

} // namespace

// One replacement of the picture; QImage shares its pixels, so both states
// cost only what the pictures hold anyway.
class TPictureCommand : public TUndoCommand
{
public:
    // The command does not own m_editor; Undo and Redo call back into it, so the editor must still
    // exist whenever the stack runs the command.
    TPictureCommand(TfrmImageEditor *editor, const QImage &before, const QImage &after, const QString &text)
        : TUndoCommand(text)
        , m_editor(editor)
        , m_before(before)
        , m_after(after)
    {
    }
    // The cost is the object plus both pictures' pixel bytes. A null QImage has size 0, so a Clear
    // step costs only its before picture.
    qint64 Bytes() const override { return qint64(sizeof *this) + m_before.sizeInBytes() + m_after.sizeInBytes(); }

protected:
    // Both directions go through showPicture rather than replacePicture, so undoing or redoing
    // pushes no further command.
    void Undo() override { m_editor->showPicture(m_before); }
    void Redo() override { m_editor->showPicture(m_after); }

private:
    TfrmImageEditor *m_editor;
    QImage m_before;
    QImage m_after;
};

// createGui must run first, because fitToPicture sets the text and geometry of widgets that
// createGui creates.
TfrmImageEditor::TfrmImageEditor(TMulBlock *entry, const QImage &picture, const TStyle &style, QWidget *parent)
    : QWidget(parent)
    , m_entry(entry)
    , m_picture(picture)
    , m_style(style)
{
    createGui();
    fitToPicture();
}

TfrmImageEditor::~TfrmImageEditor()
{
    ReleaseBlock(m_entry);
}

void TfrmImageEditor::createGui()
{
    setWindowTitle(m_style.Caption);
    QPalette p = palette();

    tbMainMenu = new QMenuBar(this);
    tbMainMenu->setObjectName(QStringLiteral("tbMainMenu"));
    QMenu *file = tbMainMenu->addMenu(m_style.MenuCaption);
    file->setObjectName(QStringLiteral("tbmFile"));
    mniLoad = file->addAction(QStringLiteral("&Load from Bitmap"), this, &TfrmImageEditor::LoadFromBitmap);
    mniLoad->setObjectName(QStringLiteral("mniLoad"));
    mniSave = file->addAction(QStringLiteral("&Save to Bitmap"), this, &TfrmImageEditor::SaveToBitmap);
    mniSave->setObjectName(QStringLiteral("mniSave"));
    tbmEdit = tbMainMenu->addMenu(QStringLiteral("&Edit"));
    tbmEdit->setObjectName(QStringLiteral("tbmEdit"));
    UndoStack = new TUndoStack(this);
    // AddUndoActions returns the undo and redo actions as a pair, unpacked here into the two
    // members.
    std::tie(mniUndo, mniRedo) = Windowing::AddUndoActions(this, UndoStack, QStringLiteral("mni"), tbmEdit);
    tbmEdit->addSeparator();
    mniCopy = tbmEdit->addAction(QStringLiteral("&Copy"), this, &TfrmImageEditor::CopyPicture);
    mniCopy->setObjectName(QStringLiteral("mniCopy"));
    mniPaste = tbmEdit->addAction(QStringLiteral("&Paste"), this, &TfrmImageEditor::PastePicture);
    mniPaste->setObjectName(QStringLiteral("mniPaste"));
    tbmEdit->addSeparator();
    mniClear = tbmEdit->addAction(QStringLiteral("C&lear"), this, &TfrmImageEditor::ClearPicture);
    mniClear->setObjectName(QStringLiteral("mniClear"));
    // The Paste item's enabled state is refreshed each time the Edit menu opens, so it follows the
    // clipboard at that moment; PastePicture still checks again on its own.
    connect(tbmEdit, &QMenu::aboutToShow, this, [this] { mniPaste->setEnabled(Windowing::ClipboardHasPicture()); });

    // The labels and edits keep their design places (labels at 8 and 128,
    // edits at 48 and 168) while the labels' text fits in front of the edits;
    // a wider font moves each edit right of its label instead of covering it.
    constexpr int EditTop = 32;
    constexpr int EditHeight = 21;
    constexpr int LabelGap = 4;
    // A label is as wide as its sizeHint at the current font, so its right edge shows how far its
    // text reaches.
    const auto makeLabel = [&](const QString &text, int x) {
        auto *label = new QLabel(text, this);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setGeometry(x, EditTop, label->sizeHint().width(), EditHeight);
        return label;
    };
    // The edit goes at its design x, or just past its label plus the 4-pixel gap if that is
    // further. For example, a label at 8 that is 45 wide has right edge 52, so the edit moves from
    // 48 to 57.
    const auto makeEdit = [&](const QString &name, int x, const QLabel *label) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setReadOnly(true);
        // Read-only edits get the button-face colour as their base, so they read as display
        // fields.
        QPalette face = edit->palette();
        face.setColor(QPalette::Base, p.color(QPalette::Button));
        edit->setPalette(face);
        edit->setGeometry(std::max(x, label->geometry().right() + 1 + LabelGap), EditTop, 65, EditHeight);
        return edit;
    };
    QLabel *lblWidth = makeLabel(QStringLiteral("Width:"), 8);
    edWidth = makeEdit(QStringLiteral("edWidth"), 48, lblWidth);
    // With edWidth at 48 and 65 wide, its right edge is 112, and 112+1+15 gives exactly 128. A
    // wider font pushes the Height label on by the same amount.
    QLabel *lblHeight = makeLabel(QStringLiteral("Height:"), std::max(128, edWidth->geometry().right() + 1 + 15));
    edHeight = makeEdit(QStringLiteral("edHeight"), 168, lblHeight);
    lblWidth->setObjectName(QStringLiteral("lblWidth"));
    lblHeight->setObjectName(QStringLiteral("lblHeight"));

    imgPicture = new QLabel(this);
    imgPicture->setObjectName(m_style.ImageName);

    pnlButtons = new QWidget(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    btnOK = new QPushButton(QStringLiteral("OK"), pnlButtons);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), pnlButtons);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOK, &QPushButton::clicked, this, &TfrmImageEditor::OkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmImageEditor::CancelClick);
}

void TfrmImageEditor::fitToPicture()
{
    edHeight->setText(QString::number(m_picture.height()));
    edWidth->setText(QString::number(m_picture.width()));
    // The window is wide enough for the picture plus 8 on each side, or for the edit row,
    // whichever is wider. For example, a picture 44 wide with edHeight at 168 gives max(60, 241) =
    // 241; centred, the picture starts at (241-44)/2 = 98.
    const int width = std::max(ImageLeft + m_picture.width() + 8, edHeight->x() + edHeight->width() + 8);
    const int height = ImageTop + m_picture.height() + 8 + ButtonPanelHeight + m_style.BottomMargin;
    const int left = m_style.Centred ? (width - m_picture.width()) / 2 : ImageLeft;
    // A null picture gets an empty pixmap, a 0x0 label that is hidden, and a window sized to the
    // edit row alone.
    imgPicture->setPixmap(m_picture.isNull() ? QPixmap() : QPixmap::fromImage(m_picture));
    imgPicture->setGeometry(left, ImageTop, m_picture.width(), m_picture.height());
    imgPicture->setVisible(!m_picture.isNull());
    tbMainMenu->setGeometry(0, 0, width, tbMainMenu->sizeHint().height());
    pnlButtons->setGeometry(0, height - ButtonPanelHeight, width, ButtonPanelHeight);
    btnOK->setGeometry(width / 2 - 80, 8, 75, 25);
    btnCancel->setGeometry(width / 2 + 5, 8, 75, 25);
    setFixedSize(width, height);
    // The widget has a fixed size, so the hosting MDI frame is resized to follow it after every
    // picture change.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->adjustSize();
}

bool TfrmImageEditor::Modified() const
{
    // Modified follows the undo stack: undoing back to the clean state counts as unmodified again.
    return !UndoStack->isClean();
}

void TfrmImageEditor::showPicture(const QImage &picture)
{
    m_picture = picture;
    fitToPicture();
}

void TfrmImageEditor::replacePicture(const QImage &picture, const QString &text)
{
    // The command's before state is whatever m_picture holds at push time.
    UndoStack->Push(new TPictureCommand(this, m_picture, picture, text));
}

void TfrmImageEditor::SetPicture(const QImage &picture)
{
    replacePicture(picture, QStringLiteral("Load Picture"));
}

// A read failure shows the EMulError message and leaves the picture and the undo stack untouched.
void TfrmImageEditor::LoadFromBitmap()
{
    const QString path = Windowing::OpenFileName(this, QStringLiteral("Load from Bitmap"), openFilter(), QStringLiteral("*.bmp"),
                                                 Windowing::TFileFolder::Pictures);
    if (path.isEmpty())
        return;
    QImage image;
    try {
        image = PictureImport::ReadPicture(path);
    } catch (const EMulError &e) {
        Windowing::ShowError(this, e.message());
        return;
    }
    SetPicture(image);
}

void TfrmImageEditor::SaveToBitmap()
{
    if (m_saveName.isEmpty())
        m_saveName = QString::number(m_entry ? m_entry->ID : 0, 16).toUpper() + QStringLiteral(".bmp");
    const QString path =
        Windowing::SaveFileName(this, QStringLiteral("Save to Bitmap"), saveFilter(), m_saveName, Windowing::TFileFolder::Pictures);
    if (path.isEmpty())
        return;
    m_saveName = path;
    // PNG when asked for by the extension, a bitmap otherwise.
    const QString format = PictureExport::FormatOf(path) == QStringLiteral("png") ? QStringLiteral("png") : QStringLiteral("bmp");
    try {
        // An empty picture is raised as an EMulError so that it reaches the user through the same
        // message path as a write failure.
        if (m_picture.isNull())
            throw EMulError(QStringLiteral("Cannot write picture \"%1\": the picture is empty").arg(QDir::toNativeSeparators(path)));
        PictureExport::WritePicture(m_picture, path, format);
    } catch (const EMulError &e) {
        Windowing::ShowError(this, e.message());
    }
}

void TfrmImageEditor::CopyPicture()
{
    if (!m_picture.isNull())
        Windowing::SetClipboardPicture(GraphicHelper::ToRGB888(m_picture));
}

void TfrmImageEditor::PastePicture()
{
    if (!Windowing::ClipboardHasPicture())
        return;
    // A clipboard picture that reads as null adds no undo step.
    const QImage image = Windowing::ClipboardPicture();
    if (!image.isNull())
        replacePicture(image, QStringLiteral("Paste Picture"));
}

void TfrmImageEditor::ClearPicture()
{
    // Clearing is undoable like any other replacement; whether an empty picture may be stored is
    // left to the check in OkClick.
    replacePicture(QImage(), QStringLiteral("Clear Picture"));
}

void TfrmImageEditor::OkClick()
{
    // SizeRuleMessage returns a non-empty text to refuse the picture, and the window then stays
    // open. This check runs even when nothing was changed.
    const QString refused = SizeRuleMessage(m_picture);
    if (!refused.isEmpty()) {
        Windowing::ShowError(this, refused);
        return;
    }
    if (Modified() && m_entry) {
        // graphic is a reference into the entry, so the assignment edits the entry object itself;
        // before keeps the old picture to put back if the store fails.
        QImage &graphic = EntryGraphic();
        const QImage before = graphic;
        graphic = m_picture;
        try {
            m_entry->Changed();
        } catch (const EMulError &e) {
            // The store failed before its index record was written: the file
            // still holds the old entry, and so does the entry object.
            graphic = before;
            Windowing::ShowError(this, e.message());
            return;
        }
    }
    closeWindow();
}

void TfrmImageEditor::CancelClick()
{
    closeWindow();
}

void TfrmImageEditor::closeWindow()
{
    // When hosted in an MDI subwindow, closing the subwindow removes its frame too; otherwise the
    // widget closes itself.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}
