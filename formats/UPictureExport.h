// Export of decoded art, gump and texture pictures as BMP or PNG files.
#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <functional>

class TIndexedMulProvider;
class TMulBlock;

namespace PictureExport {

enum class TKind { Art, Gump, Texture };

// "art", "gump", "texture".
QString KindName(TKind kind);
// "art-0x4001.png": kind, "0x", the ID in upper-case hexadecimal of at least
// four digits, and the format as extension.
QString FileName(TKind kind, int id, const QString &format);
// "png" or "bmp" from a file name's extension (letter case ignored); empty otherwise.
QString FormatOf(const QString &path);
// The picture of an art, gump or texture entry; null for other blocks.
const QImage *GraphicOf(const TMulBlock *block);

// Writes `image` as it is, in `format` ("png", "bmp" or another format the
// picture writers know), through the whole-file writer: the file is replaced
// only when complete; EMulError naming the file and the reason otherwise.
void WriteImage(const QImage &image, const QString &path, const QString &format);
// Writes `graphic` as a 24-bit RGB picture in `format` ("png" or "bmp"), as WriteImage does.
void WritePicture(const QImage &graphic, const QString &path, const QString &format);

// Writes one file per listed ID whose entry is used and has a picture, as
// FileName names it, into `folder`. `progress(done, total)` is called after
// each ID; returning false stops the export there. A damaged entry or a
// write error raises EMulError naming the entry; files written before it stay.
class TExporter
{
public:
    TExporter(TIndexedMulProvider &provider, TKind kind);

    using TProgress = std::function<bool(int done, int total)>;
    // Returns the number of files written.
    int Export(const QList<int> &ids, const QString &folder, const QString &format, const TProgress &progress = {});
    // The used IDs of the provider from `from` to `to` (both included), ascending.
    QList<int> UsedIds(int from, int to) const;
    bool Cancelled() const { return m_cancelled; }

private:
    TIndexedMulProvider &m_provider;
    TKind m_kind;
    bool m_cancelled = false;
};

} // namespace PictureExport
