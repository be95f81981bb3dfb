// What one side of a comparison holds for an entry: read from the loaded providers or from a client folder.
#pragma once

#include "UMulti.h"

#include <QImage>
#include <QList>
#include <QMap>
#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <vector>

class TArtProvider;
class TGumpProvider;
class TTexmapProvider;
class TTileDataProvider;
class THueProvider;
class TAnimDataProvider;
class TSoundProvider;
class TLocalizationList;
class TMulManager;

// A multi entry as one side holds it.
struct TCompareMulti
{
    std::vector<TMultiComponent> Components;
    // A partial record or components far out, naming the file and entry.
    QString Warning;
};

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

    // The components of multi `id`; none with `note` saying why ("unused",
    // a read error naming the file and the entry).
    std::optional<TCompareMulti> Multi(int id, QString &note);
    // The provider manager whose art and tile data draw this side's multis:
    // the program's own for the loaded side, else one over the folder's
    // files. Raises EMulError when either file cannot be opened.
    TMulManager *const *DrawingFiles();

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
    TMultiProvider *multis();

    QString m_folder;
    bool m_loaded;
    // Art and tile data sit in a manager of their own so that a multi can be
    // drawn with them as the map views draw.
    std::unique_ptr<TMulManager> m_files;
    TMulManager *m_filesHandle = nullptr;
    std::unique_ptr<TGumpProvider> m_gumps;
    std::unique_ptr<TTexmapProvider> m_textures;
    std::unique_ptr<THueProvider> m_hues;
    std::unique_ptr<TAnimDataProvider> m_animData;
    std::unique_ptr<TSoundProvider> m_sounds;
    std::unique_ptr<TMultiProvider> m_multis;
    QMap<QString, std::shared_ptr<TLocalizationList>> m_localization;
    // The error of the last failed open of each file, so that a missing file
    // is reported once and not tried again on every selection.
    QMap<QString, QString> m_openErrors;
};
