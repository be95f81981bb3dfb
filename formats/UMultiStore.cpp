// Storing multis.
#include "UMultiStore.h"

#include "UMulError.h"

bool MultiUsed(TMultiProvider &provider, int id)
{
    if (id < 0 || id >= provider.IndexCount())
        return false;
    const TGenericIndex entry = provider.ReadIndexEntry(id);
    return entry.Lookup != -1 && entry.Size > 0;
}

int FirstFreeMulti(TMultiProvider &provider)
{
    const int count = provider.IndexCount();
    for (int id = 0; id < count; ++id)
        if (!MultiUsed(provider, id))
            return id;
    return count;
}

void StoreMulti(TMultiProvider &provider, int id, const std::vector<TMultiComponent> &components)
{
    if (provider.ReadOnly())
        throw EMulError(QStringLiteral("%1: the multi files are open for reading only (-readonly); multi %2 (0x%3) was not stored")
                            .arg(provider.Data()->name())
                            .arg(id)
                            .arg(id, 0, 16));
    // A fresh entry rather than the stored one: a damaged entry is replaced
    // whole without being read, and no trailing bytes of the old one stay.
    TMulti multi(provider.RecordSize());
    multi.ID = id;
    multi.SetComponents(components);
    provider.DoOnChanged(&multi);
}
