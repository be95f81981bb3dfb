// The map editor's multi commands: placing a multi's components as statics and making a multi of the selected statics.
#include "UMapEditor.h"

#include "UApplication.h"
#include "UBlockList.h"
#include "UFormManager.h"
#include "ULandscape.h"
#include "ULandscapeChange.h"
#include "UMapEditorWidgets.h"
#include "UMulError.h"
#include "UMulManager.h"
#include "UMulti.h"
#include "UMultiStore.h"
#include "UWindowing.h"

#include <QScrollBar>
#include <algorithm>

namespace {

// Returns null when no manager exists or it has no multi provider; every command below treats null
// as "multis not available" and shows unavailable() instead.
TMultiProvider *multis()
{
    return MulManager ? MulManager->MultiProvider() : nullptr;
}

QString unavailable()
{
    // Prefers the reason the manager recorded; a missing manager or an empty reason falls back to
    // the generic text.
    const QString why =
        MulManager && !MulManager->MultiProblem.isEmpty() ? MulManager->MultiProblem : QStringLiteral("No multi files are loaded.");
    return QStringLiteral("Multis are not available: %1").arg(why);
}

// Decimal, "0x" or "$" hexadecimal.
bool parseId(const QString &text, int &value)
{
    // Trimming first lets pasted text with spaces parse; "$1F" and "0x1f" both give 31, and a
    // plain "31" is read as decimal.
    const QString t = text.trimmed();
    bool ok = false;
    int v = 0;
    if (t.startsWith(u'$'))
        v = t.mid(1).toInt(&ok, 16);
    else
        v = t.toInt(&ok, 0);
    // value is written only on success, so a caller's -1 survives a failed parse and the ok result
    // alone decides the outcome.
    if (ok)
        value = v;
    return ok;
}

} // namespace

namespace MultiSource {

bool IsMultisWindow(const QObject *form)
{
    // Matching by class name through the meta-object avoids needing the multis window's type here.
    return form && form->inherits("TfrmMultis");
}

// Asks each multis window in the form manager's order and returns the first non-negative ID; -1
// means no such window or none has a selection.
int SelectedMulti()
{
    for (QWidget *form : FormManager->Forms) {
        if (!IsMultisWindow(form))
            continue;
        int id = -1;
        // invokeMethod fails if the window has no invokable SelectedMulti; a failed call or a
        // negative answer moves on to the next window.
        if (QMetaObject::invokeMethod(form, "SelectedMulti", Qt::DirectConnection, Q_RETURN_ARG(int, id)) && id >= 0)
            return id;
    }
    return -1;
}

} // namespace MultiSource

QPoint TfrmMapEditor::MultiAnchor(int *z) const
{
    // The last clicked item while it is selected, else the view's centre.
    const TWorldItem *anchor = LastItem && LastItem->Selected() ? LastItem : nullptr;
    const int x = anchor ? anchor->X() : sbX->value();
    const int y = anchor ? anchor->Y() : sbY->value();
    if (z)
        *z = anchor ? anchor->Z() : Landscape->GetLandAlt(x, y, 0);
    return QPoint(x, y);
}

// Clears the selection, then adds each usable component as a static offset from (x, y, z) and
// selects it, returning how many were added. The inner braces end the edit scope, recording one
// undo step, before the repaint.
int TfrmMapEditor::PlaceMulti(const std::vector<TMultiComponent> &components, int x, int y, int z)
{
    ClearSelection();
    int placed = 0;
    {
        TEditScope edit(this, QStringLiteral("Place Multi"));
        for (const TMultiComponent &c : components) {
            // Hidden helpers are not part of what the client shows; components
            // implausibly far out are damage, which the views do not draw either.
            if (!c.Visible() || !MultiComponentPlausible(c))
                continue;
            const int cx = x + c.X;
            const int cy = y + c.Y;
            // Off-map components are dropped, not moved, so the returned count can be below the
            // component count.
            if (cx < 0 || cy < 0 || cx >= Landscape->CellWidth || cy >= Landscape->CellHeight)
                continue;
            // Altitudes are clamped to the signed byte range: z 120 with c.Z 20 gives 140, stored
            // as 127.
            const int cz = qBound(-128, z + c.Z, 127);
            auto *item = new TStaticItem(c.Tile, qint16(cx), qint16(cy), qint8(cz), 0);
            // The statics block is touched before the add, so undo holds its earlier content; cell
            // 100 lies in block 12.
            edit->TouchStatics(cx / 8, cy / 8);
            // A refused item is deleted here; an accepted one is kept, selected and counted.
            if (!Landscape->AddStatic(item)) {
                delete item;
                continue;
            }
            selectItem(item, true);
            ++placed;
        }
    }
    Repaint();
    return placed;
}

// Only selected statics count, land cells are ignored; an empty result means nothing usable was
// selected.
std::vector<TMultiComponent> TfrmMapEditor::SelectionAsMulti() const
{
    std::vector<const TStaticItem *> statics;
    TBlockInfo *node = nullptr;
    while (Selection->Iterate(node))
        if (auto *s = dynamic_cast<const TStaticItem *>(node->Item))
            statics.push_back(s);
    if (statics.empty())
        return {};
    int minX = statics.front()->X(), maxX = minX, minY = statics.front()->Y(), maxY = minY, minZ = statics.front()->Z();
    for (const TStaticItem *s : statics) {
        minX = qMin(minX, int(s->X()));
        maxX = qMax(maxX, int(s->X()));
        minY = qMin(minY, int(s->Y()));
        maxY = qMax(maxY, int(s->Y()));
        minZ = qMin(minZ, int(s->Z()));
    }
    // The centre cell of the bounding box; altitudes count from the lowest
    // static, so placing the multi on land at that altitude gives the statics back.
    const int cx = minX + (maxX - minX) / 2;
    // Integer division rounds toward the low edge: X from 10 to 13 gives a centre of 11.
    const int cy = minY + (maxY - minY) / 2;
    // Stored back to front, as the map draws them, so the list reads naturally.
    std::stable_sort(statics.begin(), statics.end(), [](const TStaticItem *a, const TStaticItem *b) {
        // Ordered by X + Y, then X, then Z; the stable sort keeps selection order for statics at
        // the same place and height.
        if (a->X() + a->Y() != b->X() + b->Y())
            return a->X() + a->Y() < b->X() + b->Y();
        if (a->X() != b->X())
            return a->X() < b->X();
        return a->Z() < b->Z();
    });
    std::vector<TMultiComponent> out;
    out.reserve(statics.size());
    for (const TStaticItem *s : statics) {
        TMultiComponent c;
        c.Tile = s->TileID();
        c.X = qint16(s->X() - cx);
        c.Y = qint16(s->Y() - cy);
        c.Z = qint16(s->Z() - minZ);
        // Every component gets the visible flag, so PlaceMulti's Visible() filter keeps them all
        // when the multi is placed again.
        c.Flags = TMultiComponent::VisibleFlag;
        out.push_back(c);
    }
    return out;
}

void TfrmMapEditor::tbiPlaceMultiClick()
{
    TMultiProvider *provider = multis();
    if (!provider) {
        Windowing::ShowWarning(this, unavailable());
        return;
    }
    const int selected = MultiSource::SelectedMulti();
    // A multi chosen in an open multis window fills the prompt as four hex digits, e.g. 0x01a3;
    // otherwise the prompt starts empty.
    QString text = selected >= 0 ? QStringLiteral("0x%1").arg(selected, 4, 16, QLatin1Char('0')) : QString();
    // False means the dialog was cancelled; otherwise text holds what the user typed.
    if (!Windowing::InputQuery(this, QStringLiteral("Place Multi"), QStringLiteral("Multi ID:"), text))
        return;
    int id = -1;
    if (!parseId(text, id) || id < 0) {
        Windowing::ShowError(this, QStringLiteral("'%1' is not a valid multi ID.").arg(text));
        return;
    }
    std::vector<TMultiComponent> components;
    try {
        // Read failures in either the usage check or GetMulti arrive as EMulError and end the
        // command with an error message.
        if (!MultiUsed(*provider, id)) {
            Windowing::ShowWarning(this, QStringLiteral("Multi 0x%1 is not used.").arg(id, 4, 16, QLatin1Char('0')));
            return;
        }
        // The components are copied out before the releaser hands the multi back when this block
        // ends.
        std::unique_ptr<TMulti, TBlockReleaser> multi(provider->GetMulti(id));
        components = multi->Components;
    } catch (const EMulError &e) {
        Windowing::ShowError(this, e.message());
        return;
    }
    int z = 0;
    const QPoint at = MultiAnchor(&z);
    const int placed = PlaceMulti(components, at.x(), at.y(), z);
    setStatus(QStringLiteral("Placed %1 statics of multi 0x%2 at %3, %4, %5.")
                  .arg(placed)
                  .arg(id, 4, 16, QLatin1Char('0'))
                  .arg(at.x())
                  .arg(at.y())
                  .arg(z));
}

// Checks run in order: provider, non-empty selection, write access, then the ID prompt, replace
// confirmation and store, so a read-only set never prompts for an ID.
void TfrmMapEditor::tbiMakeMultiClick()
{
    TMultiProvider *provider = multis();
    if (!provider) {
        Windowing::ShowWarning(this, unavailable());
        return;
    }
    const std::vector<TMultiComponent> components = SelectionAsMulti();
    if (components.empty()) {
        Windowing::ShowWarning(this, QStringLiteral("Select the statics that shall make the multi first."));
        return;
    }
    if (provider->ReadOnly()) {
        Windowing::ShowWarning(this, QStringLiteral("The multi files are open for reading only (-readonly); no multi was made."));
        return;
    }
    const int free = FirstFreeMulti(*provider);
    // A negative result from FirstFreeMulti leaves the prompt empty.
    QString text = free >= 0 ? QStringLiteral("0x%1").arg(free, 4, 16, QLatin1Char('0')) : QString();
    if (!Windowing::InputQuery(this, QStringLiteral("Make Multi"),
                               QStringLiteral("Store the %1 selected statics as multi ID:").arg(components.size()), text))
        return;
    int id = -1;
    if (!parseId(text, id) || id < 0) {
        Windowing::ShowError(this, QStringLiteral("'%1' is not a valid multi ID.").arg(text));
        return;
    }
    try {
        // Answering no to replacing a used multi returns without storing or changing the status.
        if (MultiUsed(*provider, id) &&
            !Windowing::AskYesNo(this, QStringLiteral("Multi 0x%1 is used. Replace it?").arg(id, 4, 16, QLatin1Char('0'))))
            return;
        StoreMulti(*provider, id, components);
    } catch (const EMulError &e) {
        Windowing::ShowError(this, e.message());
        return;
    }
    setStatus(QStringLiteral("Stored %1 statics as multi 0x%2.").arg(components.size()).arg(id, 4, 16, QLatin1Char('0')));
}
