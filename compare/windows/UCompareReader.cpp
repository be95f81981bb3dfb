// What one side of a comparison holds for an entry: read from the loaded providers or from a client folder.
#include "UCompareReader.h"

#include "PlatformFileLock.h"
#include "UAnimData.h"
#include "UArt.h"
#include "UArtProvider.h"
#include "UGump.h"
#include "UGumpProvider.h"
#include "UHue.h"
#include "UHueProvider.h"
#include "ULocalizationList.h"
#include "UMulError.h"
#include "UMulManager.h"
#include "UMulti.h"
#include "UPaths.h"
#include "USound.h"
#include "UTexmapProvider.h"
#include "UTexture.h"
#include "UTileDataCsv.h"
#include "UTileDataProvider.h"
#include "UTiledata.h"
#include "UUopProviders.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Formats a value as upper-case hex with a 0x prefix; for example, 255 becomes "0xFF".
QString hex(quint64 value)
{
    return QStringLiteral("0x") + QString::number(value, 16).toUpper();
}

// Static art leaves its background black; shown on white as the
// transparent area it is in the game, as the art browser shows it.
QImage shownArt(const QImage &graphic, bool isStatic)
{
    // Pictures that are not static art are returned unchanged, black included.
    if (!isStatic)
        return graphic;
    // Converting to ARGB32 makes every pixel one QRgb in the scan line. The mask ignores alpha, so
    // any pixel whose red, green and blue are all 0 becomes 0, which is fully transparent. For
    // example, 0xFF000000 becomes 0, while 0xFF010000 stays as it is.
    QImage picture = graphic.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            if ((row[x] & 0x00FFFFFF) == 0)
                row[x] = 0;
    }
    return picture;
}

bool listed(TIndexedMulProvider *provider, int id)
{
    // A null provider counts as not listed. The range test comes before Exists, so a negative ID
    // or one at or past IndexCount reads as "unused" instead of being looked up.
    return provider && id >= 0 && id < provider->IndexCount() && provider->Exists(id);
}

} // namespace

// m_filesHandle points at the manager owned by m_files, and DrawingFiles hands out the address of
// this handle.
TCompareReader::TCompareReader(const QString &folder, bool loaded)
    : m_folder(folder)
    , m_loaded(loaded)
    , m_files(std::make_unique<TMulManager>())
    , m_filesHandle(m_files.get())
{
}

TCompareReader::~TCompareReader() = default;

void TCompareReader::Reset()
{
    // Replacing the manager drops the art and tile data it held. The handle is updated so that it
    // points at the new manager. Clearing m_openErrors lets files that failed before be tried
    // again.
    m_files = std::make_unique<TMulManager>();
    m_filesHandle = m_files.get();
    m_gumps.reset();
    m_textures.reset();
    m_hues.reset();
    m_animData.reset();
    m_sounds.reset();
    m_multis.reset();
    m_localization.clear();
    m_openErrors.clear();
}

QString TCompareReader::FileInFolder(const QString &name) const
{
    const QDir dir(m_folder);
    // An exact name is tried first. Only then is the folder scanned for a case-insensitive match,
    // so "ART.MUL" on disk is found for "art.mul". When nothing matches, the plain join is
    // returned, so opening it reports the missing file by that name.
    if (QFileInfo::exists(dir.filePath(name)))
        return dir.filePath(name);
    for (const QString &entry : dir.entryList(QDir::Files))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return dir.filePath(name);
}

QString TCompareReader::FilePath(const QString &key) const
{
    // Searches PathSettings for the key and uses that setting's Label as the file name; an unknown
    // key gives an empty string.
    for (const TPathSetting &setting : PathSettings)
        if (key == QString::fromUtf16(setting.Key))
            return FileInFolder(QString::fromUtf16(setting.Label));
    return {};
}

// Opens a provider once; a failure is remembered and rethrown on later use.
template <class T, class Open> T *openOnce(std::unique_ptr<T> &slot, QMap<QString, QString> &errors, const QString &key, Open open)
{
    // A provider already opened is returned as it is. A remembered error is thrown again without
    // touching the disk until Reset clears it. After a failed open the slot stays empty.
    if (slot)
        return slot.get();
    if (errors.contains(key))
        throw EMulError(errors.value(key));
    try {
        // A file the editor holds is still ours to read.
        const Platform::TOwnFilesScope ownFiles;
        slot = open();
    } catch (const EMulError &e) {
        errors.insert(key, e.message());
        throw;
    }
    return slot.get();
}

TArtProvider *TCompareReader::art()
{
    // The loaded side uses the program's provider only when MulManager has one; otherwise it falls
    // back on the folder's file, as a folder side does.
    if (m_loaded && MulManager && MulManager->ArtProvider())
        return MulManager->ArtProvider();
    if (!m_files->ArtProvider()) {
        // Art is opened into a local slot and then handed to m_files with release, so the manager
        // owns it. If openOnce throws, the manager is left without art and the error propagates to
        // the caller.
        std::unique_ptr<TArtProvider> opened;
        openOnce(opened, m_openErrors, QStringLiteral("art"),
                 [this] { return OpenArtFiles(FilePath(QStringLiteral("ArtMul")), FilePath(QStringLiteral("ArtIdxMul")), true); });
        m_files->SetArtProvider(opened.release());
    }
    return m_files->ArtProvider();
}

TGumpProvider *TCompareReader::gumps()
{
    if (m_loaded && MulManager && MulManager->GumpProvider())
        return MulManager->GumpProvider();
    return openOnce(m_gumps, m_openErrors, QStringLiteral("gump"),
                    [this] { return OpenGumpFiles(FilePath(QStringLiteral("GumpArtMul")), FilePath(QStringLiteral("GumpIdxMul")), true); });
}

TTexmapProvider *TCompareReader::textures()
{
    if (m_loaded && MulManager && MulManager->TexmapProvider())
        return MulManager->TexmapProvider();
    return openOnce(m_textures, m_openErrors, QStringLiteral("texture"), [this] {
        return std::make_unique<TTexmapProvider>(FilePath(QStringLiteral("TexMapsMul")), true, FilePath(QStringLiteral("TexIdxMul")));
    });
}

TTileDataProvider *TCompareReader::tileData()
{
    if (m_loaded && MulManager && MulManager->TileDataProvider())
        return MulManager->TileDataProvider();
    if (!m_files->TileDataProvider()) {
        std::unique_ptr<TTileDataProvider> opened;
        openOnce(opened, m_openErrors, QStringLiteral("tiledata"),
                 [this] { return std::make_unique<TTileDataProvider>(FilePath(QStringLiteral("TiledataMul")), true); });
        m_files->SetTileDataProvider(opened.release());
    }
    return m_files->TileDataProvider();
}

THueProvider *TCompareReader::hues()
{
    if (m_loaded && MulManager && MulManager->HueProvider())
        return MulManager->HueProvider();
    return openOnce(m_hues, m_openErrors, QStringLiteral("hue"),
                    [this] { return std::make_unique<THueProvider>(FilePath(QStringLiteral("HuesMul")), true); });
}

TAnimDataProvider *TCompareReader::animData()
{
    if (m_loaded && MulManager && MulManager->AnimDataProvider())
        return MulManager->AnimDataProvider();
    return openOnce(m_animData, m_openErrors, QStringLiteral("animdata"),
                    [this] { return std::make_unique<TAnimDataProvider>(FilePath(QStringLiteral("AnimDataMul")), true); });
}

TSoundProvider *TCompareReader::sounds()
{
    if (m_loaded && MulManager && MulManager->SoundProvider())
        return MulManager->SoundProvider();
    return openOnce(m_sounds, m_openErrors, QStringLiteral("sound"), [this] {
        return std::make_unique<TSoundProvider>(FilePath(QStringLiteral("SoundMul")), true, FilePath(QStringLiteral("SoundIdxMul")));
    });
}

TMultiProvider *TCompareReader::multis()
{
    if (m_loaded && MulManager && MulManager->MultiProvider())
        return MulManager->MultiProvider();
    return openOnce(m_multis, m_openErrors, QStringLiteral("multi"), [this] {
        const QString index = FilePath(QStringLiteral("MultiIdxMul"));
        const QString data = FilePath(QStringLiteral("MultiMul"));
        for (const QString &path : {index, data})
            if (!QFileInfo(path).isFile())
                throw EMulError(QStringLiteral("no %1 in this client").arg(QFileInfo(path).fileName()));
        // Entries that cannot tell their record size follow the tile data's
        // layout, as when the client is loaded.
        int fallback = 12;
        try {
            // Wide tile data means 16, any other layout 12. If the tile data cannot be opened, the
            // error is swallowed and 12 stays, so multis can still be read.
            fallback = tileData()->Layout() == TTileDataLayout::Wide ? 16 : 12;
        } catch (const EMulError &) {
        }
        return std::make_unique<TMultiProvider>(data, true, index, std::nullopt, fallback);
    });
}

TMulManager *const *TCompareReader::DrawingFiles()
{
    // The address of the global MulManager is returned only when it has both art and tile data.
    // Otherwise the folder's art and tile data are opened, which can throw EMulError, and the
    // handle to this reader's manager is returned.
    if (m_loaded && MulManager && MulManager->ArtProvider() && MulManager->TileDataProvider())
        return &MulManager;
    art();
    tileData();
    return &m_filesHandle;
}

std::optional<TCompareMulti> TCompareReader::Multi(int id, QString &note)
{
    note.clear();
    try {
        TMultiProvider *provider = multis();
        // An ID the provider does not hold is reported as "unused" rather than as an error.
        if (!provider->Exists(id)) {
            note = QStringLiteral("unused");
            return std::nullopt;
        }
        // The releaser frees the multi once its components and warning have been copied into the
        // result.
        std::unique_ptr<TMulti, TBlockReleaser> multi(provider->GetMulti(id));
        return TCompareMulti{multi->Components, multi->Warning};
    } catch (const EMulError &e) {
        // Messages of the index and data layer name the file, not always the entry.
        note = e.message().contains(QStringLiteral("multi %1 ").arg(id))
                   ? e.message()
                   : QStringLiteral("multi %1 (0x%2) cannot be read: %3").arg(id).arg(id, 0, 16).arg(e.message());
        return std::nullopt;
    }
}

QImage TCompareReader::Picture(const QString &kind, int id, QString &note)
{
    note.clear();
    try {
        TIndexedMulProvider *provider = nullptr;
        // Any other kind leaves the provider null, which gives a null image and an empty note.
        if (kind == QStringLiteral("art"))
            provider = art();
        else if (kind == QStringLiteral("gump"))
            provider = gumps();
        else if (kind == QStringLiteral("texture"))
            provider = textures();
        if (!provider)
            return {};
        if (!listed(provider, id)) {
            note = QStringLiteral("unused");
            return {};
        }
        std::unique_ptr<TMulBlock, TBlockReleaser> block(provider->GetBlock(id));
        QImage graphic;
        // The block's type decides how it is shown. Art at TArt::StaticBase or above is static,
        // and its black background is cleared.
        if (const auto *a = dynamic_cast<const TArt *>(block.get()))
            graphic = shownArt(a->Graphic, id >= TArt::StaticBase);
        else if (const auto *g = dynamic_cast<const TGump *>(block.get()))
            graphic = g->Graphic;
        else if (const auto *t = dynamic_cast<const TTexture *>(block.get()))
            graphic = t->Graphic;
        // A null picture, including a block of none of the three types, is noted as "empty
        // picture".
        if (graphic.isNull())
            note = QStringLiteral("empty picture");
        return graphic;
    } catch (const EMulError &e) {
        note = e.message();
        return {};
    }
}

QList<std::pair<QString, QString>> TCompareReader::Fields(const QString &kind, int id, QString &note)
{
    note.clear();
    QList<std::pair<QString, QString>> out;
    try {
        // Only fields that TileDataCsv reports for this ID are listed, so the field set can differ
        // between IDs. Flags are shown in hex and the other fields in decimal.
        if (kind == QStringLiteral("tiledata")) {
            TTileDataProvider *provider = tileData();
            if (!provider->InFile(id)) {
                note = QStringLiteral("not in the file");
                return out;
            }
            const TTileData *tile = provider->TileData(id);
            out.append({QStringLiteral("name"), QString::fromLatin1(tile->NameText())});
            for (const QString &field : TileDataCsv::NumberFields()) {
                if (!TileDataCsv::HasField(id, field))
                    continue;
                const quint64 value = TileDataCsv::FieldValue(*tile, field);
                out.append({field, field == QStringLiteral("flags") ? hex(value) : QString::number(value)});
            }
        } else if (kind == QStringLiteral("animdata")) {
            TAnimDataProvider *provider = animData();
            // Animation records are looked up by position, so any ID from 0 up to RecordCount
            // minus 1 is valid.
            if (id < 0 || id >= provider->RecordCount()) {
                note = QStringLiteral("not in the file");
                return out;
            }
            const TAnimData *record = provider->Record(id);
            QStringList frames;
            for (int f : record->UsedFrames())
                frames << QString::number(f);
            out.append({QStringLiteral("frames"), frames.join(QStringLiteral(", "))});
            out.append({QStringLiteral("frame_count"), QString::number(record->FrameCount)});
            out.append({QStringLiteral("frame_interval"), QString::number(record->FrameInterval)});
            out.append({QStringLiteral("start_interval"), QString::number(record->StartInterval)});
            out.append({QStringLiteral("unknown"), QString::number(record->Unknown)});
        } else if (kind == QStringLiteral("sound")) {
            TSoundProvider *provider = sounds();
            if (!listed(provider, id)) {
                note = QStringLiteral("unused");
                return out;
            }
            std::unique_ptr<TMulBlock, TBlockReleaser> block(provider->GetBlock(id));
            const auto *sound = dynamic_cast<const TSound *>(block.get());
            // A block that is not a sound gives an empty list with no note.
            if (!sound)
                return out;
            out.append({QStringLiteral("name"), sound->NameText()});
            out.append({QStringLiteral("samples"), QString::number(sound->SampleCount())});
            out.append({QStringLiteral("seconds"), QString::number(sound->Seconds(), 'f', 2)});
        }
    } catch (const EMulError &e) {
        note = e.message();
        // Fields already appended are cleared, so an error is never shown next to a partial
        // record.
        out.clear();
    }
    return out;
}

std::optional<std::array<quint16, 32>> TCompareReader::Hue(int id, QString &text)
{
    text.clear();
    try {
        THueProvider *provider = hues();
        if (id < 0 || id >= provider->HueCount()) {
            text = QStringLiteral("not in the file");
            return std::nullopt;
        }
        const THue *hue = provider->GetHue(id);
        // A null hue gives none with empty text.
        if (!hue)
            return std::nullopt;
        QByteArray name = hue->HueName;
        // The name field is cut at its first NUL byte, so "Red" followed by padding reads as
        // "Red".
        if (const qsizetype nul = name.indexOf('\0'); nul >= 0)
            name.truncate(nul);
        text = QStringLiteral("Name: %1\nTable start: %2\nTable end: %3").arg(QString::fromLatin1(name)).arg(hue->Info1).arg(hue->Info2);
        return hue->Colors;
    } catch (const EMulError &e) {
        text = e.message();
        return std::nullopt;
    }
}

std::optional<QString> TCompareReader::LocalizedText(const QString &fileName, int number, QString &note)
{
    note.clear();
    try {
        // operator[] inserts an empty slot. It is removed again when the file is missing or fails
        // to load, so the next request tries once more; a list that loads is kept for each file
        // name.
        std::shared_ptr<TLocalizationList> &list = m_localization[fileName];
        if (!list) {
            auto loaded = std::make_shared<TLocalizationList>();
            const QString path = FileInFolder(fileName);
            if (!QFileInfo::exists(path)) {
                m_localization.remove(fileName);
                note = QStringLiteral("no %1 in this client").arg(fileName);
                return std::nullopt;
            }
            const Platform::TOwnFilesScope ownFiles;
            loaded->load(path);
            list = loaded;
        }
        // A negative position from findNumber means the file has no entry with this number.
        const int at = list->findNumber(number);
        if (at < 0) {
            note = QStringLiteral("no entry %1").arg(number);
            return std::nullopt;
        }
        const TLocalizationEntry &entry = *list->at(at);
        // The text comes first, then the flag in brackets after a blank line.
        return QStringLiteral("%1\n\n(flag %2)").arg(entry.text()).arg(entry.Flag);
    } catch (const EMulError &e) {
        m_localization.remove(fileName);
        note = e.message();
        return std::nullopt;
    }
}
