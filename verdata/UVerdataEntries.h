// The verdata editor's entry list: headers, decoded entries and display lines.
#pragma once

#include "UPatchCreate.h"
#include "UPatchProgram.h"
#include "USelectedItem.h"
#include "UVerdata.h"

#include <QList>
#include <QString>
#include <memory>
#include <vector>

// A header that a load left out: its kind and block number.
struct TVerdataSkippedEntry
{
    quint8 FileID = 0;
    qint32 BlockID = 0;
};

// Why tile data entry `id` of a wide (64-bit flags) tile data file cannot be
// added to a verdata file; the text the editor and the CLI show.
QString WideTileDataRefusal(int id);

// A row out of the list, kept so that it can be put back as it was.
struct TVerdataRow
{
    int Row = 0;
    std::unique_ptr<TVerdataIndex> Header;
    std::unique_ptr<TMulBlock> Entry;
    QString Line;
};

// The list a verdata editor window shows and the operations behind its
// menus. Header i describes entry i and line i shows it. The list owns
// headers and entries; entries are detached from every provider (no
// events), so editing one never touches the loaded client files.
class TVerdataEntryList
{
public:
    TVerdataEntryList();
    ~TVerdataEntryList();
    TVerdataEntryList(const TVerdataEntryList &) = delete;
    TVerdataEntryList &operator=(const TVerdataEntryList &) = delete;

    int Count() const { return int(m_headers.size()); }
    TVerdataIndex &Header(int i) const { return *m_headers.at(size_t(i)); }
    // A land or static tile data record, an art, gump or texture entry.
    TMulBlock &Entry(int i) const { return *m_entries.at(size_t(i)); }
    const QString &Line(int i) const { return m_lines.at(i); }
    const QList<QString> &Lines() const { return m_lines; }

    // Takes a dropped selection: adds it when its block is tile data, art, a
    // gump or a texture, and returns whether it did. Either way the item's
    // Index and Block are consumed (kept or freed) and the item is emptied.
    // A tile data record of the wide layout (a newer client) raises
    // EMulError with WideTileDataRefusal: verdata holds classic records only.
    bool AddSelectedItem(TSelectedItem &item);

    // Replaces the list with the entries of a verdata file of kinds 4, 10, 12
    // and 30; returns how many other entries were left out (among them any
    // entry of those kinds without data, Lookup -1). A file that cannot be
    // read or decoded raises EMulError naming it and the entry, and leaves
    // the list as it was. `progress` gets (Count, headers done). Entries of
    // the handled kinds left out for having no data are listed in
    // `withoutData` when given.
    int Load(const QString &path, const TVerdataProgress &progress = {}, QList<TVerdataSkippedEntry> *withoutData = nullptr);
    // Writes the list as a verdata file (block start 0); the target is
    // replaced only on success. Recomputes every header's Lookup and Size.
    void Save(const QString &path, const TVerdataProgress &progress = {});
    // Writes a patch program: image, the list as a verdata block, trailer.
    void ExportPatchProgram(const QString &path, const TVerdataProgress &progress = {}, const QByteArray &image = SkerrowImage());

    // Writes a second-kind patch program that stores the list's entries into
    // the client in `client` (see ExportVerdataEntriesAsPatch).
    TPatchSummary ExportPatch(const QString &path, const QString &client, TPatchTarget target);

    // Removes the given rows (any order, duplicates ignored).
    void Delete(const QList<int> &rows);
    // As Delete, but hands the removed rows over, by ascending row.
    std::vector<TVerdataRow> Take(const QList<int> &rows);
    // Puts rows back where Take found them; `rows` ascending by Row.
    void Restore(std::vector<TVerdataRow> rows);
    void Clear();

    // The drag-source view of row `row` (-1: none focused).
    int SelectedType(int row) const;
    int SelectedBlock(int row) const;
    // Index: a new TGenericIndex with Lookup -1 and the header's Size and
    // Extra; Block: a clone of the entry. Both belong to the caller.
    void SelectedItem(int row, TSelectedItem &item) const;

    // After an entry was edited in place: a gump's header Extra follows its
    // new picture size, a texture's its new side.
    void EntryEdited(int row);
    // Stores an edited copy of entry `row` in its place (then as EntryEdited)
    // and returns the stored entry. The copy must be of the entry's own class
    // (a static tile data record stays one); otherwise EMulError, and the
    // list is unchanged. The list detaches the copy from its events.
    // With `replaced`, the former entry and a copy of the former header go there.
    TMulBlock &ReplaceEntry(int row, std::unique_ptr<TMulBlock> edited, TVerdataRow *replaced = nullptr);
    // Exchanges header and entry of row `other.Row` with those `other`
    // holds; twice is no change. Raises EMulError for a row not in the list.
    void SwapRow(TVerdataRow &other);
    // The row holding exactly this entry object, or -1.
    int RowOf(const TMulBlock *entry) const;

private:
    void append(std::unique_ptr<TVerdataIndex> header, std::unique_ptr<TMulBlock> entry, QString line);
    std::vector<const TMulBlock *> entryPointers() const;
    std::vector<TVerdataIndex *> headerPointers() const;

    std::vector<std::unique_ptr<TVerdataIndex>> m_headers;
    std::vector<std::unique_ptr<TMulBlock>> m_entries;
    QList<QString> m_lines;
};
