// The write-through cached stream: a whole file in memory, every write on disk at once.
#pragma once

#include "UEnhancedMemoryStream.h"

// A stream in front of another one; optionally owns it.
class TBufferedStream : public TEnhancedMemoryStream
{
public:
    TBufferedStream(TStream *stream, bool ownsStream);
    ~TBufferedStream() override;

    // Loads the whole underlying stream into memory (position 0).
    virtual void Refresh();

    TStream *Stream() const { return m_stream; }
    bool OwnsStream() const { return m_ownsStream; }
    QString name() const override { return m_stream->name(); }

protected:
    TStream *m_stream;
    bool m_ownsStream;
};

// Serves every read from a memory copy of the file and writes every change
// through to the file and the copy alike, so both stay identical.
class TBufferedReader : public TBufferedStream
{
public:
    TBufferedReader(TStream *stream, bool ownsStream);

    void Refresh() override;
    qint64 read(void *buffer, qint64 count) override;
    qint64 write(const void *buffer, qint64 count) override;
    qint64 seek(qint64 offset, TSeekOrigin origin) override;
    void setSize(qint64 size) override;
    qint64 size() override { return m_readBuffer.size(); }
    void flushToDisk() override { m_stream->flushToDisk(); }

    // The memory copy, for callers that scan the whole index at once.
    const QByteArray &cachedBytes() const { return m_readBuffer.bytes(); }

private:
    TEnhancedMemoryStream m_readBuffer;
};
