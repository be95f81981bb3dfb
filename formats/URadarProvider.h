// The radar colour file: one 15-bit colour per land tile and static item.
#pragma once

#include <QString>
#include <QtGlobal>

class TBufferedReader;
class TStream;

// Read-only lookup of radar colours through a buffered reader; every
// lookup is a seek and a two-byte read, answering 0 (black) for any ID
// outside 0..65535 or past the end of the file.
class TRadarProvider
{
public:
    static constexpr int ColorCount = 65536;

    TRadarProvider();
    // Wraps `data` without taking ownership.
    TRadarProvider(TStream *data, bool readOnly);
    TRadarProvider(const QString &path, bool readOnly);
    virtual ~TRadarProvider();
    TRadarProvider(const TRadarProvider &) = delete;
    TRadarProvider &operator=(const TRadarProvider &) = delete;

    quint16 GetColor(int id);

private:
    TBufferedReader *m_reader = nullptr;
};
