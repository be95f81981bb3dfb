// The write-through cached stream.
#include "UBufferedStreams.h"

TBufferedStream::TBufferedStream(TStream *stream, bool ownsStream)
    : m_stream(stream)
    , m_ownsStream(ownsStream)
{
}

TBufferedStream::~TBufferedStream()
{
    if (m_ownsStream)
        delete m_stream;
}

void TBufferedStream::Refresh()
{
    setSize(0);
    copyAllFrom(*m_stream);
    seek(0, TSeekOrigin::Begin);
}

TBufferedReader::TBufferedReader(TStream *stream, bool ownsStream)
    : TBufferedStream(stream, ownsStream)
{
    Refresh();
}

void TBufferedReader::Refresh()
{
    QByteArray shared;
    if (m_stream->shareAll(shared)) {
        m_readBuffer.bytes() = std::move(shared);
    } else {
        m_readBuffer.setSize(0);
        m_readBuffer.copyAllFrom(*m_stream);
    }
    m_readBuffer.seek(0, TSeekOrigin::Begin);
    m_stream->seek(0, TSeekOrigin::Begin);
}

qint64 TBufferedReader::read(void *buffer, qint64 count)
{
    return m_readBuffer.read(buffer, count);
}

qint64 TBufferedReader::write(const void *buffer, qint64 count)
{
    // The file first: when it refuses, the memory copy must not run ahead of it.
    m_stream->seek(m_readBuffer.position(), TSeekOrigin::Begin);
    m_stream->writeBuffer(buffer, count);
    return m_readBuffer.write(buffer, count);
}

qint64 TBufferedReader::seek(qint64 offset, TSeekOrigin origin)
{
    const qint64 pos = m_readBuffer.seek(offset, origin);
    // The file may be shorter than a seek target past the end; only the
    // memory position matters until the next write repositions the file.
    return pos;
}

void TBufferedReader::setSize(qint64 size)
{
    m_stream->setSize(size);
    m_readBuffer.setSize(size);
}
