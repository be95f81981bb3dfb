// libFuzzer target: hue files loaded, looked up with wrap-around and stored past their end.
#include "FuzzEntry.h"
#include "UHueProvider.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TMemoryStream stream(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    try {
        THueProvider provider(&stream, false);
        const int id = size ? int(data[size - 1]) * 3 : 0;
        if (THue *hue = provider.GetHue(id))
            provider.SetBlock(id + 8, hue);
    } catch (const EMulError &) {
    }
    return 0;
}
