// The "Size" group of the map windows: presets and the two size edits with their check.
#pragma once

#include <QGroupBox>
#include <vector>

class QComboBox;
class QLabel;
class QSpinBox;

struct TMapSizePreset
{
    QString Caption;
    int Width = 0; // cells; 0 for "Custom"
    int Height = 0;
};

// The presets of "Open Map" and "Create Map", in list order; item 0 is "Custom".
const std::vector<TMapSizePreset> &OpenMapPresets();
const std::vector<TMapSizePreset> &CreateMapPresets();

// Shows the presets in cbPresets; any preset but "Custom" fills the edits
// and makes them read-only. A size that is not a multiple of 8 shows the
// warning in lblSizeWarning (empty otherwise) and makes the group invalid.
class TMapSizeGroup : public QGroupBox
{
    Q_OBJECT
public:
    TMapSizeGroup(const std::vector<TMapSizePreset> &presets, QWidget *parent = nullptr);

    // Selects a preset and applies it as if the user had chosen it.
    void SelectPreset(int index);
    int WidthCells() const;
    int HeightCells() const;
    bool IsValid() const;

    static QString SizeWarning();

    QComboBox *cbPresets = nullptr;
    QSpinBox *edWidth = nullptr;
    QSpinBox *edHeight = nullptr;
    QLabel *lblSizeWarning = nullptr;

signals:
    void ValidityChanged(bool valid);

private:
    void createGui();
    void cbPresetsChange(int index);
    void edWidthValueChanged();
    static bool edWidthIsValid(int value);

    std::vector<TMapSizePreset> m_presets;
    bool m_valid = true;
};
