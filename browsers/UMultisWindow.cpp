// The Multis window.
#include "UMultisWindow.h"

#include "UFormManager.h"
#include "UMain.h"
#include "UMulError.h"
#include "UMulManager.h"
#include "UMultiEditor.h"
#include "UMultiEditorModel.h"
#include "UMultiModel.h"
#include "UMultiStore.h"
#include "UMultiText.h"
#include "UMultiView.h"
#include "UWholeFile.h"
#include "UWindowing.h"

#include <QBuffer>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Null when there is no manager or the manager holds no multi provider; callers test the result
// before they read or store.
TMultiProvider *multis()
{
    return MulManager ? MulManager->MultiProvider() : nullptr;
}

// Zoom slider steps: a quarter to four times.
constexpr int ZoomSteps[] = {25, 50, 75, 100, 150, 200, 300, 400};

// Filters for the file dialogs. The chosen path's suffix decides the format through isCsv, not the
// filter the user picked.
const QString CsvFilter = QStringLiteral("CSV files (*.csv)");
const QString TextFilter = QStringLiteral("Text files (*.txt)");

// What could be read of an entry, and why the rest could not.
struct TMultiRead
{
    std::vector<TMultiComponent> Components;
    QString Problem;
};

// Reads one entry. If GetMulti throws EMulError, Components stays empty and Problem holds the
// error's message. A read that succeeds with a warning keeps both the components and the warning.
// An empty Problem means the entry read without complaint. Other exceptions pass through to the
// caller.
TMultiRead readMulti(TMultiProvider *p, int id)
{
    TMultiRead out;
    try {
        // The holder releases the block through TBlockReleaser when the try block ends, and also
        // when copying the components throws.
        std::unique_ptr<TMulti, TBlockReleaser> multi(p->GetMulti(id));
        out.Components = multi->Components;
        out.Problem = multi->Warning;
    } catch (const EMulError &e) {
        out.Problem = e.message();
    }
    return out;
}

// Case-insensitive, so "HOUSE.CSV" counts as CSV. Any other suffix, or none at all, is read and
// written as text.
bool isCsv(const QString &path)
{
    return QFileInfo(path).suffix().compare(QStringLiteral("csv"), Qt::CaseInsensitive) == 0;
}

} // namespace

// Order matters here. The widgets must exist before fillList fills the model and labels. The
// change subscription is made only when a provider exists, so a window opened without multis never
// receives change notices.
TfrmMultis::TfrmMultis(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmMultis"));
    setWindowTitle(QStringLiteral("Multis"));
    resize(760, 520);
    createGui();
    fillList();
    if (TMultiProvider *p = multis())
        m_subscription.Subscribe(p, TMulBlockEvent(this, &TfrmMultis::OnMultiChanged));
    FormManager->RegisterForm(this);
}

// Undoes the constructor's registration, so the form manager keeps no pointer to a destroyed
// window.
TfrmMultis::~TfrmMultis()
{
    FormManager->UnregisterForm(this);
}

void TfrmMultis::createGui()
{
    lblProblem = new QLabel(this);
    lblProblem->setObjectName(QStringLiteral("lblProblem"));
    lblProblem->setWordWrap(true);
    lblProblem->hide();

    m_model = new TMultiListModel(this);
    lvMultis = new QTableView(this);
    lvMultis->setObjectName(QStringLiteral("lvMultis"));
    lvMultis->setModel(m_model);
    lvMultis->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvMultis->setSelectionMode(QAbstractItemView::SingleSelection);
    lvMultis->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvMultis->verticalHeader()->hide();
    // Fixed row heights and column widths: the view never measures all rows.
    lvMultis->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    lvMultis->verticalHeader()->setDefaultSectionSize(lvMultis->fontMetrics().height() + 4);
    lvMultis->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    lvMultis->horizontalHeader()->setStretchLastSection(true);
    lvMultis->setColumnWidth(TMultiListModel::IdColumn, lvMultis->fontMetrics().horizontalAdvance(QStringLiteral("0x0000 (00000)")) + 8);
    lvMultis->setColumnWidth(TMultiListModel::ComponentsColumn,
                             lvMultis->fontMetrics().horizontalAdvance(QStringLiteral("Components")) + 12);
    // Any change of the current row, by keyboard or by mouse, reloads the view through
    // showSelected.
    connect(lvMultis->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TfrmMultis::showSelected);
    connect(lvMultis, &QTableView::doubleClicked, this, &TfrmMultis::EditMulti);
    // Enter opens the editor as a double-click does, as in the other browsers.
    for (const QKeySequence key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        // A widget shortcut acts only while the list has focus, so Enter typed in other widgets is
        // left alone.
        auto *open = new QShortcut(key, lvMultis, nullptr, nullptr, Qt::WidgetShortcut);
        connect(open, &QShortcut::activated, this, &TfrmMultis::EditMulti);
    }

    pbMulti = new TMultiView(this);
    pbMulti->setObjectName(QStringLiteral("pbMulti"));
    tbZoom = new QSlider(Qt::Horizontal, this);
    tbZoom->setObjectName(QStringLiteral("tbZoom"));
    // Slider positions index ZoomSteps. Position 3 is 100%, which matches the label's first text
    // and the view's default zoom of 1.
    tbZoom->setRange(0, int(std::size(ZoomSteps)) - 1);
    tbZoom->setValue(3);
    tbZoom->setPageStep(1);
    tbZoom->setToolTip(QStringLiteral("Zoom"));
    auto *zoomLabel = new QLabel(QStringLiteral("100%"), this);
    zoomLabel->setObjectName(QStringLiteral("lblZoom"));
    // For example, position 5 shows "200%" and sets zoom 2.0. SetZoom clamps to 0.125..8, which
    // every step lies within.
    connect(tbZoom, &QSlider::valueChanged, this, [this, zoomLabel](int step) {
        zoomLabel->setText(QStringLiteral("%1%").arg(ZoomSteps[step]));
        pbMulti->SetZoom(ZoomSteps[step] / 100.0);
    });
    cbFlat = new QCheckBox(QStringLiteral("&Flat"), this);
    cbFlat->setObjectName(QStringLiteral("cbFlat"));
    cbFlat->setToolTip(QStringLiteral("Draw the multi from above, one square a cell, as the map editor's flat view does."));
    // Switching between flat and iso also recentres the picture, because SetFlat clears the pan.
    connect(cbFlat, &QCheckBox::toggled, pbMulti, &TMultiView::SetFlat);

    // Makes a named push button whose click calls the given member slot.
    const auto button = [this](const QString &name, const QString &caption, void (TfrmMultis::*slot)()) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    btnEdit = button(QStringLiteral("btnEdit"), QStringLiteral("&Edit..."), &TfrmMultis::EditMulti);
    btnImport = button(QStringLiteral("btnImport"), QStringLiteral("&Import..."), &TfrmMultis::ImportMulti);
    btnExport = button(QStringLiteral("btnExport"), QStringLiteral("E&xport..."), &TfrmMultis::ExportMulti);
    btnExportPicture = button(QStringLiteral("btnExportPicture"), QStringLiteral("Export &Picture..."), &TfrmMultis::ExportPicture);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setWordWrap(true);
    lblStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *viewTools = new QHBoxLayout;
    viewTools->addWidget(new QLabel(QStringLiteral("Zoom:"), this));
    viewTools->addWidget(tbZoom, 1);
    viewTools->addWidget(zoomLabel);
    viewTools->addWidget(cbFlat);
    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(pbMulti, 1);
    rightLayout->addLayout(viewTools);
    auto *split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(lvMultis);
    split->addWidget(right);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    // The starting widths add up to the window's starting width of 760.
    split->setSizes({230, 530});
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btnEdit, btnImport, btnExport, btnExportPicture})
        buttons->addWidget(b);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblProblem);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);
    layout->addWidget(lblStatus);
}

// Fills the list once from the provider's summaries. Later changes arrive entry by entry through
// OnMultiChanged. With no provider the list is emptied and disabled, and the manager's stated
// reason, or a default one, is shown above it.
void TfrmMultis::fillList()
{
    TMultiProvider *p = multis();
    m_model->SetSummaries(p ? p->Summaries() : std::vector<TMultiSummary>{});
    if (!p) {
        const QString why =
            MulManager && !MulManager->MultiProblem.isEmpty() ? MulManager->MultiProblem : QStringLiteral("No multi files are loaded.");
        lblProblem->setText(QStringLiteral("Multis are not available: %1").arg(why));
        lblProblem->show();
        lvMultis->setEnabled(false);
    }
    lblStatus->setText(QStringLiteral("%1 multis.").arg(m_model->rowCount()));
    updateButtons();
}

// Maps the current row back to an ID through the model's summaries. The row bound stops a current
// index past the model's rows from indexing beyond the summaries.
int TfrmMultis::SelectedMulti() const
{
    const QModelIndex current = lvMultis->selectionModel()->currentIndex();
    return current.isValid() && current.row() < m_model->rowCount() ? m_model->Summaries()[size_t(current.row())].ID : -1;
}

// An ID with no row is ignored and the selection stays as it was. When the row changes, setting
// the current index triggers showSelected, which redraws the view.
void TfrmMultis::SelectMulti(int id)
{
    const int row = m_model->RowOf(id);
    if (row < 0)
        return;
    const QModelIndex index = m_model->index(row, 0);
    lvMultis->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    lvMultis->scrollTo(index);
}

// Edit and both exports need a provider and a selected entry. Import needs only a writable
// provider, since without a selection it asks for an ID.
void TfrmMultis::updateButtons()
{
    TMultiProvider *p = multis();
    const bool selected = p && SelectedMulti() >= 0;
    btnEdit->setEnabled(selected);
    btnExport->setEnabled(selected);
    btnExportPicture->setEnabled(selected);
    btnImport->setEnabled(p && !p->ReadOnly());
}

// The shown components are cleared first, so no provider or no selection gives an empty view. The
// view's note about implausible offsets is appended to whatever the status already says.
void TfrmMultis::showSelected()
{
    m_shown.clear();
    const int id = SelectedMulti();
    TMultiProvider *p = multis();
    if (p && id >= 0) {
        // A damaged entry shows what could be read of it, and why the rest is missing.
        TMultiRead read = readMulti(p, id);
        m_shown = std::move(read.Components);
        lblStatus->setText(read.Problem.isEmpty() ? QStringLiteral("Multi %1: %2 components.").arg(MultiHex(id)).arg(m_shown.size())
                                                  : read.Problem);
    }
    pbMulti->SetComponents(m_shown);
    if (!pbMulti->Problem().isEmpty())
        lblStatus->setText(lblStatus->text() + u' ' + pbMulti->Problem());
    updateButtons();
}

// Updates a single list row in place rather than refilling the list. An entry that is no longer
// used is passed with a summary holding only its ID. A used entry is re-read for its count, bounds
// and warning. The view is refreshed only when the changed entry is the selected one.
void TfrmMultis::OnMultiChanged(TMulBlock *block)
{
    if (!block)
        return;
    TMultiProvider *p = multis();
    if (!p)
        return;
    TMultiSummary summary;
    summary.ID = block->ID;
    const bool isUsed = MultiUsed(*p, block->ID);
    if (isUsed) {
        const TMultiRead read = readMulti(p, block->ID);
        summary.Components = int(read.Components.size());
        summary.Bounds = MultiBounds(read.Components);
        summary.Warning = read.Problem;
    }
    m_model->UpdateEntry(summary, isUsed);
    if (block->ID == SelectedMulti())
        showSelected();
    updateButtons();
}

// A damaged entry is edited only after the user agrees. The editor then gets just the readable
// components and the provider's record size.
void TfrmMultis::EditMulti()
{
    const int id = SelectedMulti();
    if (!multis() || id < 0)
        return;
    TMultiRead read = readMulti(multis(), id);
    if (!read.Problem.isEmpty() &&
        !Windowing::AskYesNo(this, QStringLiteral("%1\r\n\r\nEdit the %2 components that could be read? OK replaces the entry with them.")
                                       .arg(read.Problem)
                                       .arg(read.Components.size())))
        return;
    // Inside the main window the editor becomes an MDI child. Without a main window it is a free
    // window that deletes itself when closed.
    auto *editor = new TfrmMultiEditor(id, read.Components, multis()->RecordSize());
    if (frmMain) {
        const QSize size = editor->size();
        QMdiSubWindow *sub = frmMain->AddChildWindow(editor);
        // The sub-window is made 16 by 32 pixels larger than the editor, leaving room for its
        // frame around the editor's own size.
        sub->resize(size + QSize(16, 32));
        frmMain->PlaceChildWindow(sub);
    } else {
        editor->setAttribute(Qt::WA_DeleteOnClose);
        editor->show();
    }
}

// Imports into the selected ID. Without a selection it imports into an ID the user types, which
// must parse and lie within 0..0x7FFFFFFF.
void TfrmMultis::ImportMulti()
{
    TMultiProvider *p = multis();
    if (!p)
        return;
    int id = SelectedMulti();
    if (id < 0) {
        QString text;
        if (!Windowing::InputQuery(this, QStringLiteral("Import multi"), QStringLiteral("Multi ID:"), text))
            return;
        qint64 value = -1;
        // The upper bound keeps the cast to int below from overflowing.
        if (!ParseMultiNumber(text, value) || value < 0 || value > 0x7FFFFFFF) {
            Windowing::ShowWarning(this, QStringLiteral("\"%1\" is not a multi ID.").arg(text));
            return;
        }
        id = int(value);
    }
    const QString path = Windowing::OpenFileName(this, QStringLiteral("Import multi %1").arg(MultiHex(id)),
                                                 CsvFilter + QStringLiteral(";;") + TextFilter + QStringLiteral(";;All files (*)"), {},
                                                 Windowing::TFileFolder::Multis);
    if (path.isEmpty())
        return;
    std::vector<TMultiComponent> components;
    // A file that cannot be opened is raised as the same EMulError that the readers use, so one
    // handler shows either problem as a warning and nothing is stored.
    try {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            throw EMulError(QStringLiteral("Cannot open file \"%1\": %2").arg(path, in.errorString()));
        const QByteArray bytes = in.readAll();
        components = isCsv(path) ? ReadMultiCsv(bytes, path) : ReadMultiText(bytes, path);
    } catch (const EMulError &e) {
        Windowing::ShowWarning(this, e.message());
        return;
    }
    // Overwriting an entry that is in use needs confirmation. An unused ID is written without
    // asking.
    if (MultiUsed(*p, id) && !Windowing::AskYesNo(this, QStringLiteral("Replace multi %1 with the %2 components of %3?")
                                                            .arg(MultiHex(id))
                                                            .arg(components.size())
                                                            .arg(QFileInfo(path).fileName())))
        return;
    try {
        // A failed store is shown as an error and leaves the selection and the status text
        // unchanged.
        StoreMulti(*p, id, components);
    } catch (const EMulError &e) {
        Windowing::ShowError(this, e.message());
        return;
    }
    SelectMulti(id);
    lblStatus->setText(
        QStringLiteral("Imported %1 components from %2 as multi %3.").arg(components.size()).arg(QFileInfo(path).fileName(), MultiHex(id)));
}

// A damaged entry is refused outright rather than exported in part. The suffix of the chosen path
// picks CSV or text, and the CSV writer is told whether the provider's record size is 16.
void TfrmMultis::ExportMulti()
{
    const int id = SelectedMulti();
    if (!multis() || id < 0)
        return;
    TMultiRead read = readMulti(multis(), id);
    if (!read.Problem.isEmpty()) {
        Windowing::ShowWarning(this, read.Problem);
        return;
    }
    QString path =
        Windowing::SaveFileName(this, QStringLiteral("Export multi %1").arg(MultiHex(id)), CsvFilter + QStringLiteral(";;") + TextFilter,
                                QStringLiteral("multi-%1.csv").arg(MultiHex(id)), Windowing::TFileFolder::Multis);
    if (path.isEmpty())
        return;
    try {
        writeWholeFile(path, isCsv(path) ? WriteMultiCsv(read.Components, multis()->RecordSize() == 16) : WriteMultiText(read.Components));
    } catch (const EMulError &e) {
        Windowing::ShowError(this, e.message());
        return;
    }
    lblStatus->setText(QStringLiteral("Wrote %1.").arg(path));
}

// The picture is drawn from the view's current components and its flat and hidden settings, always
// at zoom 1 whatever the slider says. It is not a fresh read of the entry. Picture returns a null
// image when the extent is empty or larger than the picture limit on a side.
void TfrmMultis::ExportPicture()
{
    const int id = SelectedMulti();
    if (id < 0)
        return;
    const QImage picture = pbMulti->Picture();
    if (picture.isNull()) {
        Windowing::ShowWarning(this, QStringLiteral("Multi %1 has nothing to draw.").arg(MultiHex(id)));
        return;
    }
    const QString path = Windowing::SaveFileName(this, QStringLiteral("Export picture of multi %1").arg(MultiHex(id)),
                                                 QStringLiteral("PNG pictures (*.png)"), QStringLiteral("multi-%1.png").arg(MultiHex(id)),
                                                 Windowing::TFileFolder::Pictures);
    if (path.isEmpty())
        return;
    // The PNG is encoded into memory first, so an encoding failure is reported before anything is
    // written to the path.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    try {
        if (!picture.save(&buffer, "PNG"))
            throw EMulError(QStringLiteral("%1: the picture could not be encoded as PNG").arg(path));
        writeWholeFile(path, bytes);
    } catch (const EMulError &e) {
        Windowing::ShowError(this, e.message());
        return;
    }
    lblStatus->setText(QStringLiteral("Wrote %1 (%2 x %3).").arg(path).arg(picture.width()).arg(picture.height()));
}

// Each use of the command opens a new window, sized and placed the same way as the editor windows.
void RegisterMultiWindows()
{
    TfrmMain::RegisterWindowCommand(TWindowCommand::Multis, [](TfrmMain *owner) {
        auto *window = new TfrmMultis;
        const QSize size = window->size();
        QMdiSubWindow *sub = owner->AddChildWindow(window);
        sub->resize(size + QSize(16, 32));
        owner->PlaceChildWindow(sub);
    });
}
