// The Open Map window: file choosers, implied names, the size check and the hand-over to the map editor.
#include "UOpenMap.h"

#include "UApplication.h"
#include "UMain.h"
#include "UMapEditor.h"
#include "UMapFileChooser.h"
#include "UMapSizeGroup.h"
#include "UMapWindowHeader.h"
#include "UWindowing.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <utility>

namespace {

void createMapEditor(TfrmMain *owner, const TFacetFiles &files, int widthBlocks, int heightBlocks)
{
    auto *editor = new TfrmMapEditor(owner, files.Map, files.Statics, files.StaIdx, widthBlocks, heightBlocks);
    if (owner)
        editor->AddTo(owner);
    else
        editor->show();
}

TfrmOpenMap::TEditorCreator &editorCreator()
{
    static TfrmOpenMap::TEditorCreator creator;
    return creator;
}

// The preset a facet number at the end of the map file's name stands for
// (list index of OpenMapPresets), or -1 to leave the size alone.
int presetOfFacet(int facet)
{
    switch (facet) {
    case 0:
        return 1; // Felucca/Trammel
    case 2:
        return 3; // Ilshenar
    case 3:
        return 4; // Malas
    case 4:
        return 5; // Tokuno
    case 5:
        return 6; // Ter Mur
    default:
        return -1;
    }
}

} // namespace

TfrmOpenMap::TEditorCreator TfrmOpenMap::SetEditorCreator(TEditorCreator creator)
{
    return std::exchange(editorCreator(), std::move(creator));
}

TfrmOpenMap::TfrmOpenMap(TfrmMain *owner, QWidget *parent)
    : QWidget(parent)
    , m_owner(owner)
{
    setObjectName(QStringLiteral("frmOpenMap"));
    createGui();
}

TfrmOpenMap *TfrmOpenMap::Open(TfrmMain *owner)
{
    auto *window = new TfrmOpenMap(owner);
    if (!owner) {
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        return window;
    }
    // A fixed dialog-like child without border icons: Cancel closes it.
    owner->AddChildWindow(window, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    return window;
}

void TfrmOpenMap::createGui()
{
    setWindowTitle(QStringLiteral("Open Map"));

    auto *header = new TMapWindowHeader(QStringLiteral("Open map for editing"),
                                        QStringLiteral("Select the map and statics you want to edit and specify the\r\n"
                                                       "necessary parameters."),
                                        this);

    gbSize = new TMapSizeGroup(OpenMapPresets(), this);
    cbPresets = gbSize->cbPresets;
    edWidth = gbSize->edWidth;
    edHeight = gbSize->edHeight;

    auto *gbFiles = new QGroupBox(QStringLiteral("Files"), this);
    gbFiles->setObjectName(QStringLiteral("gbFiles"));
    using TKind = TMapFileChooser::TKind;
    const QString all = QStringLiteral(";;All files (*)");
    // Newer clients keep the map in a container (map0LegacyMUL.uop); the
    // first filter shows both kinds so either client's map is in view.
    edMap = new TMapFileChooser(QStringLiteral("edMap"), TKind::ExistingFile,
                                QStringLiteral("Map files (map*.mul map*.uop);;Map file (map*.mul);;Map container (map*.uop)") + all, false,
                                gbFiles);
    edStatics = new TMapFileChooser(QStringLiteral("edStatics"), TKind::ExistingFile, QStringLiteral("Statics (statics*.mul)") + all, false,
                                    gbFiles);
    edStaIdx =
        new TMapFileChooser(QStringLiteral("edStaIdx"), TKind::ExistingFile, QStringLiteral("StaIDX (staidx*.mul)") + all, false, gbFiles);
    auto *filesLayout = new QFormLayout(gbFiles);
    filesLayout->addRow(QStringLiteral("Map:"), edMap);
    filesLayout->addRow(QStringLiteral("Statics:"), edStatics);
    filesLayout->addRow(QStringLiteral("StaIDX:"), edStaIdx);

    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(8, 0, 8, 8);
    body->addWidget(gbFiles);
    body->addWidget(gbSize);
    body->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(header);
    layout->addLayout(body);

    connect(edMap, &TMapFileChooser::AfterDialog, this, &TfrmOpenMap::edMapAfterDialog);
    connect(edStatics, &TMapFileChooser::AfterDialog, this, &TfrmOpenMap::edStaticsAfterDialog);
    connect(btnOK, &QPushButton::clicked, this, &TfrmOpenMap::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmOpenMap::closeWindow);
    connect(gbSize, &TMapSizeGroup::ValidityChanged, btnOK, &QWidget::setEnabled);
}

void TfrmOpenMap::edMapAfterDialog(const QString &fileName)
{
    if (const std::optional<TFacetFiles> implied = ImpliedByMapFile(fileName)) {
        const QString question = QStringLiteral("The selected map implies the following Statics and StaIdx:\r\n\r\n") + implied->Statics +
                                 QStringLiteral("\r\n") + implied->StaIdx + QStringLiteral("\r\n\r\n") +
                                 QStringLiteral("Do you want to use these files as well?");
        if (Windowing::AskYesNo(this, question)) {
            edStatics->SetFileName(implied->Statics);
            edStaIdx->SetFileName(implied->StaIdx);
        }
    }
    const int preset = presetOfFacet(FacetNumberOfFile(fileName));
    if (preset >= 0)
        gbSize->SelectPreset(preset);
}

void TfrmOpenMap::edStaticsAfterDialog(const QString &fileName)
{
    if (const std::optional<QString> index = ImpliedByStaticsFile(fileName)) {
        const QString question = QStringLiteral("The selected Statics implies the following StaIdx:\r\n\r\n") + *index +
                                 QStringLiteral("\r\n\r\n") + QStringLiteral("Do you want to use this file as well?");
        if (Windowing::AskYesNo(this, question))
            edStaIdx->SetFileName(*index);
    }
}

void TfrmOpenMap::btnOKClick()
{
    // The editor would divide a size that is not a multiple of 8 and lose
    // the rest, so such a size never reaches it.
    if (!gbSize->IsValid()) {
        Windowing::ShowWarning(this, TMapSizeGroup::SizeWarning());
        return;
    }
    const TFacetFiles files{edMap->FileName(), edStatics->FileName(), edStaIdx->FileName()};
    const int widthBlocks = gbSize->WidthCells() / 8;
    const int heightBlocks = gbSize->HeightCells() / 8;
    // A damaged map container is reported as such (naming the file), not
    // as a size mismatch; this window stays for another choice.
    TFacetFilesCheck check = TFacetFilesCheck::Ok;
    try {
        check = CheckFacetFiles(files, widthBlocks, heightBlocks);
    } catch (...) {
        TApplication::ShowCurrentException();
        return;
    }
    switch (check) {
    case TFacetFilesCheck::Missing:
        Windowing::ShowWarning(this, QStringLiteral("At least one of the selected files does not exists.\r\n"
                                                    "Please verify that you specified all needed files and that they really exist."));
        return;
    case TFacetFilesCheck::Mismatch:
        Windowing::ShowWarning(this, QStringLiteral("The specified files do not match the specified map size."));
        return;
    case TFacetFilesCheck::Ok:
        break;
    }
    // An editor that cannot open its files reports why; this window stays
    // so the user can correct the choice.
    try {
        if (editorCreator())
            editorCreator()(m_owner, files, widthBlocks, heightBlocks);
        else
            createMapEditor(m_owner, files, widthBlocks, heightBlocks);
    } catch (...) {
        TApplication::ShowCurrentException();
        return;
    }
    closeWindow();
}

void TfrmOpenMap::closeWindow()
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}
