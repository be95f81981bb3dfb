// Bounded little-endian reading and writing of byte buffers.
#pragma once

#include "UMulError.h"

#include <QByteArray>
#include <QString>
#include <QtEndian>

// Reads little-endian values from a byte range and never past its end: a read
// that does not fit raises EMulError with the context (file and entry) given.
class TByteReader
{
public:
    // The reader neither owns nor copies data, so the bytes must outlive it; reading starts at
    // offset 0.
    TByteReader(const char *data, qsizetype size, QString context)
        : m_data(data)
        , m_size(size)
        , m_context(std::move(context))
    {
    }
    // Borrows the array's buffer, so the QByteArray must stay alive and unmodified while this
    // reader is in use.
    TByteReader(const QByteArray &bytes, QString context)
        : TByteReader(bytes.constData(), bytes.size(), std::move(context))
    {
    }

    quint8 u8() { return static_cast<quint8>(*take(1)); }
    qint8 i8() { return static_cast<qint8>(*take(1)); }
    quint16 u16() { return qFromLittleEndian<quint16>(take(2)); }
    qint16 i16() { return qFromLittleEndian<qint16>(take(2)); }
    quint32 u32() { return qFromLittleEndian<quint32>(take(4)); }
    qint32 i32() { return qFromLittleEndian<qint32>(take(4)); }
    // Copies n bytes. take checks n first, so a negative or too large n fails before QByteArray is
    // built.
    QByteArray bytes(qsizetype n) { return QByteArray(take(n), n); }
    void skip(qsizetype n) { take(n); }

    qsizetype pos() const { return m_pos; }
    qsizetype size() const { return m_size; }
    qsizetype remaining() const { return m_size - m_pos; }
    bool atEnd() const { return m_pos >= m_size; }
    // Seeking to exactly m_size is allowed and leaves atEnd true; a position before 0 or past the
    // end fails.
    void seek(qsizetype pos)
    {
        if (pos < 0 || pos > m_size)
            fail(QStringLiteral("offset %1 lies outside the %2 bytes there").arg(pos).arg(m_size));
        m_pos = pos;
    }
    const QString &context() const { return m_context; }
    [[noreturn]] void fail(const QString &what) const { throw EMulError(m_context + QStringLiteral(": ") + what); }

private:
    // Returns a pointer to the next n bytes and moves past them. The check compares n with the
    // remaining bytes instead of adding n to m_pos, so a huge n cannot overflow. Example: with
    // size 10 and pos 8, take(4) fails with "needs 4 bytes at offset 8, only 2 there".
    const char *take(qsizetype n)
    {
        if (n < 0 || n > m_size - m_pos)
            fail(QStringLiteral("needs %1 bytes at offset %2, only %3 there").arg(n).arg(m_pos).arg(m_size - m_pos));
        const char *p = m_data + m_pos;
        m_pos += n;
        return p;
    }

    const char *m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
    QString m_context;
};

// Appends little-endian values to a byte array.
class TByteWriter
{
public:
    explicit TByteWriter(QByteArray &out)
        : m_out(out)
    {
    }
    void u8(quint8 v) { m_out.append(static_cast<char>(v)); }
    void u16(quint16 v) { put(v); }
    void i16(qint16 v) { put(v); }
    void u32(quint32 v) { put(v); }
    void i32(qint32 v) { put(v); }
    void bytes(const QByteArray &b) { m_out.append(b); }
    void zeros(qsizetype n) { m_out.append(n, '\0'); }
    qsizetype size() const { return m_out.size(); }

private:
    // Encodes v into a stack buffer of exactly sizeof(T) bytes, lowest byte first, and appends it.
    // For example, u32(1) appends 01 00 00 00.
    template <typename T> void put(T v)
    {
        char buf[sizeof(T)];
        qToLittleEndian<T>(v, buf);
        m_out.append(buf, sizeof(T));
    }
    // Refers to the caller's array, which must outlive the writer; the writer only appends and
    // never rewrites earlier bytes.
    QByteArray &m_out;
};

// Single values straight from or into a stream.
class TStream;
qint32 ReadInt32(TStream &stream);
void WriteInt32(TStream &stream, qint32 value);
quint16 ReadUInt16(TStream &stream);
void WriteUInt16(TStream &stream, quint16 value);
