// A new wearable item's pieces and the rules that link them.
#include "UWearable.h"

#include "UMulError.h"
#include "UTileDataName.h"

#include <array>

namespace {

// Order matters: DefaultLayerIndex's 9 is the position of "Torso", whose number 17 is also
// TWearableChoice's default Layer.
constexpr std::array<Wearable::TLayer, 14> LayerTable = {{
    {"Onehanded", 1},
    {"Twohanded", 2},
    {"Shoes", 3},
    {"Pants", 4},
    {"Shirt", 5},
    {"Helm/Hat", 6},
    {"Gloves", 7},
    {"Neck", 10},
    {"Inner Torso", 13},
    {"Torso", 17},
    {"Arms", 19},
    {"Outer Torso", 22},
    {"Outer Legs", 23},
    {"Inner Legs", 24},
}};

// Positions in m_lines; with a single "Gump" line, position 2 is served as the male gump and
// lnFemaleGump lies out of range.
enum TLine { lnArt, lnTileData, lnMaleGump, lnFemaleGump };

// An entry without data, whose height and width Build later fills in from the gumps.
std::unique_ptr<TGumpIndex> emptyGumpIndex()
{
    auto index = std::make_unique<TGumpIndex>();
    index->Lookup = -1;
    index->Size = 0;
    index->SetHeight(0);
    index->SetWidth(0);
    return index;
}

// The copy keeps the block's contents but takes the wearable's ID; the static_cast relies on Clone
// returning an object of the same type.
template <class T> T *copyWithId(const T &block, int id)
{
    auto *copy = static_cast<T *>(block.Clone());
    copy->ID = id;
    return copy;
}

} // namespace

namespace Wearable {

std::span<const TLayer> Layers()
{
    return LayerTable;
}

int DefaultLayerIndex()
{
    return 9;
}

QString ArticleText(TArticle article)
{
    switch (article) {
    case TArticle::A:
        return QStringLiteral("A ");
    case TArticle::An:
        return QStringLiteral("An ");
    case TArticle::None:
        break;
    }
    return {};
}

QString KindText(TKind kind)
{
    return kind == TKind::Weapon ? QStringLiteral("Weapon") : QStringLiteral("Armor");
}

quint32 Flags(TArticle article, TKind kind)
{
    quint32 flags = TileDataFlag::Wearable;
    // Exactly one of Armor and Weapon is set; TArticle::None adds no article flag.
    flags |= kind == TKind::Armor ? TileDataFlag::Armor : TileDataFlag::Weapon;
    if (article == TArticle::A)
        flags |= TileDataFlag::ArticleA;
    else if (article == TArticle::An)
        flags |= TileDataFlag::ArticleAn;
    return flags;
}

QString BodyDefLine(int animId, int replacementId)
{
    // E.g. animation 500 with replacement 470 gives "500 {470} 0".
    return QStringLiteral("%1 {%2} 0").arg(animId).arg(replacementId);
}

QString HexText(int value)
{
    // E.g. 255 gives "$FF".
    return QStringLiteral("$") + QString::number(value, 16).toUpper();
}

QString ItemNumberText(int artId)
{
    // Counted from the first static art ID: TArt::StaticBase + 0x10 gives "$10".
    return artId < 0 ? QStringLiteral("$0") : HexText(artId - TArt::StaticBase);
}

bool AcceptsArt(int type, int id)
{
    return type == stArt && id >= TArt::StaticBase;
}

bool AcceptsGump(int type)
{
    return type == stGump;
}

bool AcceptsReplacement(int type, int id)
{
    // Tile data of a static item, or a male gump (IDs 50000 to 59999); female gumps are not taken.
    return (type == stTileData && id >= TArt::StaticBase) || (type == stGump && id >= MaleGumpBase && id < FemaleGumpBase);
}

int AnimIDOfGump(int gumpId)
{
    // E.g. gump 50123 belongs to animation 123; gump 59999 gives 9999, beyond MaxAnimID.
    return gumpId - MaleGumpBase;
}

bool IsAnimID(int value)
{
    // 0 to 0xFFF inclusive.
    return value >= 0 && value <= MaxAnimID;
}

} // namespace Wearable

// Every piece but the art starts present, so the gump, index and tile data accessors can
// dereference before anything is dropped.
TWearablePieces::TWearablePieces()
    : m_tileData(std::make_unique<TStaticTileData>())
    , m_maleIndex(emptyGumpIndex())
    , m_maleGump(std::make_unique<TGump>(0, 0))
    , m_femaleIndex(emptyGumpIndex())
    , m_femaleGump(std::make_unique<TGump>(0, 0))
{
}

TWearablePieces::~TWearablePieces() = default;

void TWearablePieces::TakeArt(TSelectedItem &item)
{
    // Checked before anything changes, so a failed drop leaves `item` as it was.
    auto *art = dynamic_cast<TArt *>(item.Block);
    if (!art)
        throw EMulError(QStringLiteral("entry %1 is no art entry").arg(Wearable::HexText(item.ID)));
    // Cleared before ownership moves here, so later edits reach no provider.
    art->ClearEvents();
    m_art.reset(art);
    // Cleared so the caller does not free what this object now owns.
    item.Block = nullptr;
    if (item.Index) {
        item.Index->ClearEvents();
        m_artIndex.reset(item.Index);
        item.Index = nullptr;
    } else {
        // A source without index entries: the art goes on as an entry without data.
        m_artIndex = std::make_unique<TGenericIndex>();
        m_artIndex->Lookup = -1;
    }
    m_artId = item.ID;
}

bool TWearablePieces::TakeGump(bool female, TSelectedItem &item)
{
    auto *gump = dynamic_cast<TGump *>(item.Block);
    if (!gump)
        return false;
    gump->ClearEvents();
    (female ? m_femaleGump : m_maleGump).reset(gump);
    item.Block = nullptr;
    // The dropped gump's index entry is discarded; Build fills m_maleIndex and m_femaleIndex
    // instead.
    delete item.Index;
    item.Index = nullptr;
    return true;
}

bool TWearablePieces::HasPicture(const TGump &gump)
{
    // The 0 x 0 gumps made by the constructor count as having no picture.
    return gump.Graphic.width() > 0 && gump.Graphic.height() > 0;
}

void TWearablePieces::Build(const TWearableChoice &choice)
{
    // E.g. animation 500 gives gumps 50500 and 60500.
    m_maleGumpId = choice.AnimID + Wearable::MaleGumpBase;
    m_femaleGumpId = choice.AnimID + Wearable::FemaleGumpBase;

    // A fresh record in the target layout, replacing any earlier one.
    auto record = std::make_unique<TStaticTileData>(choice.TileDataLayout);
    record->TileName = TileDataName::FromText(choice.Name, {});
    record->AnimID = quint16(choice.AnimID);
    // The layer number is stored as Quality.
    record->Quality = quint8(choice.Layer);
    record->Flags = Wearable::Flags(choice.Article, choice.Kind);
    m_tileData = std::move(record);

    // Dimensions are copied from the gumps held now, so Build has to follow the last TakeGump for
    // the index entries to match the pictures.
    for (auto [gump, index] : {std::pair{m_maleGump.get(), m_maleIndex.get()}, std::pair{m_femaleGump.get(), m_femaleIndex.get()}}) {
        index->SetHeight(qint16(gump->Graphic.height()));
        index->SetWidth(qint16(gump->Graphic.width()));
    }

    // Three lines, or four with a female gump; the TLine positions index into this list.
    m_lines = QStringList{QStringLiteral("Art"), QStringLiteral("Tiledata")};
    if (choice.UseFemaleGump)
        m_lines << QStringLiteral("Gump (male)") << QStringLiteral("Gump (female)");
    else
        m_lines << QStringLiteral("Gump");
}

int TWearablePieces::SelectedType(int line) const
{
    // Nothing is selectable before art has been taken, nor outside the listed lines.
    if (line < 0 || line >= m_lines.size() || !m_art)
        return stNone;
    switch (line) {
    case lnArt:
        return stArt;
    case lnTileData:
        return stTileData;
    default:
        // Positions 2 and 3 are the gump lines.
        return stGump;
    }
}

int TWearablePieces::SelectedBlock(int line) const
{
    // Reuses SelectedType's checks; an unselectable line becomes -1 and falls to the default.
    switch (SelectedType(line) == stNone ? -1 : line) {
    case lnArt:
    case lnTileData:
        // The tile data record belongs to the art's item, so both lines share its ID.
        return m_artId;
    case lnMaleGump:
        return m_maleGumpId;
    case lnFemaleGump:
        return m_femaleGumpId;
    default:
        return -1;
    }
}

void TWearablePieces::SelectedItem(int line, TSelectedItem &item) const
{
    item.ID = SelectedBlock(line);
    item.Index = nullptr;
    item.Block = nullptr;
    switch (SelectedType(line) == stNone ? -1 : line) {
    case lnArt:
        // Fresh copies on each call, owned by the receiver; the tile data line below gets a block
        // but no index.
        item.Index = copyWithId(*m_artIndex, m_artId);
        item.Block = copyWithId(*m_art, m_artId);
        break;
    case lnTileData:
        item.Block = copyWithId(*m_tileData, m_artId);
        break;
    case lnMaleGump:
        item.Index = copyWithId(*m_maleIndex, m_maleGumpId);
        item.Block = copyWithId(*m_maleGump, m_maleGumpId);
        break;
    case lnFemaleGump:
        item.Index = copyWithId(*m_femaleIndex, m_femaleGumpId);
        item.Block = copyWithId(*m_femaleGump, m_femaleGumpId);
        break;
    default:
        break;
    }
}
