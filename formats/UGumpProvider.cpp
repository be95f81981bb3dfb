// The gump provider.
#include "UGumpProvider.h"

#include "UEntryCounts.h"

// An unused record (Lookup -1) gives a 0 x 0 gump without reading any bytes; any other record is
// decoded from the data stream, with a record built from `id` and `index` passed to the decoder.
TMulBlock *TGumpProvider::GetData(int id, const TGenericIndex &index)
{
    TGump *gump = nullptr;
    if (index.Lookup == -1) {
        gump = new TGump(0, 0);
    } else {
        gump = new TGump(*m_data, TGenericIndex(id, index));
    }
    gump->ID = id;
    return gump;
}

qint32 TGumpProvider::GetExtra(int, TMulBlock *block, qint32 current)
{
    const auto *gump = dynamic_cast<const TGump *>(block);
    // A block that is not a gump leaves the stored Extra as it was.
    if (!gump)
        return current;
    // Width goes to the high 16 bits and height to the low 16 bits, the halves TGumpIndex reads
    // back; e.g. 100 x 50 gives 0x00640032.
    return qint32((quint32(gump->Graphic.width()) << 16) | quint32(gump->Graphic.height()));
}

int TGumpProvider::EntryCount() const
{
    return EntryCounts::GumpCount(m_index->size());
}

bool TGumpProvider::Exists(int id)
{
    return id >= 0 && id < EntryCount() && TIndexedMulProvider::Exists(id);
}
