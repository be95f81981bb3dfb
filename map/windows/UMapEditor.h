// The map editor window: one facet's map and statics, edited in place.
#pragma once

#include <QWidget>

class TfrmMain;

// Owns its map, statics index and statics files and its landscape; frees
// itself when closed.
class TfrmMapEditor : public QWidget
{
    Q_OBJECT
public:
    // Width and height are in blocks of 8 x 8 cells.
    TfrmMapEditor(TfrmMain *owner, const QString &mapFile, const QString &staticsFile, const QString &indexFile, int widthBlocks,
                  int heightBlocks);
};
