// libFuzzer target: land art in its flat form through the decoder (flat art is never encoded).
#include "FuzzEntry.h"
#include "UArt.h"
#include "UHue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TMemoryStream stream(bytes);
    const TFuzzEntry index(bytes, 5, 0);
    THue hue;
    for (int i = 0; i < 32; ++i)
        hue.Colors[size_t(i)] = quint16(0x8000 | i);
    try {
        TArt art(&stream, &index, atLandFlat, 0x00FFFFFF, size % 2 ? &hue : nullptr, size % 4 < 2);
        art.GetSize();
    } catch (const EMulError &) {
    }
    return 0;
}
