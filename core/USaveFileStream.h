// A write-only stream over a file that replaces its target only when committed.
#pragma once

#include "UStream.h"

#include <QList>

// Whole-file writers go through this: the bytes land in a temporary file
// next to the target, and Commit swaps it in. Destroyed without Commit, the
// temporary file is removed and the target is left as it was.
//
// Every write error carries the system's reason ("No space left on device",
// "File too large") and the target's name; a short write is never taken for
// success, and nothing is left behind after one.
class TSaveFileStream : public TStream
{
public:
    explicit TSaveFileStream(const QString &path);
    ~TSaveFileStream() override;
    TSaveFileStream(const TSaveFileStream &) = delete;
    TSaveFileStream &operator=(const TSaveFileStream &) = delete;

    qint64 read(void *buffer, qint64 count) override;
    qint64 write(const void *buffer, qint64 count) override;
    qint64 seek(qint64 offset, TSeekOrigin origin) override;
    void setSize(qint64 size) override;
    qint64 size() override;
    QString name() const override { return m_path; }
    void flushToDisk() override;

    void Commit();
    // Files that only make sense together (an index and its data): each is
    // written out completely before the first one replaces its target, so a
    // write error in any of them leaves every target as it was.
    static void CommitAll(const QList<TSaveFileStream *> &files);

private:
    void flushBuffer();
    void writeOut(const char *data, qint64 count, qint64 at);
    void replaceTarget();
    void discard();
    [[noreturn]] void fail(const QString &why);

    QString m_path;      // as given, for messages
    QByteArray m_target; // where the file goes (a symbolic link followed)
    QByteArray m_temp;
    int m_fd = -1;
    qint64 m_pos = 0;
    qint64 m_size = 0; // of the temporary file, buffer included
    // Small writes are gathered here: index records and headers come a few
    // bytes at a time, and each would otherwise cost a system call.
    QByteArray m_buffer;
    qint64 m_bufferStart = 0;
};
