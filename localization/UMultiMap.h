// The multimap file (Multimap.rle): a black-and-white picture in run-length form.
#pragma once

#include "UMulEvent.h"

#include <QImage>
#include <QString>

class TStream;

// Reads and writes the multimap format and owns its picture. A picture read
// from a file is Format_Mono with the colour table [white, black], so index
// 1 means set, and a 1-bit BMP written from it reads back with the same
// indices. Any other picture may be put in its place: on writing, every pixel
// whose colour is not pure white (alpha disregarded) counts as set.
class TMultiMap
{
public:
    // A run byte holds at most this many pixels.
    static constexpr int MaxRun = 127;

    // An empty (0 x 0) picture.
    explicit TMultiMap(TMulProgressEvent progress = {});
    // Reads width, height and as many run bytes as the picture needs,
    // leaving the stream right after the last run used. Raises EMulError
    // for a negative size, a size the stream's bytes cannot describe, or run
    // bytes that end before the picture is complete.
    TMultiMap(TStream &stream, TMulProgressEvent progress = {});

    // Reads the file at `path` (others may go on reading and writing it).
    static TMultiMap loadFromFile(const QString &path, TMulProgressEvent progress = {});

    void write(TStream &stream) const;
    // Encodes the whole picture first, then replaces the file in one step.
    void saveToFile(const QString &path) const;

    const QImage &bitmap() const { return m_bitmap; }
    // The picture's size and colour format replace the old ones.
    void setBitmap(const QImage &bitmap) { m_bitmap = bitmap; }

    void setProgress(TMulProgressEvent progress) { m_progress = std::move(progress); }

    // A blank Format_Mono picture with the colour table [white, black].
    static QImage createPicture(int width, int height);

private:
    void report(int max, int position) const;

    QImage m_bitmap;
    TMulProgressEvent m_progress;
};
