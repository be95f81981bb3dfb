// The texture browser's grid: texture cells, drag start and the selection interface.
#pragma once

#include "UTileGrid.h"

class TTexmapProvider;

// Answers type 3 while its current cell shows an ID. Reads the texture provider
// of the manager each time; with none loaded it shows nothing usable.
class TTextureGrid : public TTileGrid
{
    Q_OBJECT
public:
    static constexpr int Cell = 64;
    explicit TTextureGrid(QWidget *parent = nullptr);

    static TTexmapProvider *Provider();

protected:
    QImage Picture(int id) override;
    void StartDrag() override;
    TIndexedMulProvider *SelectionProvider() const override;
    TSelectedType SelectionType() const override { return stTexture; }
};
