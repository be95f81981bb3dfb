// Texture entries: raw 64 x 64 or 128 x 128 pictures.
#pragma once

#include "UGenericIndex.h"
#include "UMulBlock.h"

#include <QByteArray>
#include <QImage>

class TStream;

// One land texture. Extra selects the size: -1 none, 0 64 x 64, any other
// value 128 x 128.
class TTexture : public TMulBlock
{
public:
    // The Extra a saved picture of that side needs to read back.
    static qint32 ExtraForSide(int side) { return side == 64 ? 0 : side == 128 ? 1 : -1; }
    static int SideForExtra(qint32 extra) { return extra == -1 ? 0 : extra == 0 ? 64 : 128; }

    // A black picture of the size `extra` selects, and an empty buffer.
    explicit TTexture(qint32 extra);
    // Sized by the index's Extra and decoded from `data`. A record without
    // bytes (Lookup -1 or Size 0) gives an empty 0 x 0 texture. EMulError
    // naming the file and index.ID for data with Extra -1, an entry shorter
    // than its picture or one reaching past the end of the file.
    TTexture(TStream &data, const TGenericIndex &index);

    TTexture *Clone() const override;
    int GetSize() const override;
    void Write(TStream &stream) const override;

    // Encodes the top-left 64 x 64 (when a side is below 128) or 128 x 128
    // pixels of Graphic, black where Graphic is smaller; empty for an empty
    // picture. Graphic itself is left as it is.
    void RefreshBuffer() const;
    const QByteArray &Buffer() const { return m_buffer; }
    // Side of the picture the buffer holds (0, 64 or 128), after RefreshBuffer.
    int EncodedSide() const;

    qint32 Extra;
    // Format_RGB555, pixels as stored (bit 15 kept); any format may be assigned.
    QImage Graphic;

private:
    // What the buffer was encoded from; Write and GetSize re-encode only when
    // the picture (its cache key changes with every modification) moved on.
    bool bufferIsCurrent() const;
    void encodeBuffer() const;
    mutable QByteArray m_buffer;
    mutable qint64 m_encodedKey = -1;
};
