// The multi editor's component table: the library's component model with art thumbnails, its edits routed through the editor's undo.
#pragma once

#include "UMultiModel.h"

#include <QHash>
#include <QPixmap>
#include <functional>

// Shows the tile column with the static's art beside its number. An edit
// in a cell is not kept by the model: it goes to OnEdit, which records it
// as a command of the editor's stack that then sets the row.
class TMultiEditorModel : public TMultiComponentModel
{
    Q_OBJECT
public:
    using TMultiComponentModel::TMultiComponentModel;

    // Called with the row and the component as the user edited it.
    std::function<void(int row, const TMultiComponent &edited)> OnEdit;

    // Sets the list, changing only the rows that differ when the length
    // stays (an editor open in a cell, the selection and the scroll
    // position are kept).
    void Assign(const std::vector<TMultiComponent> &components, int recordSize);

    // The art of static tile `tile`, scaled to at most ThumbnailHeight, cached.
    QPixmap Thumbnail(int tile) const;
    static constexpr int ThumbnailHeight = 24;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    mutable QHash<int, QPixmap> m_thumbnails;
};

// "0x" and at least four upper-case hexadecimal digits, as the Multis windows show IDs and tiles.
QString MultiHex(int value);
// Decimal, "0x" or "$" hexadecimal; false for anything else.
bool ParseMultiNumber(const QString &text, qint64 &value);
