// Export of decoded art, gump and texture pictures as BMP or PNG files.
#include "UPictureExport.h"

#include "UArt.h"
#include "UGraphicHelper.h"
#include "UGump.h"
#include "UMulError.h"
#include "UMulProvider.h"
#include "UTexture.h"
#include "UWholeFile.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <memory>

namespace PictureExport {

QString KindName(TKind kind)
{
    switch (kind) {
    case TKind::Art:
        return QStringLiteral("art");
    case TKind::Gump:
        return QStringLiteral("gump");
    case TKind::Texture:
        return QStringLiteral("texture");
    }
    return {};
}

QString FileName(TKind kind, int id, const QString &format)
{
    return QStringLiteral("%1-0x%2.%3").arg(KindName(kind), QString::number(id, 16).toUpper().rightJustified(4, u'0'), format);
}

QString FormatOf(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QStringLiteral("png") || suffix == QStringLiteral("bmp") ? suffix : QString();
}

const QImage *GraphicOf(const TMulBlock *block)
{
    if (const auto *art = dynamic_cast<const TArt *>(block))
        return &art->Graphic;
    if (const auto *gump = dynamic_cast<const TGump *>(block))
        return &gump->Graphic;
    if (const auto *texture = dynamic_cast<const TTexture *>(block))
        return &texture->Graphic;
    return nullptr;
}

void WriteImage(const QImage &image, const QString &path, const QString &format)
{
    // Encoded in memory first: the encoder then never meets a failing
    // device (libpng would print its own complaint and give no reason), and
    // the file itself is written by the one path that checks every byte.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format.toLatin1());
    if (!writer.write(image))
        throw EMulError(QStringLiteral("Cannot write picture \"%1\": %2").arg(QDir::toNativeSeparators(path), writer.errorString()));
    buffer.close();
    writeWholeFile(path, bytes);
}

void WritePicture(const QImage &graphic, const QString &path, const QString &format)
{
    WriteImage(GraphicHelper::ToRGB888(graphic), path, format);
}

TExporter::TExporter(TIndexedMulProvider &provider, TKind kind)
    : m_provider(provider)
    , m_kind(kind)
{
}

QList<int> TExporter::UsedIds(int from, int to) const
{
    QList<int> ids;
    // Records past the end of a short index do not name entries.
    const int last = std::min(to, m_provider.IndexCount() - 1);
    for (int id = std::max(from, 0); id <= last; ++id) {
        if (m_provider.Exists(id))
            ids.append(id);
    }
    return ids;
}

int TExporter::Export(const QList<int> &ids, const QString &folder, const QString &format, const TProgress &progress)
{
    m_cancelled = false;
    int written = 0;
    const QDir dir(folder);
    for (int i = 0; i < ids.size(); ++i) {
        const int id = ids.at(i);
        if (m_provider.Exists(id)) {
            std::unique_ptr<TMulBlock, TBlockReleaser> block(m_provider.GetBlock(id));
            const QImage *graphic = GraphicOf(block.get());
            // A used record without picture bytes has nothing to show.
            if (graphic && !graphic->isNull()) {
                const QString path = dir.filePath(FileName(m_kind, id, format));
                try {
                    WritePicture(*graphic, path, format);
                } catch (const EMulError &e) {
                    throw EMulError(
                        QStringLiteral("%1 entry 0x%2: %3").arg(KindName(m_kind), QString::number(id, 16).toUpper(), e.message()));
                }
                ++written;
            }
        }
        if (progress && !progress(i + 1, int(ids.size()))) {
            m_cancelled = true;
            break;
        }
    }
    return written;
}

} // namespace PictureExport
