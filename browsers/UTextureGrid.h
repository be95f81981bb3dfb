// The texture browser's grid: texture cells, drag start and the selection interface.
#pragma once

#include "USelectedItem.h"
#include "UTileGrid.h"

class TTexmapProvider;

// Answers type 3 while its current cell shows an ID. Reads the texture provider
// of the manager each time; with none loaded it shows nothing usable.
class TTextureGrid : public TTileGrid, public ITileFactory
{
    Q_OBJECT
public:
    static constexpr int Cell = 64;
    explicit TTextureGrid(QWidget *parent = nullptr);

    int GetSelectedType() const override;
    int GetSelectedBlock() const override;
    // ID, index entry and block of the current cell (owned by the caller);
    // all empty without a selection or when the entry cannot be read.
    void GetSelectedItem(TSelectedItem &item) override;

    static TTexmapProvider *Provider();

protected:
    QImage Picture(int id) override;
    void StartDrag() override;
};
