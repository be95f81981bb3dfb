// A write-only stream over a file that replaces its target only when committed.
#pragma once

#include "UStream.h"

#include <QSaveFile>

// Whole-file writers go through this: the bytes land in a temporary file
// next to the target, and Commit swaps it in. Destroyed without Commit, the
// temporary file is discarded and the target is left as it was.
class TSaveFileStream : public TStream
{
public:
    explicit TSaveFileStream(const QString &path);

    qint64 read(void *buffer, qint64 count) override;
    qint64 write(const void *buffer, qint64 count) override;
    qint64 seek(qint64 offset, TSeekOrigin origin) override;
    void setSize(qint64 size) override;
    qint64 size() override { return m_file.size(); }
    QString name() const override { return m_path; }

    void Commit();

private:
    QString m_path;
    QSaveFile m_file;
};
