// What one side of a comparison holds for an entry: read from the loaded providers or from a client folder.
#pragma once

#include <QImage>
#include <QList>
#include <QMap>
#include <QString>
#include <array>
#include <memory>
#include <optional>

class TArtProvider;
class TGumpProvider;
class TTexmapProvider;
class TTileDataProvider;
class THueProvider;
class TAnimDataProvider;
class TSoundProvider;
class TLocalizationList;

// One side of the window. The loaded side reads through the program's
// providers, so it shows what the open editors show; a folder side opens
// its files read-only on first use and keeps them until Reset. Nothing read
// here is ever written.
class TCompareReader
{
public:
    // `folder` names the client; `loaded`: read through MulManager first.
    TCompareReader(const QString &folder, bool loaded);
    ~TCompareReader();
    TCompareReader(const TCompareReader &) = delete;
    TCompareReader &operator=(const TCompareReader &) = delete;

    const QString &Folder() const { return m_folder; }
    // Drops every file opened (after a copy changed them, or a new folder).
    void Reset();

    // The picture of art, gump or texture `id` as the browsers show it;
    // null with `note` saying why ("unused", a read error naming the file).
    QImage Picture(const QString &kind, int id, QString &note);
    // The named fields of a tile data, animation data or sound record, as
    // text; empty with `note` when there is none.
    QList<std::pair<QString, QString>> Fields(const QString &kind, int id, QString &note);
    // The 32 colours of hue `id` (none when the file holds no such hue) and
    // its name and table words in `text`.
    std::optional<std::array<quint16, 32>> Hue(int id, QString &text);
    // The text of number `number` of localization file `fileName`
    // (cliloc.enu, ...), with its flag; none when the file lacks it.
    std::optional<QString> LocalizedText(const QString &fileName, int number, QString &note);

    // The client file of settings key `key` in the folder (letter case ignored).
    QString FilePath(const QString &key) const;
    // `name` in the folder, letter case ignored; the plain join when absent.
    QString FileInFolder(const QString &name) const;

private:
    TArtProvider *art();
    TGumpProvider *gumps();
    TTexmapProvider *textures();
    TTileDataProvider *tileData();
    THueProvider *hues();
    TAnimDataProvider *animData();
    TSoundProvider *sounds();

    QString m_folder;
    bool m_loaded;
    std::unique_ptr<TArtProvider> m_art;
    std::unique_ptr<TGumpProvider> m_gumps;
    std::unique_ptr<TTexmapProvider> m_textures;
    std::unique_ptr<TTileDataProvider> m_tileData;
    std::unique_ptr<THueProvider> m_hues;
    std::unique_ptr<TAnimDataProvider> m_animData;
    std::unique_ptr<TSoundProvider> m_sounds;
    QMap<QString, std::shared_ptr<TLocalizationList>> m_localization;
    // The error of the last failed open of each file, so that a missing file
    // is reported once and not tried again on every selection.
    QMap<QString, QString> m_openErrors;
};
