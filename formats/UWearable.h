// A new wearable item: its art, tile data record and gumps, and the rules
// that link them through the animation number.
#pragma once

#include "UArt.h"
#include "UGump.h"
#include "USelectedItem.h"
#include "UTiledata.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <span>

namespace Wearable {

// Gumps drawn on a body take their ID from the animation number.
constexpr int MaleGumpBase = 50000;
constexpr int FemaleGumpBase = 60000;
constexpr int MaxAnimID = 0xFFF;

// A paper-doll layer: the text offered and the number stored as Quality.
struct TLayer
{
    const char *Text;
    int Number;
};
std::span<const TLayer> Layers();
// Index of "Torso" in Layers().
int DefaultLayerIndex();

enum class TArticle { None, A, An };
// "", "A " and "An ": the text the name is shown after.
QString ArticleText(TArticle article);
enum class TKind { Armor, Weapon };
QString KindText(TKind kind);

// Wearable, plus Armor or Weapon, plus the article's flag.
quint32 Flags(TArticle article, TKind kind);
// The body definition line that links animation `animId` to `replacementId`.
QString BodyDefLine(int animId, int replacementId);
// "$" and upper-case hexadecimal digits.
QString HexText(int value);
// The item number of a static art ID as shown to the user ("$0" below 0).
QString ItemNumberText(int artId);

// What each drop field takes, by the selection's type and ID.
bool AcceptsArt(int type, int id);
bool AcceptsGump(int type);
bool AcceptsReplacement(int type, int id);
// The animation a replacement gump belongs to (may lie above MaxAnimID).
int AnimIDOfGump(int gumpId);
bool IsAnimID(int value);

} // namespace Wearable

// What the user chose on the wizard's pages.
struct TWearableChoice
{
    Wearable::TArticle Article = Wearable::TArticle::None;
    QString Name;
    Wearable::TKind Kind = Wearable::TKind::Armor;
    int Layer = 17;
    int AnimID = 0;
    bool UseFemaleGump = false;
    // The layout of the tile data file the record is meant for: a record
    // dropped into a target carries it, so that it is written with the
    // file's flag width.
    TTileDataLayout TileDataLayout = TTileDataLayout::Classic;
};

// The pieces of one wearable. Everything it holds is its own: dropped
// entries arrive with their events cleared, so nothing reaches a provider.
// The finish lines hand out new copies on every request.
class TWearablePieces
{
public:
    TWearablePieces();
    ~TWearablePieces();
    TWearablePieces(const TWearablePieces &) = delete;
    TWearablePieces &operator=(const TWearablePieces &) = delete;

    bool HasArt() const { return m_art != nullptr; }
    int ArtID() const { return m_artId; }
    TArt *Art() const { return m_art.get(); }
    // Takes the art and its index entry out of `item` (both cleared there);
    // EMulError, with `item` untouched, when it holds no art.
    void TakeArt(TSelectedItem &item);

    TGump &MaleGump() const { return *m_maleGump; }
    TGump &FemaleGump() const { return *m_femaleGump; }
    // Takes the gump out of `item` and frees its index entry (a dropped gump's
    // ID means nothing here). False, with `item` untouched, without a gump.
    bool TakeGump(bool female, TSelectedItem &item);
    static bool HasPicture(const TGump &gump);

    // Fills the record and the gump index entries from the choice and lists
    // the finish lines; only the last call counts.
    void Build(const TWearableChoice &choice);
    const TStaticTileData &TileData() const { return *m_tileData; }
    const TGumpIndex &MaleGumpIndex() const { return *m_maleIndex; }
    const TGumpIndex &FemaleGumpIndex() const { return *m_femaleIndex; }
    int MaleGumpID() const { return m_maleGumpId; }
    int FemaleGumpID() const { return m_femaleGumpId; }

    // "Art", "Tiledata", then "Gump" or "Gump (male)" and "Gump (female)".
    const QStringList &FinishLines() const { return m_lines; }
    // The selection interface of finish line `line` (-1: none).
    int SelectedType(int line) const;
    int SelectedBlock(int line) const;
    // New copies that belong to the receiver.
    void SelectedItem(int line, TSelectedItem &item) const;

private:
    int m_artId = -1;
    std::unique_ptr<TGenericIndex> m_artIndex;
    std::unique_ptr<TArt> m_art;
    std::unique_ptr<TStaticTileData> m_tileData;
    std::unique_ptr<TGumpIndex> m_maleIndex;
    std::unique_ptr<TGump> m_maleGump;
    std::unique_ptr<TGumpIndex> m_femaleIndex;
    std::unique_ptr<TGump> m_femaleGump;
    int m_maleGumpId = Wearable::MaleGumpBase;
    int m_femaleGumpId = Wearable::FemaleGumpBase;
    QStringList m_lines;
};
