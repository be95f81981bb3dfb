// Draw order of multi components through the landscape's own order keys and sort.
#include "UMultiOrder.h"

#include "ULandscape.h"
#include "UListSort.h"

#include <algorithm>
#include <memory>

namespace {

// A component standing in for a static in the landscape's comparison; it
// never belongs to a block.
class TMultiPart : public TWorldItem
{
public:
    TMultiPart *Clone() const override { return nullptr; }
    int GetSize() const override { return 0; }
    void Write(TStream &) const override {}
    int Index = 0;
};

} // namespace

std::vector<TMultiDrawItem> MultiDrawOrder(const std::vector<TMultiComponent> &components, TLandscapeTiles &tiles, bool withHidden)
{
    std::vector<int> drawn;
    drawn.reserve(components.size());
    for (std::size_t i = 0; i < components.size(); ++i) {
        const TMultiComponent &c = components[i];
        if ((withHidden || c.Visible()) && MultiComponentPlausible(c))
            drawn.push_back(int(i));
    }
    // Cells back to front as the isometric view walks them: by x + y, then x;
    // stored order inside a cell, which is what the solver key keeps.
    std::stable_sort(drawn.begin(), drawn.end(), [&](int a, int b) {
        const TMultiComponent &p = components[std::size_t(a)];
        const TMultiComponent &q = components[std::size_t(b)];
        const int sp = p.X + p.Y;
        const int sq = q.X + q.Y;
        if (sp != sq)
            return sp < sq;
        return p.X < q.X;
    });
    std::unique_ptr<TMultiPart[]> parts(new TMultiPart[drawn.size()]);
    std::vector<TMultiDrawItem> out(drawn.size());
    std::vector<TWorldItem *> cell;
    std::size_t start = 0;
    while (start < drawn.size()) {
        const TMultiComponent &first = components[std::size_t(drawn[start])];
        std::size_t end = start;
        cell.clear();
        while (end < drawn.size()) {
            const int i = drawn[end];
            const TMultiComponent &c = components[std::size_t(i)];
            if (c.X != first.X || c.Y != first.Y)
                break;
            quint32 flags = 0;
            int height = 0;
            tiles.StaticTileInfo(c.Tile, flags, height);
            TMultiPart &part = parts[end];
            part.Index = i;
            SetStaticDrawKeys(&part, c.Z, flags, height, int(end - start) + 1);
            out[end] = {i, height, flags};
            cell.push_back(&part);
            ++end;
        }
        if (cell.size() > 1) {
            ListSort(cell, CompareWorldItems);
            std::vector<TMultiDrawItem> sorted;
            sorted.reserve(cell.size());
            for (TWorldItem *item : cell) {
                const auto *part = static_cast<TMultiPart *>(item);
                sorted.push_back(out[start + std::size_t(part - &parts[start])]);
            }
            std::copy(sorted.begin(), sorted.end(), out.begin() + qsizetype(start));
        }
        start = end;
    }
    return out;
}
