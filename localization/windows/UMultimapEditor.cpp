// The multimap editor window.
#include "UMultimapEditor.h"

#include "UUndoStack.h"

#include "UMain.h"
#include "UMulError.h"
#include "UMultiMap.h"
#include "UMultimapView.h"
#include "UPictureExport.h"
#include "UPictureImport.h"
#include "UWindowing.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <cmath>
#include <tuple>

using namespace Windowing;

namespace {

// Used while no map is loaded; Caption is used once a map exists.
const QString FirstCaption = QStringLiteral("Multimap Editor");
const QString Caption = QStringLiteral("MultiMap Editor");
const QString MapFilter = QStringLiteral("Multimap (Multimap.rle);;All files (*)");
const QString BitmapFilter = QStringLiteral("Bitmap (*.bmp)");

QString importFilter()
{
    QStringList patterns;
    // Builds one pattern per format the image reader supports, such as "*.bmp *.png", for the
    // Pictures choice.
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    return QStringLiteral("Bitmap (*.bmp);;Pictures (%1);;All files (*)").arg(patterns.join(u' '));
}

QString withSuffix(const QString &path, const QString &suffix)
{
    // A suffix is added only when the name has none: "map" becomes "map.rle", while "map.bmp" is
    // left as it is.
    return QFileInfo(path).suffix().isEmpty() ? path + u'.' + suffix : path;
}

} // namespace

// One import: the picture and file name before it and the picture after.
class TImportCommand : public TUndoCommand
{
public:
    // `before`, `hadMap` and `fileName` describe the window as it was before the import; `after`
    // is the imported picture.
    TImportCommand(TfrmMultimapEditor *editor, const QImage &before, bool hadMap, const QString &fileName, const QImage &after)
        : TUndoCommand(QStringLiteral("Import"))
        , m_editor(editor)
        , m_before(before)
        , m_hadMap(hadMap)
        , m_fileName(fileName)
        , m_after(after)
    {
    }
    // The memory this command holds, counting both pictures, so the stack can weigh it.
    qint64 Bytes() const override { return qint64(sizeof *this) + m_before.sizeInBytes() + m_after.sizeInBytes(); }

protected:
    // Undo puts back the earlier picture, or no map at all, together with the earlier file name.
    void Undo() override { m_editor->restoreMap(m_before, m_hadMap, m_fileName); }
    // Redo leaves the file name empty, so an imported picture has no file yet and Save falls back
    // to Save as; ImportFile only pushes this command, so Redo is what puts the picture in place.
    void Redo() override { m_editor->restoreMap(m_after, true, QString()); }

private:
    TfrmMultimapEditor *m_editor;
    QImage m_before;
    bool m_hadMap;
    QString m_fileName;
    QImage m_after;
};

TfrmMultimapEditor::TfrmMultimapEditor(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMultimapEditor"));
    // createGui runs first because updateCommands and the title work on the actions it creates.
    createGui();
    setWindowTitle(FirstCaption);
    updateCommands();
}

TfrmMultimapEditor::~TfrmMultimapEditor() = default;

void TfrmMultimapEditor::createGui()
{
    auto addItem = [this](QMenu *menu, QAction *&action, const QString &name, const QString &caption, void (TfrmMultimapEditor::*handler)(),
                          const QKeySequence &shortcut = {}) {
        action = menu->addAction(caption);
        action->setObjectName(name);
        if (!shortcut.isEmpty()) {
            action->setShortcut(shortcut);
            // Actions with a shortcut are also added to this window with
            // WidgetWithChildrenShortcut, so the shortcut acts only while focus is inside this
            // child window and several open editors do not clash.
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(action);
        }
        connect(action, &QAction::triggered, this, handler);
    };
    tbmFile = menuBar()->addMenu(QStringLiteral("File"));
    tbmFile->setObjectName(QStringLiteral("tbmFile"));
    addItem(tbmFile, tbiOpen, QStringLiteral("tbiOpen"), QStringLiteral("&Open"), &TfrmMultimapEditor::tbiOpenClick, QKeySequence::Open);
    addItem(tbmFile, tbiSave, QStringLiteral("tbiSave"), QStringLiteral("&Save"), &TfrmMultimapEditor::tbiSaveClick, QKeySequence::Save);
    addItem(tbmFile, tbiSaveAs, QStringLiteral("tbiSaveAs"), QStringLiteral("Save &as ..."), &TfrmMultimapEditor::tbiSaveAsClick);
    tbmFile->addSeparator();
    addItem(tbmFile, tbiImport, QStringLiteral("tbiImport"), QStringLiteral("&Import"), &TfrmMultimapEditor::tbiImportClick);
    addItem(tbmFile, tbiExport, QStringLiteral("tbiExport"), QStringLiteral("&Export"), &TfrmMultimapEditor::tbiExportClick);

    tbmEdit = menuBar()->addMenu(QStringLiteral("Edit"));
    tbmEdit->setObjectName(QStringLiteral("tbmEdit"));
    UndoStack = new TUndoStack(this);
    std::tie(tbiUndo, tbiRedo) = Windowing::AddUndoActions(this, UndoStack, QStringLiteral("tbi"), tbmEdit);
    // Refreshes the title and commands whenever the stack reaches or leaves its saved state.
    connect(UndoStack, &QUndoStack::cleanChanged, this, &TfrmMultimapEditor::updateCommands);

    tbmView = menuBar()->addMenu(QStringLiteral("View"));
    tbmView->setObjectName(QStringLiteral("tbmView"));
    addItem(tbmView, tbiZoomIn, QStringLiteral("tbiZoomIn"), QStringLiteral("Zoom &In"), &TfrmMultimapEditor::ZoomIn, QKeySequence::ZoomIn);
    addItem(tbmView, tbiZoomOut, QStringLiteral("tbiZoomOut"), QStringLiteral("Zoom &Out"), &TfrmMultimapEditor::ZoomOut,
            QKeySequence::ZoomOut);
    addItem(tbmView, tbiActualSize, QStringLiteral("tbiActualSize"), QStringLiteral("&Actual Size"), &TfrmMultimapEditor::ActualSize,
            QKeySequence(Qt::CTRL | Qt::Key_0));
    addItem(tbmView, tbiFitToWindow, QStringLiteral("tbiFitToWindow"), QStringLiteral("&Fit to Window"), &TfrmMultimapEditor::FitToWindow);

    sbImage = new QScrollArea(this);
    sbImage->setObjectName(QStringLiteral("sbImage"));
    sbImage->setFrameShape(QFrame::NoFrame);
    // Not resizable, so the view keeps its own size at the current zoom and the scroll area shows
    // scroll bars around it.
    sbImage->setWidgetResizable(false);
    sbImage->setBackgroundRole(QPalette::Dark);
    imgMultimap = new TMultimapView;
    imgMultimap->setObjectName(QStringLiteral("imgMultimap"));
    sbImage->setWidget(imgMultimap);
    setCentralWidget(sbImage);
    // A positive direction from the view zooms in, anything else zooms out.
    connect(imgMultimap, &TMultimapView::ZoomStep, this, [this](int direction) { direction > 0 ? ZoomIn() : ZoomOut(); });
    resize(500, 400);
}

// Runs `action`, showing an EMulError or a std::exception as a message and returning false; other
// exceptions pass through.
template <typename F> bool TfrmMultimapEditor::guarded(F &&action)
{
    try {
        action();
        return true;
    } catch (const EMulError &e) {
        ShowError(this, e.message());
    } catch (const std::exception &e) {
        ShowError(this, QString::fromLocal8Bit(e.what()));
    }
    // Resets a progress bar that the failed action may have left partway.
    OnProgress(0, 0);
    return false;
}

void TfrmMultimapEditor::updateCommands()
{
    const bool haveMap = m_map != nullptr;
    // Save needs a file name; an imported picture without one can only go through Save as.
    tbiSave->setEnabled(haveMap && !m_fileName.isEmpty());
    tbiSaveAs->setEnabled(haveMap);
    tbiExport->setEnabled(haveMap);
    for (QAction *zoom : {tbiZoomIn, tbiZoomOut, tbiActualSize, tbiFitToWindow})
        zoom->setEnabled(haveMap);
    // With a file name the title is "MultiMap Editor - Multimap.rle"; without one it is Caption
    // once a map exists, FirstCaption before.
    setWindowTitle(m_fileName.isEmpty() ? (haveMap ? Caption : FirstCaption)
                                        : QStringLiteral("%1 - %2").arg(Caption, QFileInfo(m_fileName).fileName()));
}

void TfrmMultimapEditor::showMap()
{
    // A null image clears the view when there is no map.
    imgMultimap->SetPicture(m_map ? m_map->bitmap() : QImage());
}

void TfrmMultimapEditor::OnProgress(int max, int position)
{
    // Nothing is shown while the main window does not exist.
    if (!frmMain)
        return;
    // A row at a time is thousands of calls; about 25 a second keep the bar
    // moving without the painting costing more than the work.
    const bool edge = position == 0 || position >= max;
    if (!edge && m_progressShown.isValid() && m_progressShown.elapsed() < 40)
        return;
    m_progressShown.start();
    frmMain->OnProgress(max, position);
    // Repaints at once, because the reading or writing loop runs on this thread and keeps the
    // event loop from painting until it ends.
    frmMain->pbProgress->repaint();
}

bool TfrmMultimapEditor::OpenFile(const QString &path)
{
    // Loads into a local first, so a failed load leaves the current map and file name untouched.
    std::unique_ptr<TMultiMap> map;
    if (!guarded([&] {
            map = std::make_unique<TMultiMap>(TMultiMap::loadFromFile(path, TMulProgressEvent(this, &TfrmMultimapEditor::OnProgress)));
        }))
        return false;
    m_map = std::move(map);
    m_fileName = path;
    // Imports into another file cannot be taken back into this one.
    UndoStack->clear();
    showMap();
    updateCommands();
    return true;
}

bool TfrmMultimapEditor::ImportFile(const QString &path)
{
    QImage picture;
    try {
        // Only EMulError is caught here; on that failure nothing is pushed and the map stays as it
        // was.
        picture = PictureImport::ReadPicture(path);
    } catch (const EMulError &e) {
        ShowError(this, e.message());
        return false;
    }
    // Records the current picture, whether there is a map, and the current file name, so Undo can
    // return to exactly this state.
    UndoStack->Push(new TImportCommand(this, m_map ? m_map->bitmap() : QImage(), m_map != nullptr, m_fileName, picture));
    return true;
}

void TfrmMultimapEditor::restoreMap(const QImage &picture, bool haveMap, const QString &fileName)
{
    if (!haveMap) {
        m_map.reset();
    } else {
        // Redo after undoing back to no map creates an empty map to take the picture.
        if (!m_map)
            m_map = std::make_unique<TMultiMap>();
        m_map->setBitmap(picture);
    }
    m_fileName = fileName;
    showMap();
    updateCommands();
}

bool TfrmMultimapEditor::IsModified() const
{
    // Opening clears the stack, and saving marks it clean; undoing past a save counts as modified
    // again.
    return !UndoStack->isClean();
}

bool TfrmMultimapEditor::ExportFile(const QString &path)
{
    if (!m_map)
        return false;
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    // The format comes from the suffix when the image writer supports it, otherwise bmp: "a.PNG"
    // writes png, "a.xyz" writes bmp.
    const QByteArray format = QImageWriter::supportedImageFormats().contains(suffix) ? suffix : QByteArray("bmp");
    try {
        PictureExport::WriteImage(m_map->bitmap(), path, QString::fromLatin1(format));
    } catch (const EMulError &e) {
        ShowError(this, e.message());
        return false;
    }
    return true;
}

bool TfrmMultimapEditor::SaveFile(const QString &path)
{
    if (!m_map)
        return false;
    // The progress handler is attached to the map before saving so writing reports to the bar.
    m_map->setProgress(TMulProgressEvent(this, &TfrmMultimapEditor::OnProgress));
    if (!guarded([&] { m_map->saveToFile(path); }))
        return false;
    m_fileName = path;
    // Marks this point of the undo stack as saved, which clears IsModified.
    UndoStack->setClean();
    updateCommands();
    return true;
}

void TfrmMultimapEditor::tbiOpenClick()
{
    // Unsaved changes are offered for saving before the map is replaced; cancelling stops the
    // open.
    if (IsModified() && !askSaveChanges())
        return;
    const QString path = OpenFileName(this, QStringLiteral("Open"), MapFilter, QStringLiteral("Multimap.rle"), TFileFolder::Multimaps);
    if (!path.isEmpty())
        OpenFile(path);
}

void TfrmMultimapEditor::tbiSaveClick()
{
    // With no file name yet, this goes through Save as.
    if (m_fileName.isEmpty())
        tbiSaveAsClick();
    else
        SaveFile(m_fileName);
}

void TfrmMultimapEditor::tbiSaveAsClick()
{
    if (!m_map)
        return;
    const QString path = SaveFileName(this, QStringLiteral("Save as"), MapFilter,
                                      m_fileName.isEmpty() ? QStringLiteral("Multimap.rle") : m_fileName, TFileFolder::Multimaps);
    if (!path.isEmpty())
        SaveFile(withSuffix(path, QStringLiteral("rle")));
}

void TfrmMultimapEditor::tbiImportClick()
{
    // An import replaces the shown picture, so unsaved changes are offered for saving first.
    if (IsModified() && !askSaveChanges())
        return;
    const QString path =
        OpenFileName(this, QStringLiteral("Import"), importFilter(), QStringLiteral("Multimap.bmp"), TFileFolder::Pictures);
    if (!path.isEmpty())
        ImportFile(path);
}

void TfrmMultimapEditor::tbiExportClick()
{
    if (!m_map)
        return;
    const QString path = SaveFileName(this, QStringLiteral("Export"), BitmapFilter, QStringLiteral("Multimap.bmp"), TFileFolder::Pictures);
    if (!path.isEmpty())
        ExportFile(withSuffix(path, QStringLiteral("bmp")));
}

void TfrmMultimapEditor::setZoom(double zoom)
{
    // Keeps the point in the middle of the view where it was.
    QScrollBar *h = sbImage->horizontalScrollBar();
    QScrollBar *v = sbImage->verticalScrollBar();
    const double old = imgMultimap->Zoom();
    // The viewport's centre in picture coordinates: with a horizontal value of 300, a width of 400
    // and zoom 2, x is (300 + 200) / 2 = 250.
    const QPointF centre((h->value() + sbImage->viewport()->width() / 2.0) / old, (v->value() + sbImage->viewport()->height() / 2.0) / old);
    imgMultimap->SetZoom(zoom);
    // Uses the zoom the view reports after setting, in case it differs from the one asked for.
    const double now = imgMultimap->Zoom();
    // Continuing the example at zoom 4, the scroll value becomes 250 * 4 - 200 = 800, keeping
    // picture x 250 in the middle.
    h->setValue(int(centre.x() * now - sbImage->viewport()->width() / 2.0));
    v->setValue(int(centre.y() * now - sbImage->viewport()->height() / 2.0));
}

void TfrmMultimapEditor::ZoomIn()
{
    // Steps up to the next power of two: 1.5 gives floor(0.585) + 1 = 1, so 2; the small offset
    // keeps an exact power such as 4, whose log2 may come out just under 2, stepping to 8 rather
    // than back to 4.
    setZoom(std::pow(2.0, std::floor(std::log2(imgMultimap->Zoom()) + 1e-9) + 1));
}

void TfrmMultimapEditor::ZoomOut()
{
    // Steps down to the next lower power of two: 1.5 gives ceil(0.585) - 1 = 0, so 1; 2 gives 1 -
    // 1 = 0, also 1.
    setZoom(std::pow(2.0, std::ceil(std::log2(imgMultimap->Zoom()) - 1e-9) - 1));
}

void TfrmMultimapEditor::ActualSize()
{
    setZoom(1);
}

void TfrmMultimapEditor::FitToWindow()
{
    const QImage &picture = imgMultimap->Picture();
    if (picture.isNull())
        return;
    const QSize room = sbImage->viewport()->size();
    // The smaller ratio makes the whole picture fit: room 400x300 and picture 800x400 give 0.5 and
    // 0.75, so 0.5.
    setZoom(std::min(double(room.width()) / picture.width(), double(room.height()) / picture.height()));
}

bool TfrmMultimapEditor::askSaveChanges()
{
    const QString text = m_fileName.isEmpty() ? QStringLiteral("The imported picture has not been saved as a multimap file. Save it?")
                                              : QStringLiteral("%1 has unsaved changes. Save them?").arg(QFileInfo(m_fileName).fileName());
    // Yes saves, No discards; any other answer cancels, and the caller stops.
    switch (MessageBox(this, TMessageKind::Confirmation, text, TMessageButtons::SaveDiscardCancel)) {
    case TMessageResult::Yes:
        if (m_fileName.isEmpty()) {
            const QString path =
                SaveFileName(this, QStringLiteral("Save as"), MapFilter, QStringLiteral("Multimap.rle"), TFileFolder::Multimaps);
            // A cancelled file dialog or a failed save both return false, so the caller does not
            // go on.
            return !path.isEmpty() && SaveFile(withSuffix(path, QStringLiteral("rle")));
        }
        return SaveFile(m_fileName);
    case TMessageResult::No:
        return true;
    default:
        return false;
    }
}

void TfrmMultimapEditor::closeEvent(QCloseEvent *event)
{
    // The close is refused when the user cancels or the save fails.
    if (IsModified() && !askSaveChanges()) {
        event->ignore();
        return;
    }
    event->accept();
}
