// Reading one entry of a data file into memory, and how errors name it.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class TGenericIndex;
class TStream;

namespace EntryBytes {

// Which entry a decoder or encoder works on. Cheap to make; the text is
// only built when an error is raised.
struct TEntryRef
{
    QString file; // empty for a picture that is not (yet) in a file
    const char *kind;
    int id;
    // "FILE: KIND entry ID (0xHEX)", the prefix of every decoder error.
    QString text() const;
};

// The Size bytes at Lookup; EMulError naming `entry` when the record lies
// (partly) outside the stream.
QByteArray Read(TStream &data, const TGenericIndex &index, const TEntryRef &entry);

// The same into `buffer`, reusing its memory: decoders keep one buffer per
// thread instead of allocating one per entry.
void ReadInto(TStream &data, const TGenericIndex &index, const TEntryRef &entry, QByteArray &buffer);

// The entry's bytes in place when the stream holds them in memory, else read
// into `scratch` as ReadInto does. Same bounds check and error; either way
// the stream is left just past the entry. Valid until the stream or
// `scratch` changes.
QByteArrayView View(TStream &data, const TGenericIndex &index, const TEntryRef &entry, QByteArray &scratch);

// The per-thread buffer for ReadInto; shrinks back after a large entry.
class TScratch
{
public:
    TScratch();
    ~TScratch();
    QByteArray &bytes() { return *m_bytes; }

private:
    QByteArray *m_bytes;
};

} // namespace EntryBytes
