// The map editor window: one facet's map and statics, edited in place.
#include "UMapEditor.h"

TfrmMapEditor::TfrmMapEditor(TfrmMain *owner, const QString &mapFile, const QString &staticsFile, const QString &indexFile, int widthBlocks,
                             int heightBlocks)
{
    Q_UNUSED(owner);
    Q_UNUSED(mapFile);
    Q_UNUSED(staticsFile);
    Q_UNUSED(indexFile);
    Q_UNUSED(widthBlocks);
    Q_UNUSED(heightBlocks);
}
