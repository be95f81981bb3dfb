// Art entries: raw land diamonds and run-length static pictures.
#pragma once

#include "UGenericIndex.h"
#include "UMulBlock.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>

class THue;
class TStream;
namespace EntryBytes {
struct TEntryRef;
}

enum TArtType {
    atLand = 0,     // raw 44 x 44 diamond
    atStatic = 1,   // run-length picture
    atLandFlat = 2, // land diamond turned into a flat 44 x 44 square; display only
};

// One art entry. Graphic is the authority: Buffer is re-encoded from it on
// every GetSize, so editing Graphic and calling OnChanged is all a save needs.
class TArt : public TMulBlock
{
public:
    static constexpr int LandSize = 44;
    static constexpr int LandEntrySize = 2024;
    // First ID of the static pictures.
    static constexpr int StaticBase = 0x4000;

    // Short form: background black, no hue.
    TArt(TStream *data, const TGenericIndex *index, TArtType artType);
    // Decodes when both `data` and a used `index` (Lookup other than -1, Size
    // above 0) are given; otherwise a blank 0 x 0 art with Header 1.
    // `background` (RGB 0x00BBGGRR) fills what a land diamond leaves out; the
    // hue recolours static pixels. Malformed entries raise EMulError naming
    // the data file and index.ID.
    TArt(TStream *data, const TGenericIndex *index, TArtType artType, quint32 background, const THue *hue, bool partialHue);

    TArt *Clone() const override;
    int GetSize() const override;
    void Write(TStream &stream) const override;

    // Re-encodes Graphic into Buffer by ArtType. Land: 44 x 44 only, else
    // empty. Static: empty for width or height 0; EMulError for a size past
    // the signed 16-bit range or a run area the 16-bit line table cannot
    // address. Flat land: always empty.
    void RefreshBuffer() const;
    const QByteArray &Buffer() const { return m_buffer; }

    TArtType ArtType;
    quint32 Header = 1;
    // Format_RGB555, pixels as stored in the file (bit 15 kept). Any other
    // format may be assigned; the encoder reads pixels as RGB.
    QImage Graphic;

private:
    void decode(QByteArrayView entry, const EntryBytes::TEntryRef &ref, quint32 background, const THue *hue, bool partialHue);
    void decodeLand(QByteArrayView entry, const EntryBytes::TEntryRef &ref, quint32 background);
    void decodeFlatLand(QByteArrayView entry, const EntryBytes::TEntryRef &ref);
    void decodeStatic(QByteArrayView entry, const EntryBytes::TEntryRef &ref, const THue *hue, bool partialHue);
    void encodeLand() const;
    void encodeStatic() const;

    // What the buffer was encoded from; Write and GetSize re-encode only when
    // the picture (its cache key changes with every modification) moved on.
    bool bufferIsCurrent() const;
    void encodeBuffer() const;
    mutable QByteArray m_buffer;
    mutable qint64 m_encodedKey = -1;
    mutable int m_encodedType = -1;
    mutable quint32 m_encodedHeader = 0;
};
