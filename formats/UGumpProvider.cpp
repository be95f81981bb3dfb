// The gump provider.
#include "UGumpProvider.h"

TMulBlock *TGumpProvider::GetData(int id, const TGenericIndex &index)
{
    TGump *gump = nullptr;
    if (index.Lookup == -1) {
        gump = new TGump(0, 0);
    } else {
        TGenericIndex located;
        located.ID = id;
        located.Lookup = index.Lookup;
        located.Size = index.Size;
        located.Extra = index.Extra;
        gump = new TGump(*m_data, located);
    }
    gump->ID = id;
    return gump;
}

qint32 TGumpProvider::GetExtra(int, TMulBlock *block, qint32 current)
{
    const auto *gump = dynamic_cast<const TGump *>(block);
    if (!gump)
        return current;
    return qint32((quint32(gump->Graphic.width()) << 16) | quint32(gump->Graphic.height()));
}
