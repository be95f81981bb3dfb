// Small builders for the verdata tests: verdata blocks, index files, recognisable bytes.
#pragma once

#include "TestFiles.h"
#include "UMulBlock.h"
#include "UStream.h"

#include <QImage>

#include <QByteArray>
#include <QString>
#include <array>
#include <vector>

namespace VerdataFixtures {

struct Entry
{
    int FileID;
    qint32 BlockID;
    QByteArray Data;
    qint32 Extra = 0;
    bool NoData = false; // Lookup -1
};

// A verdata block as every writer lays it out: Count, headers, data packed
// in header order; Lookup relative to the block's start.
inline QByteArray block(const std::vector<Entry> &entries)
{
    using TestFiles::le32;
    QByteArray headers, data;
    const qint32 dataStart = qint32(4 + 20 * entries.size());
    for (const Entry &e : entries) {
        headers += le32(e.FileID) + le32(e.BlockID);
        if (e.NoData) {
            headers += le32(-1) + le32(e.Data.size()) + le32(e.Extra);
        } else {
            headers += le32(dataStart + qint32(data.size())) + le32(qint32(e.Data.size())) + le32(e.Extra);
            data += e.Data;
        }
    }
    return le32(qint32(entries.size())) + headers + data;
}

// Recognisable bytes: n bytes starting at `seed`.
inline QByteArray pattern(int n, int seed)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = char((seed + i * 7) & 0xFF);
    return b;
}

// An index file of `records` (Lookup, Size, Extra) triples.
inline QByteArray index(const std::vector<std::array<qint32, 3>> &records)
{
    QByteArray out;
    for (const auto &r : records)
        out += TestFiles::indexRecord(r[0], r[1], r[2]);
    return out;
}

// The entry's encoded form, as a store writes it.
inline QByteArray bytesOf(const TMulBlock &b)
{
    TMemoryStream s;
    b.Write(s);
    return s.bytes();
}

// A picture whose pixels differ with the seed and all have some bits set.
inline QImage picture(int w, int h, int seed)
{
    QImage img(w, h, QImage::Format_RGB555);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            reinterpret_cast<quint16 *>(img.scanLine(y))[x] = quint16(((x * 31 + y * 7 + seed) & 0x7FFF) | 0x0421);
    return img;
}

} // namespace VerdataFixtures
