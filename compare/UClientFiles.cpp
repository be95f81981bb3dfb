// Kind names and the files of a client folder as a comparison reads them.
#include "UClientCompare.h"
#include "UMulError.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace ClientCompare {

namespace {

// Pairs each kind with its lower-case name; kNames below is the one table that KindName,
// KindFromName and AllKinds all read.
struct TKindName
{
    TKind Kind;
    const char *Name;
};

// The row order here is the order AllKinds returns, and so the result order. A kind missing from
// this table gets an empty name from KindName.
constexpr TKindName kNames[] = {
    {TKind::Art, "art"},     {TKind::Gump, "gump"},         {TKind::Texture, "texture"}, {TKind::TileData, "tiledata"}, {TKind::Hue, "hue"},
    {TKind::Multi, "multi"}, {TKind::AnimData, "animdata"}, {TKind::Sound, "sound"},     {TKind::Cliloc, "cliloc"},     {TKind::Map, "map"},
};

// Settings key and usual file name of every single file a comparison reads.
struct TFileName
{
    const char *Key;
    const char *Name;
};

// The names must stay lower case: FindClientFiles looks them up in a map keyed by lower-case file
// names.
constexpr TFileName kFiles[] = {
    {"ArtMul", "art.mul"},           {"ArtIdxMul", "artidx.mul"},     {"GumpArtMul", "gumpart.mul"},   {"GumpIdxMul", "gumpidx.mul"},
    {"TexMapsMul", "texmaps.mul"},   {"TexIdxMul", "texidx.mul"},     {"TiledataMul", "tiledata.mul"}, {"HuesMul", "hues.mul"},
    {"RadarColMul", "radarcol.mul"}, {"MultiMul", "multi.mul"},       {"MultiIdxMul", "multi.idx"},    {"AnimDataMul", "animdata.mul"},
    {"SoundMul", "sound.mul"},       {"SoundIdxMul", "soundidx.mul"},
};

} // namespace

QString KindName(TKind kind)
{
    for (const TKindName &n : kNames)
        if (n.Kind == kind)
            return QString::fromLatin1(n.Name);
    // Reached only for a kind that has no row in kNames.
    return {};
}

std::optional<TKind> KindFromName(const QString &name)
{
    for (const TKindName &n : kNames)
        if (name.compare(QLatin1String(n.Name), Qt::CaseInsensitive) == 0)
            return n.Kind;
    // For example, "MAP" gives Map, while "maps" gives nullopt, because the whole name must match.
    return std::nullopt;
}

const QList<TKind> &AllKinds()
{
    // Built from kNames on the first call and then reused.
    static const QList<TKind> kinds = [] {
        QList<TKind> out;
        for (const TKindName &n : kNames)
            out << n.Kind;
        return out;
    }();
    return kinds;
}

bool CanCopy(TKind kind)
{
    // Every kind except localization can be copied.
    return kind != TKind::Cliloc;
}

bool TClientFiles::IsClient() const
{
    return !Files.isEmpty() || !ArtContainer.isEmpty() || !GumpContainer.isEmpty() || !Facets.isEmpty() || !Clilocs.isEmpty();
}

TClientFiles FindClientFiles(const QString &dir)
{
    const QFileInfo info(dir);
    if (!info.exists())
        throw EMulError(QStringLiteral("%1: no such folder").arg(QDir::toNativeSeparators(dir)));
    if (!info.isDir())
        throw EMulError(QStringLiteral("%1: not a folder").arg(QDir::toNativeSeparators(dir)));
    const QDir folder(dir);
    if (!folder.isReadable())
        throw EMulError(QStringLiteral("%1: the folder cannot be read").arg(QDir::toNativeSeparators(dir)));

    TClientFiles out;
    out.Dir = info.absoluteFilePath();
    // Names by their lower-case spelling; the exact spelling wins when both exist.
    QMap<QString, QString> byLower;
    const QStringList entries = folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &name : entries) {
        const QString lower = name.toLower();
        // If "Art.mul" and "art.mul" both exist, "art.mul" replaces the other whatever the listing
        // order. Among differently cased names, the first one listed is kept.
        if (!byLower.contains(lower) || name == lower)
            byLower.insert(lower, folder.absoluteFilePath(name));
    }
    for (const TFileName &f : kFiles) {
        const QString path = byLower.value(QString::fromLatin1(f.Name));
        if (!path.isEmpty())
            out.Files.insert(QString::fromLatin1(f.Key), path);
    }
    out.ArtContainer = byLower.value(QStringLiteral("artlegacymul.uop"));
    out.GumpContainer = byLower.value(QStringLiteral("gumpartlegacymul.uop"));

    static const QRegularExpression mapMul(QStringLiteral("^map(\\d+)\\.mul$"));
    static const QRegularExpression mapUop(QStringLiteral("^map(\\d+)legacymul\\.uop$"));
    static const QRegularExpression cliloc(QStringLiteral("^cliloc\\.([a-z0-9_]+)$"));
    // The keys are lower case, so every pattern below is written in lower case.
    for (auto it = byLower.cbegin(); it != byLower.cend(); ++it) {
        const QString &lower = it.key();
        QRegularExpressionMatch m = mapMul.match(lower);
        // isUop is true only when mapMul fails and mapUop matches; m then holds the match that
        // succeeded.
        const bool isUop = !m.hasMatch() && (m = mapUop.match(lower)).hasMatch();
        if (m.hasMatch()) {
            bool ok = false;
            const int facet = m.captured(1).toInt(&ok);
            // toInt fails on digits too long for an int, and such a file is skipped.
            if (!ok)
                continue;
            // The classic map file wins over a container of the same facet,
            // as the editor's client folder rule has it for art and gumps.
            if (isUop && out.Facets.contains(facet) && !out.Facets[facet].Map.endsWith(QLatin1String(".uop"), Qt::CaseInsensitive))
                continue;
            // The staidx and statics files are optional; a missing one leaves its path empty. A
            // uop facet looks for them too.
            TClientFiles::TFacet f;
            f.Map = it.value();
            f.StaIdx = byLower.value(QStringLiteral("staidx%1.mul").arg(facet));
            f.Statics = byLower.value(QStringLiteral("statics%1.mul").arg(facet));
            // Map keys come in sorted order: "map0.mul" sorts before "map0legacymul.uop" because
            // '.' is lower than 'l', so the container is skipped. If a container were inserted
            // first, a classic map inserted later would overwrite it.
            out.Facets.insert(facet, f);
            continue;
        }
        m = cliloc.match(lower);
        if (m.hasMatch())
            out.Clilocs.insert(QStringLiteral("cliloc.") + m.captured(1), it.value());
    }
    return out;
}

const TKindDiff *TResult::Find(const QString &key) const
{
    // Returns the first match; the pointer points into Kinds and is valid only while that list is
    // left unchanged.
    for (const TKindDiff &d : Kinds)
        if (d.Key == key)
            return &d;
    return nullptr;
}

bool TKindDiff::IsEmpty() const
{
    return Changed.isEmpty() && Added.isEmpty() && Removed.isEmpty() && MapBlocks.isEmpty() && StaticsBlocks.isEmpty();
}

} // namespace ClientCompare
