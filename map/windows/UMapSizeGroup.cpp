// The size group shared by the Open Map and Create Map windows.
#include "UMapSizeGroup.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>

// The list indices matter to callers: presetOfFacet in Open Map returns indices into this list, so
// reordering the entries changes which size a facet selects.
const std::vector<TMapSizePreset> &OpenMapPresets()
{
    // This static is built on the first call and returned by reference. The entry with Width 0
    // marks Custom.
    static const std::vector<TMapSizePreset> presets{
        {QStringLiteral("Custom"), 0, 0},
        {QStringLiteral("Felucca/Trammel (6144 x 4096)"), 6144, 4096},
        {QStringLiteral("Felucca/Trammel ML (7168 x 4096)"), 7168, 4096},
        {QStringLiteral("Ilshenar (2304 x 1600)"), 2304, 1600},
        {QStringLiteral("Malas (2560 x 2048)"), 2560, 2048},
        {QStringLiteral("Tokuno (1448 x 1448)"), 1448, 1448},
        {QStringLiteral("Ter Mur (1280 x 4096)"), 1280, 4096},
    };
    return presets;
}

// This list has no ML entry, so from Ilshenar on its indices are one lower than in OpenMapPresets.
// For example, Ilshenar is 2 here and 3 there.
const std::vector<TMapSizePreset> &CreateMapPresets()
{
    static const std::vector<TMapSizePreset> presets{
        {QStringLiteral("Custom"), 0, 0},
        {QStringLiteral("Felucca/Trammel (6144 x 4096)"), 6144, 4096},
        {QStringLiteral("Ilshenar (2304 x 1600)"), 2304, 1600},
        {QStringLiteral("Malas (2560 x 2048)"), 2560, 2048},
        {QStringLiteral("Tokuno (1448 x 1448)"), 1448, 1448},
        {QStringLiteral("Ter Mur (1280 x 4096)"), 1280, 4096},
    };
    return presets;
}

// The group starts on preset 1, Felucca/Trammel 6144 x 4096, with the edits read-only.
TMapSizeGroup::TMapSizeGroup(const std::vector<TMapSizePreset> &presets, QWidget *parent)
    : QGroupBox(QStringLiteral("Size"), parent)
    , m_presets(presets)
{
    setObjectName(QStringLiteral("gbSize"));
    createGui();
    // This call must come after createGui, because SelectPreset uses cbPresets.
    SelectPreset(1);
}

QString TMapSizeGroup::SizeWarning()
{
    return QStringLiteral("The specified size must be a multiple of 8.");
}

void TMapSizeGroup::createGui()
{
    cbPresets = new QComboBox(this);
    cbPresets->setObjectName(QStringLiteral("cbPresets"));
    for (const TMapSizePreset &preset : m_presets)
        cbPresets->addItem(preset.Caption);

    // The lower bound keeps an empty facet (0 blocks) out: it is a multiple
    // of 8 but no map at all.
    auto makeEdit = [this](const QString &name, int initial) {
        auto *edit = new QSpinBox(this);
        edit->setObjectName(name);
        edit->setRange(8, 32767);
        // A step of 8 lets the arrow keys move from one multiple of 8 to the next. Typed values
        // can still be any number in range, which is why the check exists.
        edit->setSingleStep(8);
        edit->setValue(initial);
        edit->setButtonSymbols(QAbstractSpinBox::NoButtons);
        // Both edits report to the same slot, which checks width and height together.
        connect(edit, &QSpinBox::valueChanged, this, &TMapSizeGroup::edWidthValueChanged);
        return edit;
    };
    edWidth = makeEdit(QStringLiteral("edWidth"), 6144);
    edHeight = makeEdit(QStringLiteral("edHeight"), 4096);

    lblSizeWarning = new QLabel(SizeWarning(), this);
    lblSizeWarning->setObjectName(QStringLiteral("lblSizeWarning"));
    QPalette warning = lblSizeWarning->palette();
    warning.setColor(QPalette::WindowText, QColor(192, 0, 0));
    lblSizeWarning->setPalette(warning);
    // The warning comes and goes as the user types; its line stays so the
    // fixed-size window keeps its size.
    lblSizeWarning->setMinimumHeight(lblSizeWarning->sizeHint().height());
    lblSizeWarning->clear();

    auto *layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("Presets:"), cbPresets);
    layout->addRow(QStringLiteral("Width:"), edWidth);
    layout->addRow(QStringLiteral("Height:"), edHeight);
    layout->addRow(lblSizeWarning);

    // This connection is made last because the first addItem makes item 0 current and emits the
    // signal. Connected earlier, that signal would reach cbPresetsChange before the edits exist.
    connect(cbPresets, &QComboBox::currentIndexChanged, this, &TMapSizeGroup::cbPresetsChange);
}

void TMapSizeGroup::SelectPreset(int index)
{
    // setCurrentIndex with the index already shown emits nothing, so the current preset is applied
    // directly. At construction the box is on 0, so SelectPreset(1) goes through the signal.
    if (cbPresets->currentIndex() == index)
        cbPresetsChange(index);
    else
        cbPresets->setCurrentIndex(index);
}

void TMapSizeGroup::cbPresetsChange(int index)
{
    if (index < 0 || index >= int(m_presets.size()))
        return;
    const TMapSizePreset &preset = m_presets[size_t(index)];
    const bool custom = preset.Width == 0;
    for (QSpinBox *edit : {edWidth, edHeight}) {
        edit->setReadOnly(!custom);
        QPalette colours = edit->palette();
        // A read-only edit gets the group's Button colour so it looks fixed. Custom puts back the
        // Base colour.
        colours.setColor(QPalette::Base, custom ? palette().color(QPalette::Base) : palette().color(QPalette::Button));
        edit->setPalette(colours);
    }
    // Custom keeps whatever values the edits hold as its starting point.
    if (!custom) {
        edWidth->setValue(preset.Width);
        edHeight->setValue(preset.Height);
    }
    // setValue emits nothing when the value is unchanged, and Custom sets no value at all. This
    // call refreshes the warning and validity in either case.
    edWidthValueChanged();
}

bool TMapSizeGroup::edWidthIsValid(int value)
{
    // For example, 1448 = 181 x 8 passes, while 1450 leaves a remainder of 2 and fails.
    return value > 0 && value % 8 == 0;
}

void TMapSizeGroup::edWidthValueChanged()
{
    // A message box per keystroke would interrupt typing; the warning stays
    // on screen instead and the window's command is refused while it shows.
    const bool valid = edWidthIsValid(edWidth->value()) && edWidthIsValid(edHeight->value());
    lblSizeWarning->setText(valid ? QString() : SizeWarning());
    // The signal fires only on a change. m_valid starts true, so a first check that passes emits
    // nothing.
    if (valid != m_valid) {
        m_valid = valid;
        emit ValidityChanged(valid);
    }
}

int TMapSizeGroup::WidthCells() const
{
    // The value is in cells. Open Map divides it by 8 to get blocks.
    return edWidth->value();
}

int TMapSizeGroup::HeightCells() const
{
    return edHeight->value();
}

bool TMapSizeGroup::IsValid() const
{
    return m_valid;
}
