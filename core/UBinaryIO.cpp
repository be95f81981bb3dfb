// Stream helpers for single little-endian values.
#include "UBinaryIO.h"

#include "UStream.h"

// Reads exactly four bytes and decodes them little-endian, so the value is the same on any host
// byte order; a short stream is handled by readBuffer.
qint32 ReadInt32(TStream &stream)
{
    char buf[4];
    stream.readBuffer(buf, 4);
    return qFromLittleEndian<qint32>(buf);
}

void WriteInt32(TStream &stream, qint32 value)
{
    char buf[4];
    qToLittleEndian<qint32>(value, buf);
    stream.writeBuffer(buf, 4);
}

// Same as ReadInt32 with two bytes: the stream bytes 34 12 read as 0x1234.
quint16 ReadUInt16(TStream &stream)
{
    char buf[2];
    stream.readBuffer(buf, 2);
    return qFromLittleEndian<quint16>(buf);
}

void WriteUInt16(TStream &stream, quint16 value)
{
    char buf[2];
    qToLittleEndian<quint16>(value, buf);
    stream.writeBuffer(buf, 2);
}
