// "Import...": many pictures from a folder or a list file, previewed and checked before anything is written.
#include "UBrowserImport.h"

#include "UArt.h"
#include "UGump.h"
#include "UMulError.h"
#include "UMulManager.h"
#include "UMulProvider.h"
#include "UTexture.h"
#include "UUopProviders.h"
#include "UWindowing.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <memory>

namespace BrowserImport {

namespace {

// The side of a preview thumbnail in pixels; the row height, the icon size and the two picture
// columns are sized from it.
constexpr int Thumb = 44;

// The preview table's column indices; cCount is the number of columns.
enum TColumn { cId, cPicture, cAction, cCurrent, cProblem, cCount };

// Only pictures larger than the thumbnail are scaled down, keeping their aspect ratio: 88 x 22
// becomes 44 x 11, while 30 x 20 stays as it is. A null image gives an empty pixmap.
QPixmap thumbnail(const QImage &image)
{
    if (image.isNull())
        return {};
    return QPixmap::fromImage(image.width() > Thumb || image.height() > Thumb
                                  ? image.scaled(Thumb, Thumb, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                  : image);
}

// The block is owned by the unique_ptr and freed on return, so the image GraphicOf points into is
// copied out first. A read error, or a block without a picture, gives a null image, and the row
// shows no current picture.
QImage currentPicture(TIndexedMulProvider *provider, int id)
{
    try {
        std::unique_ptr<TMulBlock> block(provider->GetData(id, provider->ReadIndexEntry(id)));
        if (const QImage *g = PictureExport::GraphicOf(block.get()))
            return *g;
    } catch (const EMulError &) {
    }
    return {};
}

} // namespace

TfrmImportPictures::TfrmImportPictures(TIndexedMulProvider *provider, MassImport::TKind kind, QWidget *parent)
    : QDialog(parent)
    , m_provider(provider)
    , m_kind(kind)
{
    setObjectName(QStringLiteral("frmImportPictures"));
    createGui();
}

void TfrmImportPictures::createGui()
{
    setWindowTitle(QStringLiteral("Import Pictures"));
    resize(620, 460);
    auto *layout = new QVBoxLayout(this);

    auto *source = new QHBoxLayout;
    source->addWidget(new QLabel(QStringLiteral("Source:"), this));
    edSource = new QLineEdit(this);
    edSource->setObjectName(QStringLiteral("edSource"));
    edSource->setReadOnly(true);
    edSource->setPlaceholderText(QStringLiteral("a folder of pictures named by ID, or a list of \"ID PICTURE\" lines"));
    source->addWidget(edSource, 1);
    btnFolder = new QPushButton(QStringLiteral("&Folder..."), this);
    btnFolder->setObjectName(QStringLiteral("btnFolder"));
    source->addWidget(btnFolder);
    btnList = new QPushButton(QStringLiteral("&List File..."), this);
    btnList->setObjectName(QStringLiteral("btnList"));
    source->addWidget(btnList);
    layout->addLayout(source);

    tvPreview = new QTableWidget(0, cCount, this);
    tvPreview->setObjectName(QStringLiteral("tvPreview"));
    tvPreview->setHorizontalHeaderLabels(
        {QStringLiteral("ID"), QStringLiteral("Picture"), QStringLiteral("Action"), QStringLiteral("Current"), QStringLiteral("Problem")});
    tvPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvPreview->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvPreview->verticalHeader()->setVisible(false);
    tvPreview->verticalHeader()->setDefaultSectionSize(Thumb + 4);
    tvPreview->setIconSize(QSize(Thumb, Thumb));
    tvPreview->horizontalHeader()->setStretchLastSection(true);
    tvPreview->setColumnWidth(cId, 80);
    tvPreview->setColumnWidth(cPicture, Thumb + 12);
    tvPreview->setColumnWidth(cAction, 70);
    tvPreview->setColumnWidth(cCurrent, Thumb + 12);
    layout->addWidget(tvPreview, 1);

    lblSummary = new QLabel(this);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    layout->addWidget(lblSummary);
    lblSkipped = new QLabel(this);
    lblSkipped->setObjectName(QStringLiteral("lblSkipped"));
    lblSkipped->setWordWrap(true);
    layout->addWidget(lblSkipped);

    auto *bottom = new QHBoxLayout;
    pbImport = new QProgressBar(this);
    pbImport->setObjectName(QStringLiteral("pbImport"));
    pbImport->setValue(0);
    bottom->addWidget(pbImport, 1);
    btnImport = new QPushButton(QStringLiteral("&Import"), this);
    btnImport->setObjectName(QStringLiteral("btnImport"));
    btnImport->setEnabled(false);
    bottom->addWidget(btnImport);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    bottom->addWidget(btnCancel);
    layout->addLayout(bottom);

    connect(btnFolder, &QPushButton::clicked, this, [this] {
        const QString folder = Windowing::FolderName(this, QStringLiteral("Import from"), edSource->text());
        if (!folder.isEmpty())
            LoadSource(folder);
    });
    connect(btnList, &QPushButton::clicked, this, [this] {
        const QString list =
            Windowing::OpenFileName(this, QStringLiteral("Import List"), QStringLiteral("List files (*.txt *.lst);;All files (*)"));
        if (!list.isEmpty())
            LoadSource(list);
    });
    connect(btnImport, &QPushButton::clicked, this, &TfrmImportPictures::runImport);
    // While an import runs, Cancel only sets the flag that the progress callback checks; otherwise
    // it closes the dialog.
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        if (m_running)
            m_cancelled = true;
        else
            reject();
    });
}

// A directory is planned as a folder, anything else as a list file, and the plan is checked
// against the provider only when there is one. On an error the plan is reset to an empty one of
// the same kind, holding the message as its only problem. It has no items, so Import stays
// disabled.
void TfrmImportPictures::LoadSource(const QString &path)
{
    edSource->setText(QDir::toNativeSeparators(path));
    try {
        m_plan = QFileInfo(path).isDir() ? MassImport::PlanFolder(path, m_kind) : MassImport::PlanList(path, m_kind);
        if (m_provider)
            MassImport::Check(m_plan, *m_provider);
    } catch (const EMulError &e) {
        m_plan = MassImport::TPlan();
        m_plan.Kind = m_kind;
        m_plan.Problems << e.message();
    }
    fillPreview();
}

// Setting the row count to 0 first drops every item of the previous preview. The rows are the
// items followed by one row per plan-level problem, e.g. 3 items and 1 problem give 4 rows.
void TfrmImportPictures::fillPreview()
{
    tvPreview->setRowCount(0);
    tvPreview->setRowCount(int(m_plan.Items.size() + m_plan.Problems.size()));
    int row = 0;
    int replacing = 0;
    for (const MassImport::TItem &item : std::as_const(m_plan.Items)) {
        auto *id = new QTableWidgetItem(QStringLiteral("0x%1 (%2)").arg(QString::number(item.Id, 16).toUpper()).arg(item.Id));
        id->setToolTip(item.Name);
        tvPreview->setItem(row, cId, id);
        auto *picture = new QTableWidgetItem;
        // The picture file is read for its thumbnail only when a valid size is known; otherwise
        // the cell stays empty but keeps its tooltip.
        if (item.Size.isValid()) {
            QImageReader reader(item.Path);
            picture->setData(Qt::DecorationRole, thumbnail(reader.read()));
        }
        picture->setToolTip(QStringLiteral("%1 (%2 x %3)").arg(item.Name).arg(item.Size.width()).arg(item.Size.height()));
        tvPreview->setItem(row, cPicture, picture);
        tvPreview->setItem(row, cAction, new QTableWidgetItem(item.Replaces ? QStringLiteral("replaces") : QStringLiteral("new")));
        auto *current = new QTableWidgetItem;
        // Only a replacement has a current picture to show, read from the provider.
        if (item.Replaces && m_provider)
            current->setData(Qt::DecorationRole, thumbnail(currentPicture(m_provider, item.Id)));
        tvPreview->setItem(row, cCurrent, current);
        auto *problem = new QTableWidgetItem(item.Problem);
        problem->setToolTip(item.Problem);
        if (!item.Problem.isEmpty())
            problem->setForeground(Qt::red);
        tvPreview->setItem(row, cProblem, problem);
        replacing += item.Replaces ? 1 : 0;
        ++row;
    }
    for (const QString &p : std::as_const(m_plan.Problems)) {
        auto *problem = new QTableWidgetItem(p);
        problem->setForeground(Qt::red);
        problem->setToolTip(p);
        tvPreview->setItem(row, cProblem, problem);
        tvPreview->setItem(row, cId, new QTableWidgetItem(QStringLiteral("-")));
        ++row;
    }
    const bool wrong = m_plan.HasProblems();
    // The count covers plan-level problems plus each item with problem text. Example: 1 plan
    // problem and 2 items with problems give 3.
    int problems = int(m_plan.Problems.size());
    for (const MassImport::TItem &item : std::as_const(m_plan.Items))
        problems += item.Problem.isEmpty() ? 0 : 1;
    lblSummary->setText(wrong ? QStringLiteral("%1 pictures, %2 with problems: nothing can be imported until they are fixed.")
                                    .arg(m_plan.Items.size())
                                    .arg(problems)
                              : QStringLiteral("%1 pictures: %2 new, %3 replace the current picture.")
                                    .arg(m_plan.Items.size())
                                    .arg(m_plan.Items.size() - replacing)
                                    .arg(replacing));
    lblSkipped->setText(m_plan.Skipped.isEmpty()
                            ? QString()
                            : QStringLiteral("Skipped (no ID in the name): %1").arg(m_plan.Skipped.join(QStringLiteral(", "))));
    // A minimum maximum of 1 keeps an empty plan from setting the range 0 to 0, which Qt shows as
    // a busy bar.
    pbImport->setRange(0, std::max<int>(1, int(m_plan.Items.size())));
    pbImport->setValue(0);
    // Import is enabled only for a plan with items, no problems, and a provider that can be
    // written.
    btnImport->setEnabled(!wrong && !m_plan.Items.isEmpty() && m_provider && !m_provider->ReadOnly());
}

// The guard stops a second run, since processEvents in the callback keeps the dialog live. Whether
// the provider is a container is taken before the import writes. On an error or Cancel, the
// buttons are enabled again so the user can retry, and m_imported keeps its old value.
void TfrmImportPictures::runImport()
{
    if (!m_provider || m_running)
        return;
    m_running = true;
    m_cancelled = false;
    btnImport->setEnabled(false);
    btnFolder->setEnabled(false);
    btnList->setEnabled(false);
    const bool container = MassImport::IsContainer(*m_provider);
    QString error;
    MassImport::TResult result;
    try {
        result = MassImport::Import(m_plan, *m_provider, [this](int done, int) {
            pbImport->setValue(done);
            QApplication::processEvents();
            return !m_cancelled;
        });
    } catch (const EMulError &e) {
        error = e.message();
    }
    m_running = false;
    btnFolder->setEnabled(true);
    btnList->setEnabled(true);
    if (!error.isEmpty() || result.Cancelled) {
        pbImport->setValue(0);
        btnImport->setEnabled(true);
        if (!error.isEmpty())
            Windowing::ShowError(this, error);
        lblSummary->setText(result.Cancelled ? QStringLiteral("Cancelled: nothing was imported.")
                                             : QStringLiteral("Nothing was imported."));
        return;
    }
    m_imported = result.Imported;
    m_containerReplaced = container;
    accept();
}

// Without a provider the dialog is not shown. After a container import the manager receives a new
// provider over the same container path, and `provider` must not be used after that. A failure
// there is shown, but the imported count is still reported and returned.
int Run(QWidget *owner, TIndexedMulProvider *provider, MassImport::TKind kind)
{
    if (!provider)
        return 0;
    TfrmImportPictures dialog(provider, kind, owner);
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    if (dialog.ContainerReplaced() && MulManager) {
        // The provider still reads the file the import replaced.
        try {
            if (auto *art = dynamic_cast<TUopArtProvider *>(provider))
                MulManager->SetArtProvider(new TUopArtProvider(art->ContainerPath(), false));
            else if (auto *gump = dynamic_cast<TUopGumpProvider *>(provider))
                MulManager->SetGumpProvider(new TUopGumpProvider(gump->ContainerPath(), false));
        } catch (const EMulError &e) {
            Windowing::ShowError(owner, e.message());
        }
    }
    Windowing::ShowInformation(owner, QStringLiteral("%1 pictures were imported.").arg(dialog.Imported()));
    return dialog.Imported();
}

} // namespace BrowserImport
