// Copying entries from one client into another, all or nothing.
#include "UClientCompare.h"
#include "UMulError.h"
#include "URawProvider.h"
#include "UTexmapProvider.h"
#include "UUopProviders.h"

#include <QDir>

namespace ClientCompare {

std::unique_ptr<TIndexedMulProvider> OpenEntries(const TClientFiles &client, TKind kind, bool readOnly)
{
    const auto path = [&client](const char *key, const char *name) {
        const QString found = client.File(QString::fromLatin1(key));
        return found.isEmpty() ? QDir(client.Dir).filePath(QString::fromLatin1(name)) : found;
    };
    switch (kind) {
    case TKind::Art:
        return OpenArtFiles(path("ArtMul", "art.mul"), path("ArtIdxMul", "artidx.mul"), readOnly);
    case TKind::Gump:
        return OpenGumpFiles(path("GumpArtMul", "gumpart.mul"), path("GumpIdxMul", "gumpidx.mul"), readOnly);
    case TKind::Texture:
        return std::make_unique<TTexmapProvider>(path("TexMapsMul", "texmaps.mul"), readOnly, path("TexIdxMul", "texidx.mul"));
    case TKind::Sound:
        return std::make_unique<TRawIndexedProvider>(path("SoundMul", "sound.mul"), readOnly, path("SoundIdxMul", "soundidx.mul"));
    case TKind::Multi:
        return std::make_unique<TRawIndexedProvider>(path("MultiMul", "multi.mul"), readOnly, path("MultiIdxMul", "multi.idx"));
    default:
        break;
    }
    throw EMulError(QStringLiteral("%1 entries are not kept in an index/data pair").arg(KindName(kind)));
}

TCopyResult CopyEntries(const QString &, const QString &, const QList<TCopyItem> &, const TProgress &)
{
    throw EMulError(QStringLiteral("copying entries is not available yet"));
}

} // namespace ClientCompare
