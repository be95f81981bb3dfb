// The map editor's menu commands: saving, diff files, defragmenting, copy and paste, altitudes, goto, help.
#include "UMapEditor.h"

#include "UApplication.h"
#include "UBlockList.h"
#include "UBufferedStreams.h"
#include "UDiffFileDialog.h"
#include "ULandscape.h"
#include "ULandscapeChange.h"
#include "UMapFileCheck.h"
#include "UMulError.h"
#include "UProgress.h"
#include "UStaticsDefrag.h"
#include "UStream.h"
#include "UUndoStack.h"
#include "UWindowing.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QScrollBar>

namespace {

// Whole integers only, decimal or "$" hexadecimal, blanks around allowed.
bool toInteger(const QString &text, int &value)
{
    bool ok = false;
    const QString t = text.trimmed();
    // The "$" prefix selects base 16 for the rest of the trimmed text, so " $1F " gives 31 and
    // "-5" gives -5, while "12abc" or an empty string fails and leaves value as it was.
    const int v = t.startsWith(u'$') ? t.mid(1).toInt(&ok, 16) : t.toInt(&ok, 10);
    if (ok)
        value = v;
    return ok;
}

void conversionError(QWidget *parent, const QString &text)
{
    Windowing::ShowError(parent, QStringLiteral("'%1' is not a valid integer value.").arg(text));
}

} // namespace

// Returns false both when the query is cancelled and when the text is not an integer; only the
// second case shows an error, and value is written only on success.
bool TfrmMapEditor::askInteger(const QString &title, const QString &prompt, int &value)
{
    QString text;
    if (!Windowing::InputQuery(this, title, prompt, text))
        return false;
    if (!toInteger(text, value)) {
        conversionError(this, text);
        return false;
    }
    return true;
}

void TfrmMapEditor::tbiSaveClick()
{
    // A read-only window only warns. Otherwise, with a diff loaded, saving goes ahead only on an
    // explicit Yes.
    if (ReadOnly) {
        Windowing::ShowWarning(this, QStringLiteral("The map is open for reading only (-readonly); nothing was saved."));
        return;
    }
    if (DiffLoaded &&
        Windowing::MessageBox(this, Windowing::TMessageKind::Warning,
                              QStringLiteral("Warning! You have loaded a diff file. Saving will write these changes to the original map "
                                             "and statics files. Are you sure you want to do this?"),
                              Windowing::TMessageButtons::YesNo) != Windowing::TMessageResult::Yes)
        return;
    // setClean is reached only after Save and all three flushes succeed, so a failed save leaves
    // HasUnsavedChanges true; Repaint runs either way.
    try {
        Landscape->Save();
        MapFile->flushToDisk();
        StaticsFile->flushToDisk();
        StaIdxFile->flushToDisk();
        // The stack stays: what was saved can still be taken back, as a
        // change to the files that then needs saving again.
        UndoStack->setClean();
    } catch (...) {
        TApplication::ShowCurrentException();
    }
    Repaint();
}

void TfrmMapEditor::tbiLoadDiffClick()
{
    TfrmDiffFile dialog(this, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // DiffLoaded is set before loading, so it stays set even when LoadDiffSet throws.
    DiffLoaded = true;
    // Items pointing into blocks are forgotten before the landscape changes under them.
    releaseItems();
    try {
        // The already changed blocks are touched ahead of LoadDiffSet, so the load becomes one
        // undoable "Load Diff" command.
        TEditScope edit(this, QStringLiteral("Load Diff"));
        edit->TouchChangedBlocks();
        LoadDiffSet(*Landscape, dialog.DiffSet());
    } catch (...) {
        TApplication::ShowCurrentException();
    }
    Repaint();
}

void TfrmMapEditor::tbiSaveDiffClick()
{
    TfrmDiffFile dialog(this, false);
    if (dialog.exec() != QDialog::Accepted)
        return;
    releaseItems();
    try {
        // No edit scope is opened: writing a diff does not change the landscape's undo history.
        // DiffLoaded is cleared only when SaveDiffSet does not throw.
        SaveDiffSet(*Landscape, dialog.DiffSet());
        DiffLoaded = false;
    } catch (...) {
        TApplication::ShowCurrentException();
    }
    Repaint();
}

void TfrmMapEditor::tbiDefragClick()
{
    // Read-only windows do nothing here, without a message.
    if (ReadOnly)
        return;
    auto progress = std::make_unique<TfrmProgress>(this);
    progress->lblStatus->setText(QStringLiteral("Defragmenting ..."));
    // The bar's maximum is the index size in bytes divided by 1200, e.g. a 12000-byte index gives
    // 10 steps; each callback adds one and processes events so the dialog stays responsive.
    progress->pbProgress->setMaximum(int(StaIdxFile->size() / 1200));
    progress->pbProgress->setValue(0);
    progress->BeginModal();
    try {
        // The index must be this map's before the statics file is rewritten.
        CheckStaticsIndex(*StaIdxFile, *StaticsFile, TMapDimensions{Landscape->CellWidth, Landscape->CellHeight}, TMapBeside::Ignore);
        DefragmentStatics(*StaIdxFile, *StaticsFile, [&](int, int) {
            progress->pbProgress->setValue(progress->pbProgress->value() + 1);
            QApplication::processEvents();
        });
    } catch (...) {
        // On failure the modal progress window is ended and freed before the exception is shown.
        progress->EndModal();
        progress.reset();
        TApplication::ShowCurrentException();
        return;
    }
    progress->EndModal();
    progress.reset();
    Windowing::ShowInformation(this, QStringLiteral("The defragmentation has finished."));
}

void TfrmMapEditor::tbiCopyClick()
{
    // The previous clipboard entries are owned here and deleted before copying again.
    for (TStaticItem *item : Clipboard)
        delete item;
    Clipboard.clear();
    TBlockInfo *node = nullptr;
    while (Selection->Iterate(node)) {
        auto *s = dynamic_cast<TStaticItem *>(node->Item);
        if (!s)
            continue;
        TStaticItem *copy = s->Clone();
        copy->PrioritySolver = s->PrioritySolver;
        // Positions are stored relative to the scroll bars, e.g. a static at (1000, 500) with the
        // bars at (990, 510) is kept as (10, -10); non-static selected items are skipped.
        copy->SetPosition(qint16(s->X() - sbX->value()), qint16(s->Y() - sbY->value()), s->Z());
        // Ordered by PrioritySolver, equal values in copy order.
        auto at = std::find_if(Clipboard.begin(), Clipboard.end(),
                               [copy](const TStaticItem *c) { return c->PrioritySolver > copy->PrioritySolver; });
        // Inserting before the first entry with a greater PrioritySolver puts a new 3 after
        // existing entries 1, 3, 3.
        Clipboard.insert(at, copy);
    }
}

void TfrmMapEditor::tbiPasteClick()
{
    // The pasted statics replace the selection, so they can be moved at once.
    ClearSelection();
    TEditScope edit(this, QStringLiteral("Paste Statics"));
    for (const TStaticItem *entry : Clipboard) {
        const int x = entry->X() + sbX->value();
        const int y = entry->Y() + sbY->value();
        // Offsets are added to the current scroll values: entry (10, -10) at bars (100, 5) lands
        // on (110, -5) and is skipped as off the map.
        if (x < 0 || y < 0 || x >= Landscape->CellWidth || y >= Landscape->CellHeight)
            continue;
        TStaticItem *copy = entry->Clone();
        copy->SetPosition(qint16(x), qint16(y), entry->Z());
        // The static block (cell / 8) is touched before the static is added. A copy the landscape
        // rejects is deleted here, as it stays owned by this loop.
        edit->TouchStatics(x / 8, y / 8);
        if (!Landscape->AddStatic(copy)) {
            delete copy;
            continue;
        }
        selectItem(copy, true);
    }
    Repaint();
}

void TfrmMapEditor::tbiSetAltitudeClick()
{
    int value = 0;
    if (!askInteger(QStringLiteral("Set Altitude"), QStringLiteral("Set the altitude of all selected tiles to the following value:"),
                    value))
        return;
    // Clamped to a signed byte, so 300 becomes 127 and -200 becomes -128.
    value = qBound(-128, value, 127);
    TEditScope edit(this, QStringLiteral("Set Altitude"));
    TBlockInfo *node = nullptr;
    while (Selection->Iterate(node)) {
        // Each item is touched before SetZ so the scope records it before the edit.
        touchItem(edit, node->Item);
        node->Item->SetZ(qint8(value));
    }
    Repaint();
}

void TfrmMapEditor::tbiRandomAltitudeClick()
{
    int minimum = 0;
    int maximum = 0;
    if (!askInteger(QStringLiteral("Minimum Altitude"), QStringLiteral("What minimal altitude shall be used?"), minimum))
        return;
    if (!askInteger(QStringLiteral("Maximum Altitude"), QStringLiteral("What maximal altitude shall be used?"), maximum))
        return;
    // Only the outer bounds are clamped: minimum 200 and maximum 300 leave 127 < 200, and nothing
    // happens.
    minimum = qMax(minimum, -128);
    maximum = qMin(maximum, 127);
    if (maximum < minimum)
        return;
    TEditScope edit(this, QStringLiteral("Random Altitude"));
    TBlockInfo *node = nullptr;
    while (Selection->Iterate(node)) {
        touchItem(edit, node->Item);
        // As the original tool: the maximum itself is never chosen unless it
        // equals the minimum.
        const int range = maximum - minimum;
        // With minimum 0 and maximum 3, bounded(3) yields 0, 1 or 2; equal bounds always give the
        // minimum.
        const int z = minimum + (range > 0 ? int(QRandomGenerator::global()->bounded(quint32(range))) : 0);
        node->Item->SetZ(qint8(z));
    }
    Repaint();
}

void TfrmMapEditor::tbiClearChangesClick()
{
    if (!Windowing::AskYesNo(this, QStringLiteral("Are you sure you want to remove all changes?")))
        return;
    releaseItems();
    try {
        TEditScope edit(this, QStringLiteral("Clear All Changes"));
        edit->TouchChangedBlocks();
        Landscape->DiscardChanges();
    } catch (...) {
        TApplication::ShowCurrentException();
    }
    Repaint();
    // Reset even when DiscardChanges threw, after the repaint.
    DiffLoaded = false;
}

void TfrmMapEditor::tbiGotoClick()
{
    QString text;
    if (!Windowing::InputQuery(this, QStringLiteral("GoTo"), QStringLiteral("X, Y"), text))
        return;
    // Blank input does nothing.
    if (text.isEmpty())
        return;
    // Spaces are removed, then the text is split at the first comma: "100, 200" gives x 100, y 200
    // and "$10,$20" gives 16, 32; without a comma y is empty and reported as invalid.
    QString compact = text;
    compact.remove(u' ');
    const qsizetype comma = compact.indexOf(u',');
    const QString xText = comma < 0 ? compact : compact.left(comma);
    const QString yText = comma < 0 ? QString() : compact.mid(comma + 1);
    int x = 0;
    int y = 0;
    if (!toInteger(xText, x)) {
        conversionError(this, xText);
        return;
    }
    if (!toInteger(yText, y)) {
        conversionError(this, yText);
        return;
    }
    // The flag is held across both setValue calls so the scroll handler sees it while they run;
    // one Repaint follows. QScrollBar clamps values outside its range.
    m_scrollHandlerSuspended = true;
    sbX->setValue(x); // the scroll bars keep their range
    sbY->setValue(y);
    m_scrollHandlerSuspended = false;
    Repaint();
}

QString TfrmMapEditor::HelpText()
{
    // Lines are broken with "\r\n"; tbiHelpClick shows this text in an information box.
    return QStringLiteral("Use the numpad to move tiles around.\r\n\r\nThe [+] and [-] keys will rise/lower a tile.\r\n\r\n[Insert] will "
                          "toggle between select and draw.\r\nThe draw mode will take the tiles from the\r\nspecified source which can be "
                          "the \"Pool\" or\r\nany opened Art Browser (see menu Tools).\r\n\r\n[Delete] will delete all selected "
                          "statics.\r\n\r\nTo (de)select multiple tiles you can use\r\n[ctrl] for one single tile or [shift] for\r\nan "
                          "area.\r\n\r\nIn draw mode, the right mouse button will\r\nselect the current tile in the art browser.");
}

void TfrmMapEditor::tbiHelpClick()
{
    Windowing::ShowInformation(this, HelpText());
}
