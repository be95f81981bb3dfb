// The Create Map window: checks the choices, asks before replacing a facet and runs the generator.
#include "UCreateMapDialog.h"

#include "UApplication.h"
#include "UCreateMap.h"
#include "UMain.h"
#include "UMapFileChooser.h"
#include "UMapSizeGroup.h"
#include "UMapWindowHeader.h"
#include "UMulError.h"
#include "UWindowing.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

// The constructor builds every control at once, so all public control pointers are set as soon as
// it returns.
TfrmCreateMap::TfrmCreateMap(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmCreateMap"));
    createGui();
}

// Returns the new window in both cases. Without an owner it stays top-level and deletes itself
// when closed. With an owner it is handed to AddChildWindow with its window flags.
TfrmCreateMap *TfrmCreateMap::Open(TfrmMain *owner)
{
    auto *window = new TfrmCreateMap;
    if (!owner) {
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        return window;
    }
    // The flags give the sub-window a title, a system menu, and minimize and close buttons, but no
    // maximize button.
    owner->AddChildWindow(window, Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                      Qt::WindowCloseButtonHint);
    return window;
}

void TfrmCreateMap::createGui()
{
    setWindowTitle(QStringLiteral("Create Map"));

    auto *header = new TMapWindowHeader(QStringLiteral("Map Generator"),
                                        QStringLiteral("This tool generates an empty map file and the according statics."), this);

    // The size group supplies the presets, the width and the height. Its three controls are copied
    // into members so the rest of the window can reach them directly.
    gbSize = new TMapSizeGroup(CreateMapPresets(), this);
    cbPresets = gbSize->cbPresets;
    edWidth = gbSize->edWidth;
    edHeight = gbSize->edHeight;

    auto *gbOutput = new QGroupBox(QStringLiteral("Output"), this);
    gbOutput->setObjectName(QStringLiteral("gbOutput"));
    edTargetDirectory = new TMapFileChooser(QStringLiteral("edTargetDirectory"), TMapFileChooser::TKind::Folder, QString(), true, gbOutput);
    edSuffix = new QSpinBox(gbOutput);
    edSuffix->setObjectName(QStringLiteral("edSuffix"));
    // The suffix goes to CreateMapFileNames, both when checking for existing files and through the
    // options passed to GenerateMap.
    edSuffix->setRange(0, 999999);
    auto *outputLayout = new QFormLayout(gbOutput);
    outputLayout->addRow(QStringLiteral("Target directory:"), edTargetDirectory);
    outputLayout->addRow(QStringLiteral("Filename suffix:"), edSuffix);

    auto *gbHeightMap = new QGroupBox(QStringLiteral("Height map"), this);
    gbHeightMap->setObjectName(QStringLiteral("gbHeightMap"));
    cbUseHeightMap = new QCheckBox(QStringLiteral("Use the following Height map"), gbHeightMap);
    cbUseHeightMap->setObjectName(QStringLiteral("cbUseHeightMap"));
    edHeightMap = new TMapFileChooser(QStringLiteral("edHeightMap"), TMapFileChooser::TKind::ExistingFile,
                                      QStringLiteral("Windows Bitmap (*.bmp);;All files (*)"), true, gbHeightMap);
    edHeightMap->setToolTip(
        QStringLiteral("The height map must be a grayscale bitmap with the same size as the target map. A color value of 0 "
                       "means a Z valus of -128 while a color value of 255 means a Z value of 127."));
    lblHeightOffset = new QLabel(QStringLiteral("Height offset:"), gbHeightMap);
    edHeightOffset = new QSpinBox(gbHeightMap);
    edHeightOffset->setObjectName(QStringLiteral("edHeightOffset"));
    // The range -128..127 is the same signed span the tooltip gives for Z values.
    edHeightOffset->setRange(-128, 127);
    auto *heightLayout = new QFormLayout(gbHeightMap);
    heightLayout->addRow(cbUseHeightMap);
    heightLayout->addRow(edHeightMap);
    heightLayout->addRow(lblHeightOffset, edHeightOffset);

    btnGenerate = new QPushButton(QStringLiteral("Generate"), this);
    btnGenerate->setObjectName(QStringLiteral("btnGenerate"));
    btnGenerate->setDefault(true);
    pbProgress = new QProgressBar(this);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setTextVisible(false);
    pbProgress->setValue(0);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnGenerate);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(8, 0, 8, 0);
    body->addWidget(gbSize);
    body->addWidget(gbOutput);
    body->addWidget(gbHeightMap);
    body->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(header);
    layout->addLayout(body);
    layout->addWidget(pbProgress);

    connect(cbUseHeightMap, &QCheckBox::toggled, this, &TfrmCreateMap::cbUseHeightMapChange);
    connect(btnGenerate, &QPushButton::clicked, this, &TfrmCreateMap::btnGenerateClick);
    // The Generate button follows the size group's validity, so an invalid size usually cannot be
    // submitted; btnGenerateClick still checks it again.
    connect(gbSize, &TMapSizeGroup::ValidityChanged, btnGenerate, &QWidget::setEnabled);
    // This runs once by hand so that the height-map controls start disabled, matching the
    // unchecked box, before any toggle signal arrives.
    cbUseHeightMapChange();
}

// Enables or disables the height-map chooser, its offset label and its offset field together,
// according to the check box.
void TfrmCreateMap::cbUseHeightMapChange()
{
    const bool use = cbUseHeightMap->isChecked();
    for (QWidget *control :
         {static_cast<QWidget *>(edHeightMap), static_cast<QWidget *>(lblHeightOffset), static_cast<QWidget *>(edHeightOffset)})
        control->setEnabled(use);
}

void TfrmCreateMap::btnGenerateClick()
{
    // The progress callback processes pending events, so a second click can arrive during a run.
    // This guard drops that click.
    if (m_generating)
        return;
    // The generator works in whole blocks; a size that is not a multiple of
    // 8 never reaches it.
    if (!gbSize->IsValid()) {
        Windowing::ShowWarning(this, TMapSizeGroup::SizeWarning());
        return;
    }
    // The checks run in order: size, target directory, height-map file, then the replace prompt.
    // The first one that fails shows a message and stops without generating.
    const QString directory = edTargetDirectory->FileName();
    if (directory.isEmpty() || !QFileInfo(directory).isDir()) {
        Windowing::ShowError(this, QStringLiteral("The selected path does not exist."));
        return;
    }
    if (cbUseHeightMap->isChecked()) {
        const QString heightMap = edHeightMap->FileName();
        if (heightMap.isEmpty() || !QFileInfo(heightMap).isFile()) {
            Windowing::ShowError(this, QStringLiteral("The selected heightmap does not exist."));
            return;
        }
    }
    if (!confirmReplacing(directory, edSuffix->value()))
        return;
    generate(directory);
}

bool TfrmCreateMap::confirmReplacing(const QString &directory, int suffix)
{
    // CreateMapFileNames gives the map, statics and index paths for this directory and suffix.
    // Only those that already exist are collected. For example, with suffix 2, if only the map and
    // statics exist, both paths are listed and the user must answer Yes to go on.
    const TCreateMapFiles files = CreateMapFileNames(directory, suffix);
    QStringList existing;
    for (const QString &path : {files.Map, files.Statics, files.StaIdx}) {
        if (QFileInfo::exists(path))
            existing.append(path);
    }
    if (existing.isEmpty())
        return true;
    return Windowing::AskYesNo(this, QStringLiteral("The target directory already holds a map with the suffix %1:\r\n\r\n").arg(suffix) +
                                         existing.join(QStringLiteral("\r\n")) +
                                         QStringLiteral("\r\n\r\nDo you want to replace these files?"));
}

void TfrmCreateMap::generate(const QString &directory)
{
    // The options are taken from the controls as they are now. The height offset is copied even
    // when no height map is used.
    TCreateMapOptions options;
    options.Directory = directory;
    options.Width = gbSize->WidthCells();
    options.Height = gbSize->HeightCells();
    options.Suffix = edSuffix->value();
    options.HeightOffset = edHeightOffset->value();

    // m_generating is set before the window is disabled, so closeEvent and btnGenerateClick refuse
    // for the whole run, including while events are processed.
    m_generating = true;
    setEnabled(false);
    pbProgress->setValue(0);
    // The window stays painted: the generator reports every 100 block rows
    // and pending events are processed then.
    auto progress = [this](int maximum, int position) {
        // The maximum is at least 1 because a QProgressBar with range 0..0 shows a busy indicator
        // instead of a fill.
        pbProgress->setMaximum(qMax(maximum, 1));
        // The position is clamped so a report past the maximum still shows a full bar.
        pbProgress->setValue(qMin(position, pbProgress->maximum()));
        QCoreApplication::processEvents();
    };
    auto finish = [this] {
        m_generating = false;
        setEnabled(true);
    };
    try {
        // The height map is loaded inside the try, so a load failure is reported the same way as a
        // generator failure.
        if (cbUseHeightMap->isChecked())
            options.HeightMap = LoadHeightMap(edHeightMap->FileName());
        GenerateMap(options, progress);
    } catch (const EMulError &error) {
        // finish() runs before the message box so the window is enabled again and can be closed.
        finish();
        Windowing::ShowError(this, error.message());
        return;
    } catch (...) {
        finish();
        // Any other exception goes to the application's handler for the current exception.
        TApplication::ShowCurrentException();
        return;
    }
    finish();
    // After success the bar is filled completely, whatever position the last report gave.
    pbProgress->setValue(pbProgress->maximum());
    Windowing::ShowInformation(this, QStringLiteral("The map has been generated successfully."));
}

void TfrmCreateMap::closeEvent(QCloseEvent *event)
{
    // Closing during a run would free the window under the generator.
    if (m_generating) {
        // The close is ignored and the window stays open until finish() clears the flag.
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}
