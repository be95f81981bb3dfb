// The multi editor's component table.
#include "UMultiEditorModel.h"

#include "UArt.h"
#include "UArtProvider.h"
#include "UMulManager.h"

#include <QImage>

// Pads to four digits without cutting: 0x12 gives "0x0012", and 0x12345 gives "0x12345".
QString MultiHex(int value)
{
    return QStringLiteral("0x%1").arg(QString::number(value, 16).toUpper().rightJustified(4, u'0'));
}

// Surrounding spaces are ignored, and "$1F" and "0x1f" both give 31. A bare "0x" or "$" fails.
// `value` is left untouched on failure.
bool ParseMultiNumber(const QString &text, qint64 &value)
{
    const QString t = text.trimmed();
    bool ok = false;
    qint64 v = 0;
    if (t.startsWith(u'$'))
        v = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toLongLong(&ok, 16);
    else
        v = t.toLongLong(&ok, 10);
    if (ok)
        value = v;
    return ok;
}

// When the length and the record size stay the same, only the rows that differ are set. For
// example, two 50-row lists that differ only in row 3 make a single SetComponent(3, ...) call. Any
// change of length or record size resets the whole list.
void TMultiEditorModel::Assign(const std::vector<TMultiComponent> &components, int recordSize)
{
    if (components.size() != Components().size() || recordSize != RecordSize()) {
        SetComponents(components, recordSize);
        return;
    }
    for (size_t row = 0; row < components.size(); ++row)
        if (!(components[row] == Components()[row]))
            SetComponent(int(row), components[row]);
}

// Every tile is cached once, including an empty pixmap for missing or unreadable art, so each tile
// is read at most once.
QPixmap TMultiEditorModel::Thumbnail(int tile) const
{
    const auto cached = m_thumbnails.constFind(tile);
    if (cached != m_thumbnails.cend())
        return *cached;
    QPixmap pixmap;
    TArtProvider *art = MulManager ? MulManager->ArtProvider() : nullptr;
    const int artId = 0x4000 + tile;
    if (art && art->Exists(artId)) {
        try {
            // TBlockReleaser releases the art block when this scope ends, including when a later
            // step throws.
            std::unique_ptr<TArt, TBlockReleaser> picture(art->GetArt(artId, 0, nullptr, false));
            // Black is the transparent colour of static art.
            QImage image = picture->Graphic.convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < image.height(); ++y) {
                auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x)
                    if ((line[x] & 0xFFFFFF) == 0)
                        line[x] = 0;
            }
            // Pictures larger than 48×24 are scaled to fit inside it with their aspect kept. For
            // example, 44×60 becomes about 18×24.
            if (image.height() > ThumbnailHeight || image.width() > 2 * ThumbnailHeight)
                image = image.scaled(2 * ThumbnailHeight, ThumbnailHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            pixmap = QPixmap::fromImage(image);
        } catch (...) {
            // A damaged art entry shows no thumbnail; the component stays editable.
        }
    }
    m_thumbnails.insert(tile, pixmap);
    return pixmap;
}

// Only the tile column's decoration is added here; every other role and column comes from the base
// model.
QVariant TMultiEditorModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::DecorationRole && index.isValid() && index.column() == TileColumn && index.row() < int(Components().size()))
        return Thumbnail(Components()[size_t(index.row())].Tile);
    return TMultiComponentModel::data(index, role);
}

bool TMultiEditorModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= int(Components().size()))
        return false;
    // The base model checks and applies the value; the row is put back and
    // the edit handed on, so that it reaches the list only as a command.
    const TMultiComponent before = Components()[size_t(index.row())];
    if (!TMultiComponentModel::setData(index, value, role))
        return false;
    const TMultiComponent edited = Components()[size_t(index.row())];
    // An unchanged value succeeds without calling OnEdit, so no command is recorded.
    if (edited == before)
        return true;
    // The row must be restored first. Otherwise edit() would find the list already equal to the
    // edited one and push nothing. Without an OnEdit handler, the edit is discarded but true is
    // still returned.
    SetComponent(index.row(), before);
    if (OnEdit)
        OnEdit(index.row(), edited);
    return true;
}
