// Tile data names as text: the 20 stored bytes are Latin-1 characters.
#pragma once

#include <QByteArray>
#include <QString>

// Latin-1 maps every byte to one character and back, so any stored name can
// be shown and written again without loss, and one character is one byte of
// the 20 the record holds.
namespace TileDataName {

constexpr int MaxLength = 20;

// The text before the first NUL byte.
QString ToText(const QByteArray &stored);
// True when `text` fits the record: at most 20 characters, each of them a
// Latin-1 character other than NUL.
bool IsStorable(const QString &text);
// The bytes to store for `text`. A text equal to what `stored` shows keeps
// `stored` as it is, so bytes after an inner NUL survive an edit that left
// the name alone. EMulError for a text IsStorable refuses.
QByteArray FromText(const QString &text, const QByteArray &stored);

} // namespace TileDataName
