// The byte-stream abstraction every file and memory buffer is used through.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

class QFile;

enum class TSeekOrigin { Begin, Current, End };

// Read, write, seek, size and copy over a sequence of bytes. A read may
// deliver fewer bytes than asked at the end; readBuffer/writeBuffer demand
// the full count and raise EMulError naming the stream otherwise.
class TStream
{
public:
    virtual ~TStream();

    virtual qint64 read(void *buffer, qint64 count) = 0;
    virtual qint64 write(const void *buffer, qint64 count) = 0;
    virtual qint64 seek(qint64 offset, TSeekOrigin origin) = 0;
    virtual void setSize(qint64 size) = 0;
    virtual qint64 size();
    // What error messages call this stream (a file path, or "memory").
    virtual QString name() const = 0;
    // Makes written bytes durable before a later step relies on them.
    virtual void flushToDisk() {}
    // The count bytes at offset when this stream holds them in its own
    // memory, valid until the next write or resize: decoders read them in
    // place instead of copying. nullptr when the stream keeps its bytes
    // elsewhere or the range lies (partly) outside it.
    virtual const char *bytesAt(qint64 offset, qint64 count);
    // Sets `bytes` to every byte of this stream and returns true when the
    // stream can hand them over without a copy (an implicitly shared array
    // that detaches on the first write to either side); false otherwise.
    // Caches take their starting copy this way.
    virtual bool shareAll(QByteArray &bytes);

    qint64 position() { return seek(0, TSeekOrigin::Current); }
    void setPosition(qint64 pos) { seek(pos, TSeekOrigin::Begin); }

    void readBuffer(void *buffer, qint64 count);
    void writeBuffer(const void *buffer, qint64 count);
    QByteArray readBytes(qint64 count); // exactly count bytes or EMulError
    void writeBytes(const QByteArray &bytes) { writeBuffer(bytes.constData(), bytes.size()); }

    // Copies exactly count bytes from source's current position to here.
    void copyFrom(TStream &source, qint64 count);
    // Copies the whole of source, from its start, to here.
    void copyAllFrom(TStream &source);
};

// A growable in-memory stream.
class TMemoryStream : public TStream
{
public:
    TMemoryStream() = default;
    explicit TMemoryStream(QByteArray bytes)
        : m_bytes(std::move(bytes))
    {
    }

    qint64 read(void *buffer, qint64 count) override;
    qint64 write(const void *buffer, qint64 count) override;
    qint64 seek(qint64 offset, TSeekOrigin origin) override;
    void setSize(qint64 size) override;
    qint64 size() override { return m_bytes.size(); }
    QString name() const override { return QStringLiteral("memory"); }
    const char *bytesAt(qint64 offset, qint64 count) override;

    const QByteArray &bytes() const { return m_bytes; }
    QByteArray &bytes() { return m_bytes; }
    // Direct view of the bytes from the current position on; for decoders.
    const char *constData() const { return m_bytes.constData(); }

private:
    QByteArray m_bytes;
    qint64 m_pos = 0;
};

// A stream over a file on disk.
class TFileStream : public TStream
{
public:
    enum class Mode {
        ReadOnlyShared,  // read; others may read but not write
        ReadWriteShared, // read and write; others may read but not write
        ReadWriteOpen,   // read and write an existing file, no sharing restriction
        CreateOrOpen,    // read and write, create when missing, no sharing restriction
        CreateNew        // create or truncate, no sharing restriction
    };

    TFileStream(const QString &path, Mode mode);
    ~TFileStream() override;

    qint64 read(void *buffer, qint64 count) override;
    qint64 write(const void *buffer, qint64 count) override;
    qint64 seek(qint64 offset, TSeekOrigin origin) override;
    void setSize(qint64 size) override;
    qint64 size() override;
    QString name() const override { return m_path; }

    void flushToDisk() override;

private:
    QString m_path;
    std::unique_ptr<QFile> m_file;
    // Position and size are kept here so that seeks and size queries cost no
    // system call; nobody else may write the file while we hold it open.
    qint64 m_pos = 0;
    qint64 m_size = 0;
};
