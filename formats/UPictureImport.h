// Reading the picture files a user imports (art, gumps, textures, height maps, multimaps).
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace PictureImport {

// The picture in `path`, in whatever format Qt reads. EMulError naming the
// file when it cannot be read, or when it is a BMP whose pixel data is
// shorter than its header says: Qt fills the missing rows in black, and a
// picture cut in transfer would be stored as if it were whole.
QImage ReadPicture(const QString &path);

// Why the BMP whose first bytes are `head` (at least its file and info
// headers) cannot hold its pixels in `fileSize` bytes; empty when it can,
// and for anything that is not a BMP.
QString BmpShortfall(const QByteArray &head, qint64 fileSize);

} // namespace PictureImport
