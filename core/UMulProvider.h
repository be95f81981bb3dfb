// Providers: hand out entries of a client file and store them back at once.
#pragma once

#include "UBufferedStreams.h"
#include "UGenericIndex.h"
#include "UMulBlock.h"

#include <memory>

// Owns one data file whose entry positions follow from the entry number.
// A block handed out by GetBlock stays safe to release after the provider
// is gone: its events hold only a weak link, so OnFinished then simply frees
// the block and OnChanged reports that the change could not be stored.
class TMulProvider
{
public:
    TMulProvider();
    TMulProvider(TStream *data, bool readOnly);
    TMulProvider(const QString &path, bool readOnly);
    virtual ~TMulProvider();
    TMulProvider(const TMulProvider &) = delete;
    TMulProvider &operator=(const TMulProvider &) = delete;

    virtual qint64 CalculateOffset(int id);
    virtual TMulBlock *GetData(int id, qint64 offset);
    virtual void SetData(int id, qint64 offset, TMulBlock *block);
    // The caller owns the block until it calls its OnFinished.
    virtual TMulBlock *GetBlock(int id);
    virtual void SetBlock(int id, TMulBlock *block);

    void DoOnChanged(TMulBlock *block);
    void DoOnFinished(TMulBlock *block);
    void RegisterOnChangeEvent(const TMulBlockEvent &event) { ChangeEvents.RegisterEvent(event); }
    void UnregisterOnChangeEvent(const TMulBlockEvent &event) { ChangeEvents.UnregisterEvent(event); }

    TStream *Data() const { return m_data; }
    bool ReadOnly() const { return m_readOnly; }

    TMulEventHandler ChangeEvents;
    TMulEventHandler FinishedEvents;

protected:
    void BindEvents(TMulBlock *block);
    // Opens a client file in the provider's sharing mode.
    static TStream *OpenClientFile(const QString &path, bool readOnly);

    TStream *m_data = nullptr;
    bool m_ownsData = false;
    bool m_readOnly = false;

private:
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

// A provider over an index/data pair; the whole index is held in memory.
class TIndexedMulProvider : public TMulProvider
{
public:
    TIndexedMulProvider(TStream *data, bool readOnly, TStream *index);
    TIndexedMulProvider(const QString &dataPath, bool readOnly, const QString &indexPath);
    ~TIndexedMulProvider() override;

    using TMulProvider::GetData;
    using TMulProvider::SetData;

    TMulBlock *GetBlock(int id) override;
    void SetBlock(int id, TMulBlock *block) override;

    virtual qint64 CalculateIndexOffset(int id);
    // One more than the highest ID a store may use: the kinds with a fixed
    // range override it; any other index allows records below 2 GB.
    virtual qint64 EntryLimit();
    // A new block of the provider's kind with ID set; empty when unused.
    virtual TMulBlock *GetData(int id, const TGenericIndex &entry) = 0;
    virtual void SetData(int id, TGenericIndex &entry, TMulBlock *block);
    virtual qint32 GetExtra(int id, TMulBlock *block, qint32 current);
    // Both the block and the entry belong to the caller.
    virtual void GetBlockEx(int id, TMulBlock *&block, TGenericIndex *&entry);
    virtual bool Exists(int id);
    // Rewrites the data file without gaps, entries in ID order. Safe against
    // failure half-way: every entry reads back the same bytes at any moment.
    virtual void Defragment(const TMulProgressEvent &progress = {});

    TBufferedReader *Index() const { return m_index; }
    // Index record ID as stored (a record past the end reads Lookup 0, Size 0).
    TGenericIndex ReadIndexEntry(int id);
    // Number of whole or partial records the index file holds.
    int IndexCount() const;

protected:
    // The entry's bytes from the data file; EMulError naming the file and
    // entry when the record points outside it.
    QByteArray ReadEntryBytes(int id, const TGenericIndex &entry);

    TBufferedReader *m_index = nullptr;

private:
    // Puts the data file and index back as they were before a store that failed.
    void restoreAfterFailedStore(qint64 lookup, const QByteArray &oldBytes, qint64 dataSize, qint64 recordPos, qint64 indexSize);
};
