// The undo journal of a patch run: old bytes and lengths of every client file it writes.
#pragma once

#include "UStream.h"

#include <QString>
#include <memory>

// Kept as ".skerrow-journal" beside the client files while a patch is being
// applied. Before any byte of a client file changes, the journal holds the
// file's old length and the old bytes of the region; playing it back (newest
// record first) returns every file to what it was. A run that succeeds
// removes it; one that fails plays it back; one that was killed leaves it for
// the next start, which plays it back before anything else.
class TPatchJournal
{
public:
    static QString FileName() { return QStringLiteral(".skerrow-journal"); }
    static QString PathIn(const QString &directory);

    // Starts a new journal in directory; an existing one must have been
    // played back before.
    explicit TPatchJournal(const QString &directory);
    ~TPatchJournal();
    TPatchJournal(const TPatchJournal &) = delete;
    TPatchJournal &operator=(const TPatchJournal &) = delete;

    // A file's length before the run; recorded once, before its first write.
    void RecordLength(const QString &fileName, qint64 length);
    // The bytes a write is about to replace.
    void RecordBytes(const QString &fileName, qint64 position, const QByteArray &old);

    // Success: the client files are flushed by the caller; the journal goes.
    void Commit();
    // Failure: every recorded file is put back; the journal goes. Raises
    // EMulError (and keeps the journal) when a file cannot be restored.
    void Rollback();

    // Plays back a journal left in directory by a killed run. Returns false
    // when there was none. Raises EMulError naming the file it could not restore.
    static bool Recover(const QString &directory);

private:
    void append(const QByteArray &record);

    QString m_directory;
    std::unique_ptr<TFileStream> m_file;
    bool m_open = false;
};

// A client file written through the journal: every write first records the
// old bytes of the region it covers (those inside the file's old length).
class TJournaledStream : public TStream
{
public:
    // fileName: the name inside the journal's directory.
    TJournaledStream(std::unique_ptr<TStream> target, const QString &fileName, TPatchJournal &journal);

    qint64 read(void *buffer, qint64 count) override { return m_target->read(buffer, count); }
    qint64 write(const void *buffer, qint64 count) override;
    qint64 seek(qint64 offset, TSeekOrigin origin) override { return m_target->seek(offset, origin); }
    void setSize(qint64 size) override;
    qint64 size() override { return m_target->size(); }
    QString name() const override { return m_target->name(); }
    void flushToDisk() override { m_target->flushToDisk(); }

private:
    void recordRegion(qint64 position, qint64 count);

    std::unique_ptr<TStream> m_target;
    QString m_fileName;
    TPatchJournal &m_journal;
    qint64 m_oldLength;
    bool m_lengthRecorded = false;
};
