// The radar colour file: one 15-bit colour per land tile and static item.
#pragma once

#include <QString>
#include <QtGlobal>

class TBufferedReader;
class TStream;

// Read-only lookup of radar colours through a buffered reader; every
// lookup is a seek and a two-byte read, answering 0 (black) for a negative
// ID or one past the end of the file.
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
    // Colours the file holds: 0x4000 land colours and one per static item
    // (at least the classic 65536).
    int Count() const;

private:
    TBufferedReader *m_reader = nullptr;
};
