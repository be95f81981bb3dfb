// The map editor's tools: select and draw, fill, the pool, the tile sources and the hue.
#include "UMapEditor.h"

#include "UArt.h"
#include "UArtProvider.h"
#include "UBlockList.h"
#include "UGraphicHelper.h"
#include "ULandscape.h"
#include "ULandscapeChange.h"
#include "UMapEditorWidgets.h"
#include "UMapGLView.h"
#include "UMulManager.h"
#include "UTileDataProvider.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSpinBox>

// Holds a lock on the anchor's owning block and drops the lock on the previous one, so that block
// stays loaded while LastItem points into it. Passing the same item again moves the lock to its
// current owner; an item without an owner gets no lock.
void TfrmMapEditor::setLastItem(TWorldItem *item)
{
    if (m_lastItemBlock)
        m_lastItemBlock->RemoveLock();
    m_lastItemBlock = nullptr;
    LastItem = item;
    if (item && item->Owner()) {
        m_lastItemBlock = item->Owner();
        m_lastItemBlock->AddLock();
    }
}

// Drops every pointer held into the landscape, from the screen buffer, the selection and the
// anchor, before PlayChange replaces its content.
void TfrmMapEditor::releaseItems()
{
    ScreenBuffer->Clear();
    ClearSelection();
    setLastItem(nullptr);
}

void TfrmMapEditor::selectItem(TWorldItem *item, bool selected)
{
    // Doing nothing when the state already matches keeps Selection free of duplicates and never
    // deletes an absent entry.
    if (item->Selected() == selected)
        return;
    if (selected)
        Selection->Add(item);
    else
        Selection->Delete(item);
    item->SetSelected(selected);
}

void TfrmMapEditor::ClearSelection()
{
    TBlockInfo *node = nullptr;
    while (Selection->Iterate(node))
        node->Item->SetSelected(false);
    Selection->Clear();
}

QWidget *TfrmMapEditor::selectedBrowser() const
{
    // Entry 0 of the source list means "use the pool"; the other entries carry the browser window
    // as item data.
    if (cbSource->currentIndex() <= 0)
        return nullptr;
    return qobject_cast<QWidget *>(cbSource->currentData().value<QObject *>());
}

void TfrmMapEditor::locateInBrowser(TWorldItem *item)
{
    QWidget *browser = selectedBrowser();
    if (!browser)
        return;
    const bool isStatic = dynamic_cast<TStaticItem *>(item) != nullptr;
    // Browsers number statics above land: static tile 0x0123 is sought as 0x4123.
    ArtBrowserSource::LocateID(browser, item->TileID() + (isStatic ? 0x4000 : 0));
}

void TfrmMapEditor::clickItem(TWorldItem *item, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    if (btnSelect->isChecked()) {
        if ((modifiers & Qt::ShiftModifier) && LastItem) {
            // Area selection: every drawn item between the anchor and the
            // clicked item takes the anchor's state, hidden ones included.
            const bool s = LastItem->Selected();
            const int x1 = qMin(LastItem->X(), item->X());
            const int x2 = qMax(LastItem->X(), item->X());
            const int y1 = qMin(LastItem->Y(), item->Y());
            const int y2 = qMax(LastItem->Y(), item->Y());
            TBlockInfo *node = nullptr;
            while (ScreenBuffer->Iterate(node)) {
                TWorldItem *i = node->Item;
                if (i->X() >= x1 && i->X() <= x2 && i->Y() >= y1 && i->Y() <= y2)
                    selectItem(i, s);
            }
            return;
        }
        // A plain click replaces the selection; with Ctrl the clicked item is toggled and the rest
        // kept.
        if (!(modifiers & Qt::ControlModifier))
            ClearSelection();
        selectItem(item, !item->Selected());
        setLastItem(item);
        if (auto *s = dynamic_cast<TStaticItem *>(item))
            cbHue->setCurrentIndex(s->Hue() >= 0 && s->Hue() < cbHue->count() ? s->Hue() : 0);
        locateInBrowser(item);
        return;
    }
    // In draw mode the left button draws; other buttons look the tile up in the browser, and with
    // Ctrl also copy its altitude into the forced altitude.
    if (button == Qt::LeftButton) {
        DrawOnItem(item);
        return;
    }
    locateInBrowser(item);
    if (modifiers & Qt::ControlModifier)
        edForceAltitude->setValue(item->Z());
}

int TfrmMapEditor::GetDrawTileID()
{
    // A chosen browser wins over the pool; the pool gives a uniformly random entry, and -1 means
    // neither has a tile.
    if (QWidget *browser = selectedBrowser())
        return ArtBrowserSource::GetSelectedBlock(browser);
    if (Pool.empty())
        return -1;
    return Pool[QRandomGenerator::global()->bounded(quint32(Pool.size()))]->ID;
}

void TfrmMapEditor::DrawOnItem(TWorldItem *item)
{
    const int id = GetDrawTileID();
    // Valid IDs are 0 to 0x7FFF: below 0x4000 land, from 0x4000 statics.
    if (id < 0 || id >= 0x8000)
        return;
    auto *asStatic = dynamic_cast<TStaticItem *>(item);
    TEditScope edit(this, QStringLiteral("Draw"));
    if (id < 0x4000) {
        // Land tiles go on land only.
        if (asStatic)
            return;
        edit->TouchCell(item->X(), item->Y());
        item->SetTileID(quint16(id));
        if (cbForceAltitude->isChecked())
            item->SetZ(qint8(edForceAltitude->value()));
        return;
    }
    // A static drawn on a static stacks on it: z 10 with a tile height of 5 places it at 15. Only
    // the top is clamped, at 127.
    int z = cbForceAltitude->isChecked() ? edForceAltitude->value() : item->Z();
    if (asStatic) {
        quint32 flags = 0;
        int height = 0;
        Landscape->Tiles->StaticTileInfo(id - 0x4000, flags, height);
        z += height;
    }
    z = qMin(z, 127);
    // The hue stored is the hue list's index.
    auto *created = new TStaticItem(quint16(id - 0x4000), item->X(), item->Y(), qint8(z), qint16(cbHue->currentIndex()));
    if (item->X() >= 0 && item->Y() >= 0)
        edit->TouchStatics(item->X() / 8, item->Y() / 8);
    if (!Landscape->AddStatic(created)) {
        delete created;
        return;
    }
    if (cbSelectDrawn->isChecked())
        selectItem(created, true);
}

void TfrmMapEditor::btnFillClick()
{
    // Only the land cells selected before the fill: statics the fill adds
    // to the selection are not drawn on.
    std::vector<TWorldItem *> cells;
    TBlockInfo *node = nullptr;
    while (Selection->Iterate(node))
        if (dynamic_cast<TMapCell *>(node->Item))
            cells.push_back(node->Item);
    {
        // One undo step for the whole fill: each DrawOnItem opens a nested scope that joins this
        // one.
        TEditScope edit(this, QStringLiteral("Fill"));
        for (TWorldItem *cell : cells)
            DrawOnItem(cell);
    }
    Repaint();
}

void TfrmMapEditor::btnSelectClick()
{
    btnSelect->setChecked(true);
    pbView->unsetCursor();
}

void TfrmMapEditor::btnDrawClick()
{
    btnDraw->setChecked(true);
    // Entering draw mode drops the selection.
    ClearSelection();
    pbView->setCursor(Qt::PointingHandCursor);
    Repaint();
}

void TfrmMapEditor::cbHueChange()
{
    const int hue = cbHue->currentIndex();
    // An index of -1, for an empty list, changes nothing.
    if (hue < 0)
        return;
    {
        // All selected statics get the hue in one undo step; land cells are skipped.
        TEditScope edit(this, QStringLiteral("Change Hue"));
        TBlockInfo *node = nullptr;
        while (Selection->Iterate(node))
            if (auto *s = dynamic_cast<TStaticItem *>(node->Item)) {
                touchItem(edit, s);
                s->SetHue(qint16(hue));
            }
    }
    Repaint();
}

void TfrmMapEditor::AddToPool(int artId)
{
    TArtProvider *art = MulManager ? MulManager->ArtProvider() : nullptr;
    // Only IDs from 0 to 0x7FFF are accepted, and nothing happens without an art provider.
    if (!art || artId < 0 || artId >= 0x8000)
        return;
    TArt *entry = art->GetArt(artId, 0x00FFFFFF, nullptr, false);
    if (!entry)
        return;
    entry->ID = artId;
    // Pool and list grow together, so entry n in one matches row n in the other.
    Pool.push_back(entry);
    lbPool->AddEntry(artId, GraphicHelper::ToRGB888(entry->Graphic));
}

void TfrmMapEditor::btnClearPoolClick()
{
    lbPool->clear();
    // Each entry goes back through ReleaseBlock before the vector forgets it.
    for (TArt *entry : Pool)
        ReleaseBlock(entry);
    Pool.clear();
}
