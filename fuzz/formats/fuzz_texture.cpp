// libFuzzer target: texture entries (Extra from the first four bytes) decoded and encoded again.
#include "FuzzEntry.h"
#include "UTexture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const qint32 extra = takeInt32(data, size);
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TMemoryStream stream(bytes);
    try {
        TTexture texture(stream, TFuzzEntry(bytes, 7, extra));
        texture.GetSize();
    } catch (const EMulError &) {
    }
    return 0;
}
