// libFuzzer target: tile data files of any length loaded and one record written back.
#include "FuzzEntry.h"
#include "UTileDataProvider.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TMemoryStream stream(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    try {
        TTileDataProvider provider(&stream, false);
        const int id = size ? int(data[0]) * 128 : 0;
        provider.SetBlock(id, provider.TileData(id));
    } catch (const EMulError &) {
    }
    return 0;
}
