// The verdata editor's entry list: adding, loading, saving, exporting, deleting.
#include "UVerdataEntries.h"

#include "UArt.h"
#include "UGump.h"
#include "UMulError.h"
#include "UStream.h"
#include "UTexture.h"
#include "UTiledata.h"
#include "UVerdataPositions.h"

#include <algorithm>
#include <typeinfo>

namespace {

// Upper-case hexadecimal without a prefix; the callers add the "$".
QString hex(qint64 v)
{
    return QString::number(v, 16).toUpper();
}

// Ids above 0x3FFF are static art, shown less 0x4000: 0x4005 gives "Staticart: $5", and 0x12 gives
// "Landart: $12".
QString artLine(int id)
{
    return id > 0x3FFF ? QStringLiteral("Staticart: $") + hex(id - 0x4000) : QStringLiteral("Landart: $") + hex(id);
}

// Each dimension is cut to 16 bits: a 44 × 30 gump gives 0x002C001E.
qint32 gumpExtra(const TGump &gump)
{
    return qint32((quint32(quint16(gump.Graphic.width())) << 16) | quint16(gump.Graphic.height()));
}

} // namespace

QString WideTileDataRefusal(int id)
{
    return QStringLiteral("Tile data entry $%1 cannot go into a verdata file: this client's tile data file has the newer layout "
                          "with 64-bit flags, and verdata files carry only classic tile data records. Art, gumps and textures "
                          "are not affected.")
        .arg(hex(id));
}

TVerdataEntryList::TVerdataEntryList() = default;
TVerdataEntryList::~TVerdataEntryList() = default;

// The three containers grow together, so row i of each belongs to the same entry. Both IDs are
// taken from BlockID.
void TVerdataEntryList::append(std::unique_ptr<TVerdataIndex> header, std::unique_ptr<TMulBlock> entry, QString line)
{
    entry->ID = header->BlockID;
    header->ID = header->BlockID;
    m_headers.push_back(std::move(header));
    m_entries.push_back(std::move(entry));
    m_lines.append(std::move(line));
}

bool TVerdataEntryList::AddSelectedItem(TSelectedItem &item)
{
    // The list takes the item's index and block in every case. The item is emptied before any
    // return or throw, so the caller must not free them. The index is only read for its Extra and
    // is freed on return.
    std::unique_ptr<TGenericIndex> index(item.Index);
    std::unique_ptr<TMulBlock> block(item.Block);
    const int id = item.ID;
    item.Index = nullptr;
    item.Block = nullptr;
    item.ID = -1;
    // An item without a block adds nothing, and its index is still freed.
    if (!block)
        return false;
    // From here the copy answers to nobody: no provider may store or free it.
    block->ClearEvents();

    // Verdata tile data entries are classic records (26 or 37 bytes, 32-bit
    // flags) written at classic positions: a record of a newer client's
    // tiledata.mul would land across its neighbours there.
    if (const auto *tile = dynamic_cast<const TTileData *>(block.get()); tile && tile->IsWide())
        throw EMulError(WideTileDataRefusal(id));

    auto header = std::make_unique<TVerdataIndex>();
    header->BlockID = id;
    QString line;
    // Land and static tile data are told apart by type, not by id, and both go under the tile data
    // kind.
    if (dynamic_cast<TLandTileData *>(block.get())) {
        header->FileID = vfTileData;
        line = QStringLiteral("LandTileData: $") + hex(id);
    } else if (dynamic_cast<TStaticTileData *>(block.get())) {
        header->FileID = vfTileData;
        line = QStringLiteral("StaticTileData: $") + hex(qint64(id) - 0x4000);
    } else if (dynamic_cast<TArt *>(block.get())) {
        header->FileID = vfArt;
        // Art and textures that come without an index copy get Extra 0.
        header->Extra = index ? index->Extra : 0;
        line = artLine(id);
    } else if (auto *gump = dynamic_cast<TGump *>(block.get())) {
        header->FileID = vfGump;
        // The index copy's two 16-bit halves, width high and height low.
        header->Extra = index ? index->Extra : gumpExtra(*gump);
        line = QStringLiteral("Gump: $") + hex(id);
    } else if (dynamic_cast<TTexture *>(block.get())) {
        header->FileID = vfTexture;
        header->Extra = index ? index->Extra : 0;
        line = QStringLiteral("Texture: $") + hex(id);
    } else {
        // Any other kind is refused, and the block is freed here.
        return false;
    }
    append(std::move(header), std::move(block), std::move(line));
    return true;
}

int TVerdataEntryList::Load(const QString &path, const TVerdataProgress &progress, QList<TVerdataSkippedEntry> *withoutData)
{
    // The headers are validated against the whole file, since the block starts at offset 0.
    TFileStream file(path, TFileStream::Mode::ReadOnlyShared);
    TVerdataHeaders headers = ReadVerdataHeaders(file, 0, -1, path);
    const qint64 count = qint64(headers.size());
    if (progress)
        progress(count, 0);

    // Built aside and swapped in at the end, so a damaged file leaves the
    // list the user had.
    TVerdataEntryList loaded;
    int unknown = 0;
    QList<TVerdataSkippedEntry> skipped;
    for (qint64 i = 0; i < count; ++i) {
        std::unique_ptr<TVerdataIndex> h = std::move(headers[size_t(i)]);
        h->ID = h->BlockID;
        // Only these four kinds are loaded; every other entry is counted and dropped.
        const bool handled = h->FileID == vfTileData || h->FileID == vfGump || h->FileID == vfArt || h->FileID == vfTexture;
        // An entry without data has nothing the editor could show or edit;
        // it goes the way of the unknown kinds.
        if (!handled || h->Lookup == -1) {
            ++unknown;
            // Only known kinds without data are listed for the caller. Unknown kinds appear only
            // in the returned count, which includes both.
            if (handled)
                skipped.append({h->FileID, h->BlockID});
        } else if (h->FileID == vfTileData) {
            // Ids above 0x3FFF are static tile data.
            const bool isStatic = h->BlockID > 0x3FFF;
            // Exactly the entry's bytes, so a short entry reads as zeros
            // instead of the next entry's data.
            file.seek(h->Lookup, TSeekOrigin::Begin);
            TMemoryStream record(file.readBytes(std::min<qint64>(h->Size, isStatic ? StaticTileDataSize : LandTileDataSize)));
            std::unique_ptr<TMulBlock> entry;
            if (isStatic)
                entry = std::make_unique<TStaticTileData>(record);
            else
                entry = std::make_unique<TLandTileData>(record);
            const QString line = isStatic ? QStringLiteral("StaticTileData: $") + hex(qint64(h->BlockID) - 0x4000)
                                          : QStringLiteral("LandTileData: $") + hex(h->BlockID) + u' ';
            loaded.append(std::move(h), std::move(entry), line);
        } else if (h->FileID == vfGump) {
            const quint32 extra = quint32(h->Extra);
            // A half of 0x8000 or more is refused before any gump data is read, and the whole load
            // fails with it.
            if ((extra >> 16) >= 0x8000 || (extra & 0xFFFF) >= 0x8000)
                throw EMulError(QStringLiteral("%1: gump entry %2 (0x%3): the size %4 x %5 in its Extra is out of range")
                                    .arg(path)
                                    .arg(h->BlockID)
                                    .arg(hex(h->BlockID))
                                    .arg(extra >> 16)
                                    .arg(extra & 0xFFFF));
            TGumpIndex index;
            index.ID = h->BlockID;
            index.Lookup = h->Lookup;
            index.Size = h->Size;
            index.Extra = h->Extra;
            // The gump reads its data from the file at the Lookup and Size copied into the index.
            auto entry = std::make_unique<TGump>(file, index);
            const QString line = QStringLiteral("Gump: $") + hex(h->BlockID);
            loaded.append(std::move(h), std::move(entry), line);
        } else if (h->FileID == vfArt) {
            // The art reader gets the header itself as its index, and the id picks static or land
            // art.
            auto entry = std::make_unique<TArt>(&file, h.get(), h->BlockID > 0x3FFF ? atStatic : atLand);
            const QString line = artLine(h->BlockID);
            loaded.append(std::move(h), std::move(entry), line);
        } else {
            auto entry = std::make_unique<TTexture>(file, *h);
            const QString line = QStringLiteral("Texture: $") + hex(h->BlockID);
            loaded.append(std::move(h), std::move(entry), line);
        }
        if (progress)
            progress(count, i + 1);
    }
    // Nothing of the old list survives a successful load, and nothing of it
    // is lost when the load fails above.
    std::swap(m_headers, loaded.m_headers);
    std::swap(m_entries, loaded.m_entries);
    std::swap(m_lines, loaded.m_lines);
    if (withoutData)
        *withoutData = skipped;
    return unknown;
}

// Non-owning pointers in row order. They stay valid only until the list changes.
std::vector<const TMulBlock *> TVerdataEntryList::entryPointers() const
{
    std::vector<const TMulBlock *> out;
    for (const auto &e : m_entries)
        out.push_back(e.get());
    return out;
}

std::vector<TVerdataIndex *> TVerdataEntryList::headerPointers() const
{
    std::vector<TVerdataIndex *> out;
    for (const auto &h : m_headers)
        out.push_back(h.get());
    return out;
}

void TVerdataEntryList::Save(const QString &path, const TVerdataProgress &progress)
{
    // The save rewrites the Lookup and Size of every header in the list.
    SaveVerdataFile(path, headerPointers(), entryPointers(), progress);
}

void TVerdataEntryList::ExportPatchProgram(const QString &path, const TVerdataProgress &progress, const QByteArray &image)
{
    ::ExportPatchProgram(path, headerPointers(), entryPointers(), progress, image);
}

TPatchSummary TVerdataEntryList::ExportPatch(const QString &path, const QString &client, TPatchTarget target)
{
    // Hands the list's headers and entries, paired by row, to the patch export along with the
    // client folder.
    return ExportVerdataEntriesAsPatch(client, headerPointers(), entryPointers(), path, target);
}

void TVerdataEntryList::Delete(const QList<int> &rows)
{
    // Delete drops the rows that Take returns, which frees them.
    Take(rows);
}

std::vector<TVerdataRow> TVerdataEntryList::Take(const QList<int> &rows)
{
    // Sorted and deduplicated, so {5, 2, 5} removes row 5 and then row 2.
    QList<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::vector<TVerdataRow> taken;
    // From the last to the first, so earlier row numbers stay valid.
    for (auto it = sorted.crbegin(); it != sorted.crend(); ++it) {
        const int row = *it;
        // Row numbers outside the list are skipped silently.
        if (row < 0 || row >= Count())
            continue;
        taken.push_back({row, std::move(m_headers[size_t(row)]), std::move(m_entries[size_t(row)]), m_lines.takeAt(row)});
        m_entries.erase(m_entries.begin() + row);
        m_headers.erase(m_headers.begin() + row);
    }
    // The result is in ascending row order, each row carrying its number from before any removal.
    std::reverse(taken.begin(), taken.end());
    return taken;
}

// Expects rows in ascending order, as Take returns them. Taking rows 2 and 5 of seven leaves five;
// inserting at 2 and then at 5 puts both back where they were.
void TVerdataEntryList::Restore(std::vector<TVerdataRow> rows)
{
    // From the first up: each row lands where it was among those before it.
    for (TVerdataRow &r : rows) {
        // Clamped, so a row past the end is appended.
        const int row = std::clamp(r.Row, 0, Count());
        m_headers.insert(m_headers.begin() + row, std::move(r.Header));
        m_entries.insert(m_entries.begin() + row, std::move(r.Entry));
        m_lines.insert(row, std::move(r.Line));
    }
}

void TVerdataEntryList::Clear()
{
    // All three containers are emptied together, which frees every entry and header.
    m_lines.clear();
    m_entries.clear();
    m_headers.clear();
}

// Maps the header's kind to a selection type; unknown kinds give stNone.
int TVerdataEntryList::SelectedType(int row) const
{
    if (row < 0 || row >= Count())
        return stNone;
    switch (Header(row).FileID) {
    case vfArt:
        return stArt;
    case vfGump:
        return stGump;
    case vfTexture:
        return stTexture;
    case vfTileData:
        return stTileData;
    default:
        return stNone;
    }
}

int TVerdataEntryList::SelectedBlock(int row) const
{
    return row < 0 || row >= Count() ? -1 : Header(row).BlockID;
}

// On success the caller owns the new index and block. For a row outside the list the item stays
// empty with ID 0.
void TVerdataEntryList::SelectedItem(int row, TSelectedItem &item) const
{
    item.ID = 0;
    item.Index = nullptr;
    item.Block = nullptr;
    if (row < 0 || row >= Count())
        return;
    const TVerdataIndex &h = Header(row);
    item.ID = h.BlockID;
    auto *index = new TGenericIndex;
    // Lookup -1, because the copy does not point into any file.
    index->Lookup = -1;
    index->Size = h.Size;
    index->Extra = h.Extra;
    item.Index = index;
    // A clone, so edits to the item do not reach the list until ReplaceEntry.
    item.Block = Entry(row).Clone();
    item.Block->ID = h.BlockID;
    item.Block->ClearEvents();
}

void TVerdataEntryList::EntryEdited(int row)
{
    if (row < 0 || row >= Count())
        return;
    // A gump takes its Extra from the current graphic size.
    if (auto *gump = dynamic_cast<TGump *>(&Entry(row))) {
        Header(row).Extra = gumpExtra(*gump);
    } else if (auto *texture = dynamic_cast<TTexture *>(&Entry(row))) {
        // A texture edited to the other side must be read back at that side.
        texture->RefreshBuffer();
        // A side of 0 leaves the header's Extra as it was.
        if (texture->EncodedSide() != 0)
            Header(row).Extra = TTexture::ExtraForSide(texture->EncodedSide());
    }
}

TMulBlock &TVerdataEntryList::ReplaceEntry(int row, std::unique_ptr<TMulBlock> edited, TVerdataRow *replaced)
{
    if (row < 0 || row >= Count())
        throw EMulError(QStringLiteral("verdata list: there is no entry %1").arg(row));
    // The replacement must be of exactly the same class as the current entry.
    if (!edited || typeid(*edited) != typeid(Entry(row)))
        throw EMulError(QStringLiteral("verdata list: \"%1\" cannot take an entry of another kind").arg(Line(row)));
    edited->ClearEvents();
    edited->ID = Header(row).BlockID;
    // The undo record gets a copy of the header, since the list keeps its own, and the old entry
    // itself.
    if (replaced) {
        replaced->Row = row;
        replaced->Header.reset(Header(row).Clone());
        replaced->Entry = std::move(m_entries[size_t(row)]);
        replaced->Line = Line(row);
    }
    m_entries[size_t(row)] = std::move(edited);
    // Brings the header's Extra in line with the new entry.
    EntryEdited(row);
    return Entry(row);
}

void TVerdataEntryList::SwapRow(TVerdataRow &other)
{
    if (other.Row < 0 || other.Row >= Count() || !other.Header || !other.Entry)
        throw EMulError(QStringLiteral("verdata list: there is no entry %1").arg(other.Row));
    // The line text is not swapped and stays as it was.
    std::swap(m_headers[size_t(other.Row)], other.Header);
    std::swap(m_entries[size_t(other.Row)], other.Entry);
}

int TVerdataEntryList::RowOf(const TMulBlock *entry) const
{
    for (int i = 0; i < Count(); ++i) {
        // Matched by address, so only the list's own entry objects are found.
        if (m_entries[size_t(i)].get() == entry)
            return i;
    }
    return -1;
}
