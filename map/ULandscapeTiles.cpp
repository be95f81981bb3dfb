// The landscape's view of tile data and radar colours over the providers.
#include "ULandscape.h"

#include "URadarProvider.h"
#include "UTileDataProvider.h"

namespace {

class TProviderTiles : public TLandscapeTiles
{
public:
    TProviderTiles(TTileDataProvider *tileData, TRadarProvider *radar)
        : m_tileData(tileData)
        , m_radar(radar)
    {
    }

    void StaticTileInfo(int tileId, quint32 &flags, int &height) override
    {
        flags = 0;
        height = 0;
        // Statics past the file's records (0x4000 and above in a classic
        // file, 0x10000 and above in a current one) have no record; they count
        // as having no flags and no height instead of stopping the drawing.
        if (!m_tileData || tileId < 0 || tileId >= m_tileData->StaticTileCount())
            return;
        const TStaticTileData *t = m_tileData->StaticTiles(tileId);
        // The drawing uses only bits of the classic 32.
        flags = quint32(t->Flags);
        height = t->Height;
    }

    quint16 RadarColor(int id) override { return m_radar ? m_radar->GetColor(id) : 0; }

private:
    TTileDataProvider *m_tileData;
    TRadarProvider *m_radar;
};

} // namespace

std::unique_ptr<TLandscapeTiles> MakeProviderTiles(TTileDataProvider *tileData, TRadarProvider *radar)
{
    return std::make_unique<TProviderTiles>(tileData, radar);
}
