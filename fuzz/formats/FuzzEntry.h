// What every formats fuzz target shares: the input as a data file and an index record over it.
#pragma once

#include "UGenericIndex.h"
#include "UMulError.h"
#include "UStream.h"

#include <QByteArray>
#include <QtEndian>

// The whole input as one entry of a data file.
struct TFuzzEntry : TGenericIndex
{
    TFuzzEntry(const QByteArray &bytes, int id, qint32 extra)
    {
        ID = id;
        Lookup = 0;
        Size = qint32(bytes.size());
        Extra = extra;
    }
};

// Splits off a leading 32-bit value (for an Extra); 0 when the input is shorter.
inline qint32 takeInt32(const uint8_t *&data, size_t &size)
{
    if (size < 4)
        return 0;
    const qint32 v = qFromLittleEndian<qint32>(data);
    data += 4;
    size -= 4;
    return v;
}
