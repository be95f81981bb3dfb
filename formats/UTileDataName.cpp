// Tile data names as Latin-1 text.
#include "UTileDataName.h"

#include "UMulError.h"

namespace TileDataName {

QString ToText(const QByteArray &stored)
{
    // Everything from the first NUL on is dropped; with no NUL all bytes count.
    const qsizetype nul = stored.indexOf('\0');
    return QString::fromLatin1(nul < 0 ? stored : stored.left(nul));
}

bool IsStorable(const QString &text)
{
    // A longer text, or any character that needs more than one byte, cannot fit the 20 stored
    // bytes.
    if (text.size() > MaxLength)
        return false;
    for (const QChar c : text) {
        if (c.unicode() == 0 || c.unicode() > 0xFF)
            return false;
    }
    return true;
}

QByteArray FromText(const QString &text, const QByteArray &stored)
{
    // An unchanged name returns its stored bytes exactly, trailing bytes included.
    if (text == ToText(stored))
        return stored;
    if (!IsStorable(text))
        throw EMulError(QStringLiteral("tile data name \"%1\": only up to %2 Latin-1 characters can be stored").arg(text).arg(MaxLength));
    return text.toLatin1();
}

} // namespace TileDataName
