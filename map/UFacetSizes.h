// The sizes of the client's facets, and telling a map's size from its file.
#pragma once

#include <QList>
#include <QSize>
#include <QString>

struct TFacetSize
{
    const char *Name;
    int Width; // cells
    int Height;
};

// Felucca/Trammel (both sizes of their generations), Ilshenar, Malas,
// Tokuno and Ter Mur.
const QList<TFacetSize> &KnownFacetSizes();

// The facet number of a file name: N of mapN.mul, staidxN.mul, staticsN.mul
// or mapNLegacyMUL.uop (letter case ignored); -1 when the name has none.
int FacetNumberOf(const QString &fileName);

// The sizes (in cells) a file of `length` bytes with `bytesPerBlock` per 8 x 8
// block fits. When several fit, the facet number of `fileName` picks its
// own (map0/map1: Felucca/Trammel, map3: Malas, map5: Ter Mur); the result
// then holds one size. More than one: the caller asks the user. None: the
// length is no known facet.
QList<QSize> FacetSizesFor(qint64 length, int bytesPerBlock, const QString &fileName = {});
