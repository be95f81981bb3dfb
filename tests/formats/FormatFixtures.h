// Builders of synthetic art, gump and texture entries for the format tests.
#pragma once

#include "TestFiles.h"
#include "UMulError.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QtEndian>
#include <functional>
#include <string>

namespace FormatFixtures {

// The 1012 pixels of a land entry, pixel(r, j) for diamond row r, position j.
inline QByteArray landEntry(const std::function<quint16(int, int)> &pixel)
{
    QByteArray out;
    for (int r = 0; r < 44; ++r) {
        const int n = r < 22 ? 2 * (r + 1) : 2 * (44 - r);
        for (int j = 0; j < n; ++j)
            out += TestFiles::le16(pixel(r, j));
    }
    return out;
}

// One static run: x offset, length = pixels, the pixels.
inline QByteArray run(quint16 offset, const QList<quint16> &pixels)
{
    QByteArray out = TestFiles::le16(offset) + TestFiles::le16(quint16(pixels.size()));
    for (quint16 p : pixels)
        out += TestFiles::le16(p);
    return out;
}
inline QByteArray rowEnd()
{
    return TestFiles::le16(0) + TestFiles::le16(0);
}

// A static entry: header, size and line table built from the rows' run bytes.
inline QByteArray staticEntry(quint32 header, int width, const QList<QByteArray> &rows)
{
    QByteArray table, runs;
    for (const QByteArray &r : rows) {
        table += TestFiles::le16(quint16(runs.size() / 2));
        runs += r;
    }
    return TestFiles::le32(qint32(header)) + TestFiles::le16(quint16(width)) + TestFiles::le16(quint16(rows.size())) + table + runs;
}

// A gump entry from rows of (colour, count) pairs.
inline QByteArray gumpEntry(const QList<QList<QPair<quint16, quint16>>> &rows)
{
    QByteArray table, runs;
    const int h = int(rows.size());
    for (const auto &r : rows) {
        table += TestFiles::le32(qint32(h + runs.size() / 4));
        for (const auto &[color, count] : r)
            runs += TestFiles::le16(color) + TestFiles::le16(count);
    }
    return table + runs;
}

// A picture in the client format from row-major 15-bit words.
inline QImage image15(int width, int height, const QList<quint16> &pixels)
{
    QImage img(width, height, QImage::Format_RGB555);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            reinterpret_cast<quint16 *>(img.scanLine(y))[x] = pixels.at(y * width + x);
    return img;
}

inline quint16 pixel15(const QImage &img, int x, int y)
{
    return reinterpret_cast<const quint16 *>(img.constScanLine(y))[x];
}

// The message of the EMulError f raises, or "no error".
inline std::string errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EMulError &e) {
        return e.what();
    }
    return "no error";
}

} // namespace FormatFixtures
