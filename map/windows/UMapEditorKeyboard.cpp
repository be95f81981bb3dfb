// The map editor's keys: tool toggle, deleting, moving and raising the
// selection, and scrolling the view from the keyboard.
#include "UMapEditor.h"

#include "UBlockList.h"
#include "ULandscape.h"
#include "ULandscapeChange.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>

namespace {

struct TMove
{
    int Key;
    int Dx;
    int Dy;
};

// Numpad keys move statics in the direction the key points on the
// isometric screen.
constexpr TMove Moves[] = {
    {Qt::Key_1, 0, 1},  {Qt::Key_2, 1, 1},  {Qt::Key_3, 1, 0},   {Qt::Key_4, -1, 1},
    {Qt::Key_6, 1, -1}, {Qt::Key_7, -1, 0}, {Qt::Key_8, -1, -1}, {Qt::Key_9, 0, -1},
};

// Arrow keys scroll the map the way the key points on the screen: on the
// isometric screen "up" is both coordinates down, as the numpad moves go.
struct TScroll
{
    int Key;
    QPoint Iso;
    QPoint Flat;
};

constexpr TScroll Scrolls[] = {
    {Qt::Key_Up, {-1, -1}, {0, -1}},
    {Qt::Key_Down, {1, 1}, {0, 1}},
    {Qt::Key_Left, {-1, 1}, {-1, 0}},
    {Qt::Key_Right, {1, -1}, {1, 0}},
};

} // namespace

bool TfrmMapEditor::scrollKey(QKeyEvent *event)
{
    if (!Ready || (event->modifiers() & (Qt::KeypadModifier | Qt::ControlModifier | Qt::AltModifier)))
        return false;
    const int key = event->key();
    QPoint step;
    if (key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
        step = QPoint(0, key == Qt::Key_PageUp ? -sbY->pageStep() : sbY->pageStep());
    } else {
        const bool iso = ViewState().View == TViewKind::ISO;
        for (const TScroll &s : Scrolls)
            if (s.Key == key)
                step = iso ? s.Iso : s.Flat;
        if (step.isNull())
            return false;
        // Shift takes bigger steps, a page of the scroll bars.
        if (event->modifiers() & Qt::ShiftModifier)
            step *= sbX->pageStep();
    }
    // One repaint for both bars.
    m_scrollHandlerSuspended = true;
    sbX->setValue(sbX->value() + step.x());
    sbY->setValue(sbY->value() + step.y());
    m_scrollHandlerSuspended = false;
    Repaint();
    return true;
}

bool TfrmMapEditor::handleKey(QKeyEvent *event)
{
    const int key = event->key();
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    if (key == Qt::Key_Insert) {
        if (btnDraw->isChecked())
            btnSelect->click();
        else
            btnDraw->click();
    } else if (key == Qt::Key_Delete) {
        deleteSelection();
    } else if (keypad && key == Qt::Key_Plus) {
        elevateSelection(1);
    } else if (keypad && key == Qt::Key_Minus) {
        elevateSelection(-1);
    } else {
        const TMove *move = nullptr;
        if (keypad)
            for (const TMove &m : Moves)
                if (m.Key == key)
                    move = &m;
        if (!move)
            return false;
        moveSelection(move->Dx, move->Dy);
    }
    Repaint();
    return true;
}

void TfrmMapEditor::deleteSelection()
{
    std::vector<TStaticItem *> statics;
    TBlockInfo *node = nullptr;
    while (Selection->Iterate(node))
        if (auto *s = dynamic_cast<TStaticItem *>(node->Item))
            statics.push_back(s);
    TEditScope edit(this, QStringLiteral("Delete Statics"));
    for (TStaticItem *s : statics) {
        touchItem(edit, s);
        if (LastItem == s)
            setLastItem(nullptr);
        ScreenBuffer->Delete(s);
        Selection->Delete(s);
        Landscape->DeleteStatic(s);
    }
}

void TfrmMapEditor::moveSelection(int dx, int dy)
{
    TEditScope edit(this, QStringLiteral("Move Statics"));
    TBlockInfo *node = nullptr;
    while (Selection->Iterate(node))
        if (auto *s = dynamic_cast<TStaticItem *>(node->Item)) {
            const int x = s->X() + dx;
            const int y = s->Y() + dy;
            touchItem(edit, s);
            if (x >= 0 && y >= 0)
                edit->TouchStatics(x / 8, y / 8);
            Landscape->MoveStatic(s, x, y);
        }
    // The anchor may have changed blocks: keep its new block loaded.
    if (LastItem)
        setLastItem(LastItem);
}

void TfrmMapEditor::elevateSelection(int delta)
{
    TEditScope edit(this, delta > 0 ? QStringLiteral("Raise") : QStringLiteral("Lower"));
    TBlockInfo *node = nullptr;
    while (Selection->Iterate(node)) {
        TWorldItem *item = node->Item;
        const int z = item->Z() + delta;
        if (z < -128 || z > 127)
            continue;
        touchItem(edit, item);
        if (auto *s = dynamic_cast<TStaticItem *>(item))
            Landscape->ElevateStatic(s, z);
        else
            item->SetZ(qint8(z));
    }
}
