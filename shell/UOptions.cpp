// The Options dialog's layout, path grid and OK handling.
#include "UOptions.h"

#include "DataFile.h"
#include "UPathEdit.h"
#include "UPaths.h"
#include "UUopProviders.h"
#include "UWindowing.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

// Points at the open dialog. The destructor clears it, but only while it still points at that
// instance.
TfrmOptions *frmOptions = nullptr;

namespace {
const QString OptionsSection = QStringLiteral("Options");
} // namespace

// Only the exact texts "classic" and "wide" state a layout. A missing data file, or any other
// text, gives nullopt, meaning no layout was stated.
std::optional<TTileDataLayout> StatedTiledataLayout(TDataFile *dataFile)
{
    const QString value = dataFile ? dataFile->ReadString(OptionsSection, TiledataLayoutKey) : QString();
    if (value == QStringLiteral("classic"))
        return TTileDataLayout::Classic;
    if (value == QStringLiteral("wide"))
        return TTileDataLayout::Wide;
    return std::nullopt;
}

// Same rule for multi records: "12" and "16" map to those integers, and any other text gives
// nullopt.
std::optional<int> StatedMultiLayout(TDataFile *dataFile)
{
    const QString value = dataFile ? dataFile->ReadString(OptionsSection, MultiLayoutKey) : QString();
    if (value == QStringLiteral("12"))
        return 12;
    if (value == QStringLiteral("16"))
        return 16;
    return std::nullopt;
}

TfrmOptions::TfrmOptions(TDataFile *dataFile, QWidget *parent)
    : QDialog(parent, Qt::Tool)
    , m_dataFile(dataFile)
{
    setObjectName(QStringLiteral("frmOptions"));
    createGui();
    // fillPaths runs after createGui because it fills vleGeneralPaths and looks up the
    // lblClientFormat label that createGui creates.
    fillPaths();
}

TfrmOptions::~TfrmOptions()
{
    if (frmOptions == this)
        frmOptions = nullptr;
}

void TfrmOptions::createGui()
{
    setWindowTitle(QStringLiteral("Options"));
    setFixedSize(575, 397);

    tvOptions = new QTreeWidget(this);
    tvOptions->setObjectName(QStringLiteral("tvOptions"));
    tvOptions->setHeaderHidden(true);
    tvOptions->setFixedWidth(153);
    tvOptions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One top-level "General" item with a "Paths" child. tvOptionsChange turns that child order
    // into stack page numbers.
    auto *general = new QTreeWidgetItem(tvOptions, {QStringLiteral("General")});
    new QTreeWidgetItem(general, {QStringLiteral("Paths")});
    connect(tvOptions, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) { tvOptionsChange(current); });

    nbOptions = new QStackedWidget(this);
    nbOptions->setObjectName(QStringLiteral("nbOptions"));
    nbpGeneralPaths = new QWidget(nbOptions);
    nbpGeneralPaths->setObjectName(QStringLiteral("nbpGeneralPaths"));
    // The grid starts with no rows; fillPaths adds one per path setting.
    vleGeneralPaths = new QTableWidget(0, 2, nbpGeneralPaths);
    vleGeneralPaths->setObjectName(QStringLiteral("vleGeneralPaths"));
    vleGeneralPaths->setHorizontalHeaderLabels({QStringLiteral("File"), QStringLiteral("Path")});
    vleGeneralPaths->verticalHeader()->hide();
    vleGeneralPaths->setColumnWidth(0, 95);
    vleGeneralPaths->setColumnWidth(1, 308);
    // The path column takes what the page has left, so the ellipsis buttons
    // never slide behind a horizontal scroll bar; long paths are elided.
    vleGeneralPaths->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    vleGeneralPaths->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    vleGeneralPaths->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    vleGeneralPaths->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    vleGeneralPaths->setSelectionMode(QAbstractItemView::SingleSelection);
    auto *pageLayout = new QVBoxLayout(nbpGeneralPaths);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(vleGeneralPaths);
    cbTiledataLayout = new QComboBox(nbpGeneralPaths);
    cbTiledataLayout->setObjectName(QStringLiteral("cbTiledataLayout"));
    // Each entry's data is the text written to the settings file; this first entry's empty text
    // states no layout.
    cbTiledataLayout->addItem(QStringLiteral("From the file length"), QString());
    cbTiledataLayout->addItem(QStringLiteral("Classic (32-bit flags)"), QStringLiteral("classic"));
    cbTiledataLayout->addItem(QStringLiteral("Newer (64-bit flags)"), QStringLiteral("wide"));
    const int stored = cbTiledataLayout->findData(m_dataFile ? m_dataFile->ReadString(OptionsSection, TiledataLayoutKey) : QString());
    // findData gives -1 for a stored text that matches none of the entries' data, and that case
    // falls back to the first entry.
    cbTiledataLayout->setCurrentIndex(stored < 0 ? 0 : stored);
    auto *lblTiledataLayout = new QLabel(QStringLiteral("Tile data layout:"), nbpGeneralPaths);
    lblTiledataLayout->setObjectName(QStringLiteral("lblTiledataLayout"));
    lblTiledataLayout->setBuddy(cbTiledataLayout);
    auto *layoutRow = new QHBoxLayout;
    layoutRow->addWidget(lblTiledataLayout);
    layoutRow->addWidget(cbTiledataLayout, 1);
    pageLayout->addLayout(layoutRow);
    cbMultiLayout = new QComboBox(nbpGeneralPaths);
    cbMultiLayout->setObjectName(QStringLiteral("cbMultiLayout"));
    cbMultiLayout->addItem(QStringLiteral("From the file, else the tile data layout"), QString());
    cbMultiLayout->addItem(QStringLiteral("12-byte records (classic)"), QStringLiteral("12"));
    cbMultiLayout->addItem(QStringLiteral("16-byte records (newer)"), QStringLiteral("16"));
    const int storedMulti = cbMultiLayout->findData(m_dataFile ? m_dataFile->ReadString(OptionsSection, MultiLayoutKey) : QString());
    // Same fallback: an unmatched stored text selects the first entry.
    cbMultiLayout->setCurrentIndex(storedMulti < 0 ? 0 : storedMulti);
    auto *lblMultiLayout = new QLabel(QStringLiteral("Multi records:"), nbpGeneralPaths);
    lblMultiLayout->setObjectName(QStringLiteral("lblMultiLayout"));
    lblMultiLayout->setBuddy(cbMultiLayout);
    // The two choices line up under each other.
    const int labelWidth = std::max(lblTiledataLayout->sizeHint().width(), lblMultiLayout->sizeHint().width());
    lblTiledataLayout->setMinimumWidth(labelWidth);
    lblMultiLayout->setMinimumWidth(labelWidth);
    auto *multiRow = new QHBoxLayout;
    multiRow->addWidget(lblMultiLayout);
    multiRow->addWidget(cbMultiLayout, 1);
    pageLayout->addLayout(multiRow);
    // Which files art and gumps come from: the pair, or the UOP container standing in for it.
    auto *lblClientFormat = new QLabel(nbpGeneralPaths);
    lblClientFormat->setObjectName(QStringLiteral("lblClientFormat"));
    lblClientFormat->setWordWrap(true);
    pageLayout->addWidget(lblClientFormat);
    nbOptions->addWidget(nbpGeneralPaths);

    auto *btnOk = new QPushButton(QStringLiteral("O&K"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    // As the default button, OK is pressed by Enter.
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, &TfrmOptions::btnOkClick);
    auto *btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Cancel rejects without writing anything to the data file.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *top = new QHBoxLayout;
    top->addWidget(tvOptions);
    top->addWidget(nbOptions, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnOk);
    bottom->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);
}

void TfrmOptions::fillPaths()
{
    // Rows follow PathSettings order, and row i's edit is m_edits[i]. PathEdit, ellipsisClick and
    // btnOkClick all index by that shared position.
    vleGeneralPaths->setRowCount(int(PathSettings.size()));
    for (int row = 0; row < int(PathSettings.size()); ++row) {
        const TPathSetting &setting = PathSettings[size_t(row)];
        // The key also forms the widget names. For example, key "ArtMul" gives "edArtMul" and
        // "btnEllipsisArtMul".
        const QString key = QString::fromUtf16(setting.Key);
        auto *label = new QTableWidgetItem(QString::fromUtf16(setting.Label));
        // The label item lacks ItemIsEditable, so it can be selected but not edited.
        label->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        vleGeneralPaths->setItem(row, 0, label);

        // The cell widgets are owned by the grid and go with the dialog.
        auto *cell = new QWidget;
        auto *edit = new TPathEdit(m_dataFile ? m_dataFile->ReadString(PathsSection, key) : QString(), cell);
        edit->setObjectName(QStringLiteral("ed") + key);
        edit->setFrame(false);
        auto *ellipsis = new QToolButton(cell);
        ellipsis->setObjectName(QStringLiteral("btnEllipsis") + key);
        ellipsis->setText(QStringLiteral("..."));
        // The row is captured by value, so each button acts on its own row.
        connect(ellipsis, &QToolButton::clicked, this, [this, row] { ellipsisClick(row); });
        auto *cellLayout = new QHBoxLayout(cell);
        cellLayout->setContentsMargins(0, 0, 0, 0);
        cellLayout->setSpacing(0);
        cellLayout->addWidget(edit, 1);
        cellLayout->addWidget(ellipsis);
        vleGeneralPaths->setCellWidget(row, 1, cell);
        m_edits.append(edit);
    }
    // Found by the object name createGui gave it.
    auto *note = findChild<QLabel *>(QStringLiteral("lblClientFormat"));
    const auto showFormat = [this, note] {
        const auto source = [this](const QString &caption, const QString &dataKey, const QString &indexKey, TUopKind kind) {
            const QString dataPath = PathEdit(dataKey)->text(), indexPath = PathEdit(indexKey)->text();
            // A non-empty result is shown as the container's file name, for example "Art: name
            // (UOP container)". An empty result falls back to the pair's two file names.
            const QString uop = UopStandingInForPair(dataPath, indexPath, kind);
            if (!uop.isEmpty())
                return QStringLiteral("%1: %2 (UOP container)").arg(caption, QFileInfo(uop).fileName());
            return QStringLiteral("%1: %2 and %3").arg(caption, QFileInfo(dataPath).fileName(), QFileInfo(indexPath).fileName());
        };
        note->setText(source(QStringLiteral("Art"), QStringLiteral("ArtMul"), QStringLiteral("ArtIdxMul"), TUopKind::Art) +
                      QStringLiteral("; ") +
                      source(QStringLiteral("Gumps"), QStringLiteral("GumpArtMul"), QStringLiteral("GumpIdxMul"), TUopKind::Gump));
    };
    // A change in any path edit re-evaluates the note, not only the four edits it reads. The note
    // label is the connection context, so the connections end with it.
    for (QLineEdit *edit : std::as_const(m_edits))
        connect(edit, &QLineEdit::textChanged, note, showFormat);
    // Run once so the note is right before any edit changes.
    showFormat();
}

QLineEdit *TfrmOptions::PathEdit(const QString &key) const
{
    // Linear search by key: a key's position in PathSettings is its index into m_edits. An unknown
    // key gives null.
    for (size_t i = 0; i < PathSettings.size(); ++i) {
        if (key == QString::fromUtf16(PathSettings[i].Key))
            return m_edits.value(int(i));
    }
    return nullptr;
}

void TfrmOptions::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Expanding the first top-level item reveals "Paths". Nothing selects it, so the stack keeps
    // its first page.
    if (QTreeWidgetItem *first = tvOptions->topLevelItem(0))
        first->setExpanded(true);
    if (parentWidget())
        move(parentWidget()->window()->frameGeometry().center() - rect().center());
}

void TfrmOptions::tvOptionsChange(QTreeWidgetItem *node)
{
    // Top-level items have no page of their own, so selecting one changes nothing.
    if (!node || !node->parent())
        return;
    QTreeWidgetItem *parentNode = node->parent();
    int page = 0;
    // The page number counts the children of every earlier top-level item, then adds the item's
    // position under its parent. With "General" first and "Paths" its first child, "Paths" gives 0
    // + 0 = page 0.
    for (int i = 0; i < tvOptions->indexOfTopLevelItem(parentNode); ++i)
        page += tvOptions->topLevelItem(i)->childCount();
    page += parentNode->indexOfChild(node);
    // A page number beyond the stack's pages is ignored.
    if (page < nbOptions->count())
        nbOptions->setCurrentIndex(page);
}

void TfrmOptions::ellipsisClick(int row)
{
    // Selects the row so the grid shows which path is being picked.
    vleGeneralPaths->setCurrentCell(row, 1);
    const QString label = QString::fromUtf16(PathSettings[size_t(row)].Label);
    // The only pattern offered is the file name itself.
    const QString picked =
        Windowing::OpenFileName(this, QStringLiteral("Select %1").arg(label), QStringLiteral("%1 (%1)").arg(label), m_edits[row]->text());
    if (!picked.isEmpty())
        m_edits[row]->setText(picked);
}

void TfrmOptions::btnOkClick()
{
    // Without a data file nothing is stored, but the dialog still closes as accepted.
    if (m_dataFile) {
        for (size_t i = 0; i < PathSettings.size(); ++i) {
            const QString key = QString::fromUtf16(PathSettings[i].Key);
            // An optional file the user never set gains no record, so that
            // the next start still looks for it in the client's folder.
            if (PathSettings[i].Optional && m_edits[int(i)]->text() == m_dataFile->ReadString(PathsSection, key))
                continue;
            m_dataFile->WriteString(PathsSection, key, m_edits[int(i)]->text());
        }
        // Written only when changed, so a settings file gains no record the user never chose.
        const QString layout = cbTiledataLayout->currentData().toString();
        if (layout != m_dataFile->ReadString(OptionsSection, TiledataLayoutKey))
            m_dataFile->WriteString(OptionsSection, TiledataLayoutKey, layout);
        const QString multiLayout = cbMultiLayout->currentData().toString();
        if (multiLayout != m_dataFile->ReadString(OptionsSection, MultiLayoutKey))
            m_dataFile->WriteString(OptionsSection, MultiLayoutKey, multiLayout);
    }
    // The dialog closes as Accepted whatever was written.
    accept();
}
