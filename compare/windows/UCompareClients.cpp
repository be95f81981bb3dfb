// The Compare Clients window: the loaded client against another, kind by kind and entry by entry, and copying entries across.
#include "UCompareClients.h"

#include "DataFile.h"
#include "UCompareMultis.h"
#include "UCompareReader.h"
#include "UCompareRun.h"
#include "UCompareSides.h"
#include "UData.h"
#include "UMulError.h"
#include "UPaths.h"
#include "UProgress.h"
#include "UWindowing.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// One handler shared by every window, held in a function-local static; it stays empty until
// SetCreatePatchHandler is called.
TfrmCompareClients::TCreatePatchHandler &createPatchHandler()
{
    static TfrmCompareClients::TCreatePatchHandler handler;
    return handler;
}

enum TKindColumn { ColKind, ColChanged, ColAdded, ColRemoved };
// Each kind item keeps its kind's name under this role, apart from its shown text.
constexpr int KindRole = Qt::UserRole;

// Decimal, 0x or $ hexadecimal, as everywhere else; -1 for anything else.
qint64 parseId(const QString &text)
{
    const QString t = text.trimmed();
    bool ok = false;
    qint64 v = -1;
    if (t.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toLongLong(&ok, 16);
    else if (t.startsWith(u'$'))
        v = t.mid(1).toLongLong(&ok, 16);
    else
        v = t.toLongLong(&ok, 10);
    // "0x1F" and "$1F" both give 31, and "31" gives 31. Negative, empty or malformed text all give
    // -1.
    return ok && v >= 0 ? v : -1;
}

QString hexId(int id)
{
    // Padded to at least four hex digits, so 31 gives "0x001F" and 0x12345 stays "0x12345".
    return QStringLiteral("0x") + QString::number(id, 16).toUpper().rightJustified(4, u'0');
}

// Where a comparison's thread leaves its progress and its outcome for the window.
struct TCompareJob
{
    // Done and Total are in kilobytes, written by the compare thread and read by the poll timer.
    std::atomic_int Done{0};
    std::atomic_int Total{0};
    // Set by Cancel or by the destructor; the progress callback returns its negation, which stops
    // the run.
    std::atomic_bool Cancel{false};
    // Outcome and Error are written only by the thread, and read by the window only after the
    // thread has finished.
    TCompareOutcome Outcome;
    QString Error;
};

} // namespace

void TfrmCompareClients::SetCreatePatchHandler(TCreatePatchHandler handler)
{
    // Takes effect for windows created later, and for existing ones at their next updateButtons
    // call, which re-reads the handler.
    createPatchHandler() = std::move(handler);
}

TfrmCompareClients::TfrmCompareClients(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmCompareClients"));
    setWindowTitle(QStringLiteral("Compare Clients"));
    createGui();
    // Opening the window is for naming the other client.
    setFocusProxy(edClientB);
    resize(980, 620);
    // Reads pictures and fields of the loaded client for the side panels; it is reset after each
    // comparison and copy.
    m_readerA = std::make_unique<TCompareReader>(ThisClient(), true);
    updateButtons();
}

TfrmCompareClients::~TfrmCompareClients()
{
    // The thread owns nothing of the window, but it must not outlive the
    // folders' readers the test or the user may delete right after.
    if (m_thread) {
        // Setting the shared flag makes the progress callback return false, so the run stops early
        // instead of going to the end before wait returns.
        if (m_cancel)
            *m_cancel = true;
        m_thread->wait();
        delete m_thread;
    }
}

void TfrmCompareClients::createGui()
{
    auto *layout = new QVBoxLayout(this);

    auto *clients = new QGridLayout;
    auto *captionA = new QLabel(QStringLiteral("This client:"), this);
    lblClientA = new QLabel(this);
    lblClientA->setObjectName(QStringLiteral("lblClientA"));
    lblClientA->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *captionB = new QLabel(QStringLiteral("&Other client:"), this);
    edClientB = new QLineEdit(this);
    edClientB->setObjectName(QStringLiteral("edClientB"));
    edClientB->setPlaceholderText(QStringLiteral("The folder of the client to compare with"));
    captionB->setBuddy(edClientB);
    btnChooseB = new QPushButton(QStringLiteral("..."), this);
    btnChooseB->setObjectName(QStringLiteral("btnChooseB"));
    btnChooseB->setToolTip(QStringLiteral("Choose the other client's folder"));
    btnChooseB->setFixedWidth(32);
    btnCompare = new QPushButton(QStringLiteral("Co&mpare"), this);
    btnCompare->setObjectName(QStringLiteral("btnCompare"));
    // The default button makes Enter start a comparison.
    btnCompare->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    clients->addWidget(captionA, 0, 0);
    // The loaded client's folder spans the columns that the other row uses for its edit and
    // buttons.
    clients->addWidget(lblClientA, 0, 1, 1, 4);
    clients->addWidget(captionB, 1, 0);
    clients->addWidget(edClientB, 1, 1);
    clients->addWidget(btnChooseB, 1, 2);
    clients->addWidget(btnCompare, 1, 3);
    clients->addWidget(btnCancel, 1, 4);
    clients->setColumnStretch(1, 1);
    layout->addLayout(clients);

    auto *progressRow = new QHBoxLayout;
    pbCompare = new QProgressBar(this);
    pbCompare->setObjectName(QStringLiteral("pbCompare"));
    pbCompare->setTextVisible(false);
    pbCompare->setMaximumHeight(14);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setWordWrap(true);
    progressRow->addWidget(lblStatus, 2);
    progressRow->addWidget(pbCompare, 1);
    layout->addLayout(progressRow);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("spCompare"));

    twKinds = new QTreeWidget(splitter);
    twKinds->setObjectName(QStringLiteral("twKinds"));
    twKinds->setColumnCount(4);
    twKinds->setHeaderLabels({QStringLiteral("Kind"), QStringLiteral("Changed"), QStringLiteral("Added"), QStringLiteral("Removed")});
    twKinds->setRootIsDecorated(false);
    twKinds->header()->setStretchLastSection(false);
    for (int c : {ColKind, ColChanged, ColAdded, ColRemoved})
        twKinds->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    twKinds->setToolTip(QStringLiteral("Tick a kind to copy all of its differences"));
    twKinds->setMinimumWidth(280);

    auto *middle = new QWidget(splitter);
    auto *ml = new QVBoxLayout(middle);
    ml->setContentsMargins(0, 0, 0, 0);
    auto *filters = new QHBoxLayout;
    cbChanged = new QCheckBox(QStringLiteral("C&hanged"), middle);
    cbChanged->setObjectName(QStringLiteral("cbChanged"));
    cbAdded = new QCheckBox(QStringLiteral("&Added"), middle);
    cbAdded->setObjectName(QStringLiteral("cbAdded"));
    cbRemoved = new QCheckBox(QStringLiteral("&Removed"), middle);
    cbRemoved->setObjectName(QStringLiteral("cbRemoved"));
    for (QCheckBox *c : {cbChanged, cbAdded, cbRemoved}) {
        c->setChecked(true);
        filters->addWidget(c);
        // Any filter change re-filters the shown list at once.
        connect(c, &QCheckBox::toggled, this, &TfrmCompareClients::ApplyFilter);
    }
    auto *rangeRow = new QHBoxLayout;
    auto *idCaption = new QLabel(QStringLiteral("&IDs:"), middle);
    edIdFrom = new QLineEdit(middle);
    edIdFrom->setObjectName(QStringLiteral("edIdFrom"));
    edIdTo = new QLineEdit(middle);
    edIdTo->setObjectName(QStringLiteral("edIdTo"));
    idCaption->setBuddy(edIdFrom);
    edIdFrom->setPlaceholderText(QStringLiteral("from"));
    edIdTo->setPlaceholderText(QStringLiteral("to"));
    for (QLineEdit *e : {edIdFrom, edIdTo}) {
        e->setToolTip(QStringLiteral("Decimal, 0x or $ hexadecimal; empty for no bound"));
        e->setMaximumWidth(80);
        connect(e, &QLineEdit::textChanged, this, &TfrmCompareClients::ApplyFilter);
    }
    rangeRow->addWidget(idCaption);
    rangeRow->addWidget(edIdFrom);
    rangeRow->addWidget(new QLabel(QStringLiteral("to"), middle));
    rangeRow->addWidget(edIdTo);
    rangeRow->addStretch(1);
    filters->addStretch(1);
    ml->addLayout(filters);
    ml->addLayout(rangeRow);
    lvEntries = new QTreeView(middle);
    lvEntries->setObjectName(QStringLiteral("lvEntries"));
    // The model is parented to the view and is destroyed with it.
    m_model = new TCompareEntriesModel(lvEntries);
    lvEntries->setModel(m_model);
    lvEntries->setRootIsDecorated(false);
    lvEntries->setUniformRowHeights(true);
    lvEntries->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvEntries->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvEntries->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ml->addWidget(lvEntries, 1);

    pnlSides = new TCompareSides(splitter);
    splitter->addWidget(twKinds);
    splitter->addWidget(middle);
    splitter->addWidget(pnlSides);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 2);
    splitter->setStretchFactor(2, 5);
    splitter->setSizes({290, 250, 440});
    layout->addWidget(splitter, 1);

    auto *buttons = new QHBoxLayout;
    lblSelection = new QLabel(this);
    lblSelection->setObjectName(QStringLiteral("lblSelection"));
    btnCopyHere = new QPushButton(QStringLiteral("Copy to &this client"), this);
    btnCopyHere->setObjectName(QStringLiteral("btnCopyHere"));
    btnCopyHere->setToolTip(QStringLiteral("Copies the selected entries from the other client into the loaded one"));
    btnCopyThere = new QPushButton(QStringLiteral("Copy to o&ther client"), this);
    btnCopyThere->setObjectName(QStringLiteral("btnCopyThere"));
    btnCopyThere->setToolTip(QStringLiteral("Copies the selected entries from the loaded client into the other one"));
    btnCreatePatch = new QPushButton(QStringLiteral("Create &Patch..."), this);
    btnCreatePatch->setObjectName(QStringLiteral("btnCreatePatch"));
    // Hidden unless a handler has been set; updateButtons checks again each time.
    btnCreatePatch->setVisible(static_cast<bool>(createPatchHandler()));
    buttons->addWidget(lblSelection, 1);
    buttons->addWidget(btnCreatePatch);
    buttons->addWidget(btnCopyHere);
    buttons->addWidget(btnCopyThere);
    layout->addLayout(buttons);

    lblClientA->setText(QDir::toNativeSeparators(ThisClient()));
    pnlSides->ShowMessage(QStringLiteral("Choose the other client and press Compare."));

    connect(btnChooseB, &QPushButton::clicked, this, &TfrmCompareClients::ChooseOtherClient);
    connect(btnCompare, &QPushButton::clicked, this, &TfrmCompareClients::Compare);
    connect(edClientB, &QLineEdit::returnPressed, this, &TfrmCompareClients::Compare);
    connect(edClientB, &QLineEdit::textChanged, this, &TfrmCompareClients::updateButtons);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmCompareClients::CancelCompare);
    connect(twKinds, &QTreeWidget::currentItemChanged, this, &TfrmCompareClients::kindSelected);
    // Only a change in the kind column is a tick or untick, which changes what a copy takes.
    connect(twKinds, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *, int column) {
        if (column == ColKind)
            updateSelectionText();
    });
    connect(lvEntries->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TfrmCompareClients::updateSelectionText);
    connect(lvEntries->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TfrmCompareClients::entrySelected);
    // A block that is listed becomes the current row, which in turn selects it on the radar. A
    // block filtered out of the list is only marked on the radar.
    connect(pnlSides, &TCompareSides::radarBlockClicked, this, [this](int block) {
        const int row = m_model->ShownRowOf(block);
        if (row >= 0)
            lvEntries->setCurrentIndex(m_model->index(row, 0));
        else
            pnlSides->SelectRadarBlock(block);
    });
    connect(btnCopyHere, &QPushButton::clicked, this, &TfrmCompareClients::CopyToThisClient);
    connect(btnCopyThere, &QPushButton::clicked, this, &TfrmCompareClients::CopyToOtherClient);
    // The handler receives the folders of the last complete comparison, not the text being typed.
    connect(btnCreatePatch, &QPushButton::clicked, this, [this] {
        if (createPatchHandler())
            createPatchHandler()(this, m_comparedA, m_comparedB);
    });
}

QString TfrmCompareClients::ThisClient() const
{
    // The folder of the loaded files: the first configured one that exists.
    TDataFile *settings = dmMain ? dmMain->DataFile : nullptr;
    if (!settings)
        return {};
    // The first configured path that has an existing folder decides. The setting names a file, so
    // its folder is returned, and with no data module the result is empty.
    for (const TPathSetting &setting : PathSettings) {
        const QString path = settings->ReadString(PathsSection, QString::fromUtf16(setting.Key));
        if (!path.isEmpty() && QFileInfo(path).absoluteDir().exists())
            return QFileInfo(path).absolutePath();
    }
    return {};
}

QString TfrmCompareClients::OtherClient() const
{
    // Only trimmed; Compare cleans the path and converts the separators itself.
    return edClientB->text().trimmed();
}

void TfrmCompareClients::SetOtherClient(const QString &folder)
{
    edClientB->setText(QDir::toNativeSeparators(folder));
}

void TfrmCompareClients::ChooseOtherClient()
{
    const QString folder = Windowing::FolderName(this, QStringLiteral("Other client"), OtherClient());
    if (!folder.isEmpty())
        SetOtherClient(folder);
}

// Copy buttons need a finished, successful comparison and a non-empty copy selection. Compare also
// needs both clients named. Nothing that changes the clients is enabled while comparing or
// copying.
void TfrmCompareClients::updateButtons()
{
    const bool running = IsComparing();
    btnCompare->setEnabled(!running && !m_copying && !OtherClient().isEmpty() && !ThisClient().isEmpty());
    btnCancel->setEnabled(running);
    btnChooseB->setEnabled(!running && !m_copying);
    edClientB->setReadOnly(running || m_copying);
    const bool compared = !running && !m_comparedB.isEmpty();
    const bool some = compared && !CopySelection().isEmpty();
    btnCopyHere->setEnabled(some && !m_copying);
    btnCopyThere->setEnabled(some && !m_copying);
    btnCreatePatch->setVisible(static_cast<bool>(createPatchHandler()));
    btnCreatePatch->setEnabled(compared && !m_copying);
}

void TfrmCompareClients::Compare()
{
    if (IsComparing() || m_copying)
        return;
    const QString a = ThisClient();
    // Cleaning turns text like "./" into ".", which is treated as no folder named.
    const QString b = QDir::cleanPath(QDir::fromNativeSeparators(OtherClient()));
    if (b.isEmpty() || b == QStringLiteral(".")) {
        Windowing::ShowError(this, QStringLiteral("Choose the folder of the other client first."));
        return;
    }
    if (!QFileInfo(b).isDir()) {
        Windowing::ShowError(this, QStringLiteral("\"%1\" is not a folder.").arg(QDir::toNativeSeparators(b)));
        return;
    }

    // One job is shared by the thread, the poll timer and the finished handler. m_cancel shares
    // the job's ownership while pointing at its Cancel flag, so the flag stays valid as long as
    // the window holds it.
    auto job = std::make_shared<TCompareJob>();
    m_cancel = std::shared_ptr<std::atomic_bool>(job, &job->Cancel);
    // A 0-0 range shows a busy bar until the first total arrives.
    pbCompare->setRange(0, 0);
    pbCompare->setValue(0);
    lblStatus->setText(QStringLiteral("Comparing ..."));
    m_thread = QThread::create([job, a, b] {
        try {
            job->Outcome = CompareRun::Compare(a, b, [job](qint64 done, qint64 total) {
                // The bar counts in kilobytes: whole clients pass 2 GB.
                job->Total = int(std::min<qint64>(total / 1024, 0x7FFFFFFF));
                job->Done = int(std::min<qint64>(done / 1024, 0x7FFFFFFF));
                return !job->Cancel;
            });
        } catch (const EMulError &e) {
            job->Error = e.message();
        } catch (const std::exception &e) {
            job->Error = QString::fromUtf8(e.what());
        }
    });
    m_thread->setObjectName(QStringLiteral("compareClients"));
    // The window polls: progress arrives often and only the latest matters.
    auto *poll = new QTimer(this);
    poll->setInterval(50);
    // Every 50 ms the bar takes the latest counts; Done is capped at Total, so the bar never
    // overruns its range.
    connect(poll, &QTimer::timeout, this, [this, job] {
        const int total = job->Total;
        pbCompare->setRange(0, std::max(total, 0));
        pbCompare->setValue(std::min(int(job->Done), std::max(total, 0)));
    });
    // Runs in the window's thread. The compared folders change only on success, so a cancelled run
    // keeps the previous pair for copying and patching.
    connect(m_thread, &QThread::finished, this, [this, job, poll, a, b] {
        poll->deleteLater();
        m_thread->deleteLater();
        m_thread = nullptr;
        m_cancel.reset();
        if (job->Error.isEmpty() && !job->Outcome.Cancelled) {
            m_comparedA = a;
            m_comparedB = b;
        }
        compareEnded(job->Outcome, job->Error);
    });
    poll->start();
    // The thread starts only after its finished signal is connected, so its end cannot be missed.
    m_thread->start();
    updateButtons();
}

void TfrmCompareClients::CancelCompare()
{
    if (m_cancel)
        *m_cancel = true;
    // The finished handler reports the result; nothing else is undone here.
    lblStatus->setText(QStringLiteral("Cancelling ..."));
}

void TfrmCompareClients::compareEnded(const TCompareOutcome &outcome, const QString &error)
{
    pbCompare->setRange(0, 1);
    pbCompare->setValue(0);
    // On failure the old outcome is dropped, because the other folder named may no longer be what
    // it shows.
    if (!error.isEmpty()) {
        // What is shown would belong to another folder than the one named.
        m_outcome = TCompareOutcome();
        m_comparedB.clear();
        m_readerB.reset();
        showOutcome();
        lblStatus->setText(QStringLiteral("The comparison failed: %1").arg(error));
        Windowing::ShowError(this, error);
    } else if (outcome.Cancelled) {
        // A cancel keeps the previous outcome, readers and folders as they were.
        lblStatus->setText(QStringLiteral("Cancelled; the list shows the last complete comparison."));
    } else {
        m_outcome = outcome;
        // A new reader for the compared folder; the loaded client's reader drops what it had read
        // before.
        m_readerB = std::make_unique<TCompareReader>(m_comparedB, false);
        m_readerA->Reset();
        showOutcome();
        int differences = 0;
        // Every listed row is one difference, so 3 kinds with 4, 0 and 7 rows give "11 differences
        // in 3 kinds."
        for (const TCompareKind &k : std::as_const(m_outcome.Kinds))
            differences += int(k.Rows.size());
        QString text = differences == 0 ? QStringLiteral("The clients hold the same entries.")
                                        : QStringLiteral("%1 differences in %2 kinds.").arg(differences).arg(m_outcome.Kinds.size());
        if (!m_outcome.Remark.isEmpty())
            text = m_outcome.Remark + QLatin1Char(' ') + text;
        // After a copy, the count copied leads the status text, for example "5 entries copied. 11
        // differences in 3 kinds."
        if (!m_afterCopy.isEmpty())
            text = m_afterCopy + QLatin1Char(' ') + text;
        lblStatus->setText(text);
    }
    // Cleared on every outcome, so a copy's note shows at most once.
    m_afterCopy.clear();
    updateButtons();
    emit compareFinished();
}

// Linear search by name; nullptr when the outcome has no such kind.
const TCompareKind *TfrmCompareClients::kind(const QString &name) const
{
    for (const TCompareKind &k : m_outcome.Kinds)
        if (k.Kind == name)
            return &k;
    return nullptr;
}

// Rebuilds the kind list from m_outcome while keeping the current kind and the ticks of kinds
// still listed. Signals are blocked during the rebuild, so kindSelected is called once at the end
// instead of per item.
void TfrmCompareClients::showOutcome()
{
    const QString current = m_kind;
    QStringList checked;
    for (int i = 0; i < twKinds->topLevelItemCount(); ++i)
        if (twKinds->topLevelItem(i)->checkState(ColKind) == Qt::Checked)
            checked << twKinds->topLevelItem(i)->data(ColKind, KindRole).toString();
    const QSignalBlocker block(twKinds);
    twKinds->clear();
    QTreeWidgetItem *select = nullptr;
    for (const TCompareKind &k : std::as_const(m_outcome.Kinds)) {
        auto *item = new QTreeWidgetItem(twKinds);
        item->setData(ColKind, KindRole, k.Kind);
        item->setText(ColKind, k.Kind);
        if (!k.Problem.isEmpty()) {
            item->setText(ColChanged, QStringLiteral("not compared"));
            item->setFirstColumnSpanned(false);
            item->setForeground(ColKind, QColor(180, 0, 0));
            item->setForeground(ColChanged, QColor(180, 0, 0));
            item->setToolTip(ColKind, k.Problem);
            item->setToolTip(ColChanged, k.Problem);
        } else {
            item->setText(ColChanged, QString::number(k.Changed));
            if (!k.IsMap) {
                item->setText(ColAdded, QString::number(k.Added));
                item->setText(ColRemoved, QString::number(k.Removed));
            }
            for (int c : {ColChanged, ColAdded, ColRemoved})
                item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
            if (!k.Note.isEmpty())
                item->setToolTip(ColKind, k.Note);
        }
        // Only copyable kinds with differences get a checkbox. Other items have no check state,
        // which SetKindChecked and the untick after a copy test for.
        if (copyable(k.Kind) && k.Problem.isEmpty() && !k.Rows.isEmpty())
            item->setCheckState(ColKind, checked.contains(k.Kind) ? Qt::Checked : Qt::Unchecked);
        if (k.Kind == current)
            select = item;
    }
    if (!select && twKinds->topLevelItemCount() > 0) {
        // The first kind that differs is where the user will look.
        for (int i = 0; i < twKinds->topLevelItemCount() && !select; ++i) {
            const TCompareKind *k = kind(twKinds->topLevelItem(i)->data(ColKind, KindRole).toString());
            if (k && !k->Rows.isEmpty())
                select = twKinds->topLevelItem(i);
        }
        if (!select)
            select = twKinds->topLevelItem(0);
    }
    // With signals blocked, setCurrentItem does not reach kindSelected, so m_kind is cleared and
    // the call below redoes the lists from scratch.
    m_kind.clear();
    if (select)
        twKinds->setCurrentItem(select);
    kindSelected();
}

bool TfrmCompareClients::SelectKind(const QString &name)
{
    for (int i = 0; i < twKinds->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = twKinds->topLevelItem(i);
        if (item->data(ColKind, KindRole).toString() == name) {
            // With signals on, this reaches kindSelected through currentItemChanged.
            twKinds->setCurrentItem(item);
            return true;
        }
    }
    return false;
}

void TfrmCompareClients::SetKindChecked(const QString &name, bool checked)
{
    for (int i = 0; i < twKinds->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = twKinds->topLevelItem(i);
        // Items without a checkbox are left as they are, so a kind that cannot be copied is never
        // ticked.
        if (item->data(ColKind, KindRole).toString() == name && item->data(ColKind, Qt::CheckStateRole).isValid())
            item->setCheckState(ColKind, checked ? Qt::Checked : Qt::Unchecked);
    }
}

// Fills the entry list and the side panel for the current kind, and sets how IDs are shown: blocks
// with their position, localization numbers plain, and everything else in hex and decimal.
void TfrmCompareClients::kindSelected()
{
    QTreeWidgetItem *item = twKinds->currentItem();
    const QString name = item ? item->data(ColKind, KindRole).toString() : QString();
    const TCompareKind *k = kind(name);
    m_kind = k ? name : QString();
    std::function<QString(int)> idText;
    if (k && k->IsMap) {
        const int height = std::max(1, k->HeightBlocks);
        // Blocks run down columns: with a height of 512, block 1030 is in column 2 and row 6,
        // shown as "1030 (16, 48)". The max above guards against a zero height.
        idText = [height](int block) { return QStringLiteral("%1 (%2, %3)").arg(block).arg(block / height * 8).arg(block % height * 8); };
    } else if (name.startsWith(QStringLiteral("cliloc"))) {
        idText = [](int number) { return QString::number(number); };
    } else {
        idText = [](int id) { return QStringLiteral("%1 (%2)").arg(hexId(id)).arg(id); };
    }
    m_model->SetRows(k ? k->Rows : QList<TCompareRow>(), idText);
    ApplyFilter();
    if (!k) {
        pnlSides->ShowMessage(m_outcome.Kinds.isEmpty() ? QStringLiteral("Choose the other client and press Compare.") : QString());
    } else if (!k->Problem.isEmpty()) {
        pnlSides->ShowMessage(QStringLiteral("%1 was not compared:\n%2").arg(k->Kind, k->Problem));
    } else if (k->IsMap) {
        pnlSides->SetCaptions(QStringLiteral("Blocks of %1 that differ").arg(k->Kind), QString());
        pnlSides->ShowRadar(k->WidthBlocks, k->HeightBlocks, k->MapBlocks, k->StaticsBlocks);
    } else if (k->Rows.isEmpty()) {
        pnlSides->ShowMessage(k->Note.isEmpty() ? QStringLiteral("No differences.") : QStringLiteral("No differences.\n%1").arg(k->Note));
    } else {
        pnlSides->ShowMessage(QStringLiteral("Select an entry to see both sides."));
    }
    // The first entry is shown, not selected: a copy takes only what the user picked.
    if (m_model->ShownCount() > 0)
        lvEntries->selectionModel()->setCurrentIndex(m_model->index(0, 0), QItemSelectionModel::NoUpdate);
    updateSelectionText();
}

void TfrmCompareClients::ApplyFilter()
{
    // One bit per ticked change type; with none ticked, no rows are shown.
    unsigned changes = 0;
    if (cbChanged->isChecked())
        changes |= TCompareEntriesModel::Bit(TCompareChange::Changed);
    if (cbAdded->isChecked())
        changes |= TCompareEntriesModel::Bit(TCompareChange::Added);
    if (cbRemoved->isChecked())
        changes |= TCompareEntriesModel::Bit(TCompareChange::Removed);
    const qint64 from = edIdFrom->text().trimmed().isEmpty() ? 0 : parseId(edIdFrom->text());
    // An empty bound means no bound. An unparsable one also acts as no bound, with its field
    // tinted red.
    const qint64 to = edIdTo->text().trimmed().isEmpty() ? 0x7FFFFFFF : parseId(edIdTo->text());
    for (QLineEdit *e : {edIdFrom, edIdTo}) {
        const bool bad = !e->text().trimmed().isEmpty() && parseId(e->text()) < 0;
        e->setStyleSheet(bad ? QStringLiteral("background-color: #ffd0d0") : QString());
    }
    // The current row's ID is taken before filtering moves the rows, then found again; if it is
    // filtered out, no row is current.
    const int current = lvEntries->currentIndex().isValid() ? m_model->Row(lvEntries->currentIndex().row()).Id : -1;
    m_model->SetFilter(changes, int(std::clamp<qint64>(from < 0 ? 0 : from, 0, 0x7FFFFFFF)),
                       int(std::clamp<qint64>(to < 0 ? 0x7FFFFFFF : to, 0, 0x7FFFFFFF)));
    const int row = current >= 0 ? m_model->ShownRowOf(current) : -1;
    if (row >= 0)
        lvEntries->selectionModel()->setCurrentIndex(m_model->index(row, 0), QItemSelectionModel::NoUpdate);
    updateSelectionText();
}

void TfrmCompareClients::SelectIds(const QList<int> &ids)
{
    QItemSelection selection;
    for (int id : ids) {
        const int row = m_model->ShownRowOf(id);
        if (row >= 0)
            selection.select(m_model->index(row, 0), m_model->index(row, 2));
    }
    lvEntries->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The first ID becomes current only when it is shown, and NoUpdate leaves the selection just
    // made intact.
    if (!ids.isEmpty() && m_model->ShownRowOf(ids.first()) >= 0)
        lvEntries->selectionModel()->setCurrentIndex(m_model->index(m_model->ShownRowOf(ids.first()), 0), QItemSelectionModel::NoUpdate);
}

void TfrmCompareClients::entrySelected()
{
    const QModelIndex current = lvEntries->currentIndex();
    if (!current.isValid())
        return;
    showEntry(m_model->Row(current.row()).Id);
}

// A ticked kind gives all its differing IDs. The current kind adds its selected rows only if it
// can be copied and is not already ticked. So ticking art and selecting 3 gump rows gives all art
// differences plus those 3 gump IDs.
QMap<QString, QList<int>> TfrmCompareClients::CopySelection() const
{
    QMap<QString, QList<int>> out;
    for (int i = 0; i < twKinds->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = twKinds->topLevelItem(i);
        if (item->checkState(ColKind) != Qt::Checked)
            continue;
        const TCompareKind *k = kind(item->data(ColKind, KindRole).toString());
        if (!k)
            continue;
        QList<int> &ids = out[k->Kind];
        for (const TCompareRow &r : k->Rows)
            ids << r.Id;
    }
    if (copyable(m_kind) && !out.contains(m_kind)) {
        QList<int> ids;
        for (const QModelIndex &index : lvEntries->selectionModel()->selectedRows())
            ids << m_model->Row(index.row()).Id;
        // Rows come in the order they were selected, and sorting makes the IDs ascending.
        std::sort(ids.begin(), ids.end());
        if (!ids.isEmpty())
            out.insert(m_kind, ids);
    }
    return out;
}

void TfrmCompareClients::updateSelectionText()
{
    const QMap<QString, QList<int>> selection = CopySelection();
    int count = 0;
    for (const QList<int> &ids : selection)
        count += int(ids.size());
    QString text;
    if (count > 0) {
        // For example "12 of 40 shown. 3 entries to copy (art, gump)": the kinds are listed only
        // when more than one is taken.
        text = QStringLiteral("%1 %2 to copy").arg(count).arg(count == 1 ? QStringLiteral("entry") : QStringLiteral("entries"));
        if (selection.size() > 1)
            text += QStringLiteral(" (%1)").arg(selection.keys().join(QStringLiteral(", ")));
    } else if (!m_kind.isEmpty() && !copyable(m_kind)) {
        text = QStringLiteral("Entries of %1 are not copied here.").arg(m_kind);
    }
    if (!m_kind.isEmpty() && m_model->TotalCount() > 0)
        text = QStringLiteral("%1 of %2 shown. ").arg(m_model->ShownCount()).arg(m_model->TotalCount()) + text;
    lblSelection->setText(text);
    // The copy buttons depend on the selection, so their state is refreshed with the text.
    updateButtons();
}

void TfrmCompareClients::showEntry(int id)
{
    const TCompareKind *k = kind(m_kind);
    // Does nothing before a successful comparison, since there is no reader for the other folder.
    if (!k || !m_readerB)
        return;
    const QString a = QStringLiteral("This client: %1").arg(QDir::toNativeSeparators(m_comparedA));
    const QString b = QStringLiteral("Other client: %1").arg(QDir::toNativeSeparators(m_comparedB));
    pnlSides->SetCaptions(a, b);
    if (k->IsMap) {
        // Replaces the client captions set above: a map block shows one caption and the radar
        // instead of two sides.
        pnlSides->SetCaptions(QStringLiteral("Block %1 at %2, %3 of %4")
                                  .arg(id)
                                  .arg(id / std::max(1, k->HeightBlocks) * 8)
                                  .arg(id % std::max(1, k->HeightBlocks) * 8)
                                  .arg(k->Kind),
                              QString());
        pnlSides->ShowRadar(k->WidthBlocks, k->HeightBlocks, k->MapBlocks, k->StaticsBlocks);
        pnlSides->SelectRadarBlock(id);
        return;
    }
    const QString name = k->Kind;
    if (name == QStringLiteral("art") || name == QStringLiteral("gump") || name == QStringLiteral("texture")) {
        QString noteA, noteB;
        const QImage pa = m_readerA->Picture(name, id, noteA);
        const QImage pb = m_readerB->Picture(name, id, noteB);
        pnlSides->ShowPictures(pa, pb, noteA, noteB);
    } else if (name == QStringLiteral("multi")) {
        TCompareMultiSide sa, sb;
        CompareMultis::Draw(*m_readerA, *m_readerB, id, sa, sb);
        pnlSides->ShowPictures(sa.Picture, sb.Picture, sa.Note, sb.Note, sa.Info, sb.Info);
    } else if (name == QStringLiteral("tiledata") || name == QStringLiteral("animdata") || name == QStringLiteral("sound")) {
        QString noteA, noteB;
        const auto fa = m_readerA->Fields(name, id, noteA);
        const auto fb = m_readerB->Fields(name, id, noteB);
        QList<TCompareField> fields;
        // Fields by name: a classic and a wide record have the same ones,
        // and a side without the record shows its reason once.
        QStringList names;
        for (const auto &f : fa)
            names << f.first;
        for (const auto &f : fb)
            if (!names.contains(f.first))
                names << f.first;
        const auto value = [](const QList<std::pair<QString, QString>> &list, const QString &field) -> std::optional<QString> {
            for (const auto &f : list)
                if (f.first == field)
                    return f.second;
            return std::nullopt;
        };
        for (const QString &field : std::as_const(names)) {
            const std::optional<QString> va = value(fa, field), vb = value(fb, field);
            // Comparing the optionals means a field missing on one side counts as differing, and
            // that side shows its note instead.
            fields.append({field, va.value_or(noteA), vb.value_or(noteB), va != vb});
        }
        // When neither side has fields, one row shows both notes, marked differing only when the
        // notes differ.
        if (fields.isEmpty())
            fields.append({QStringLiteral("record"), noteA, noteB, noteA != noteB});
        pnlSides->ShowFields(fields);
    } else if (name == QStringLiteral("hue")) {
        QString ta, tb;
        const auto ha = m_readerA->Hue(id, ta);
        const auto hb = m_readerB->Hue(id, tb);
        pnlSides->ShowHues(ha, hb, ta, tb);
    } else if (name.startsWith(QStringLiteral("cliloc"))) {
        QString noteA, noteB;
        const std::optional<QString> ta = m_readerA->LocalizedText(name, id, noteA);
        const std::optional<QString> tb = m_readerB->LocalizedText(name, id, noteB);
        // A side without the text shows its note in parentheses.
        pnlSides->ShowTexts(ta.value_or(QStringLiteral("(%1)").arg(noteA)), tb.value_or(QStringLiteral("(%1)").arg(noteB)));
    } else {
        pnlSides->ShowMessage(QStringLiteral("Entry %1 of %2 differs; its stored bytes are not shown here.").arg(hexId(id), name));
    }
}

bool TfrmCompareClients::CopyToThisClient()
{
    return copy(true);
}

bool TfrmCompareClients::CopyToOtherClient()
{
    return copy(false);
}

bool TfrmCompareClients::copyable(const QString &kind)
{
    return !kind.isEmpty() && CompareRun::CanCopy(kind);
}

// Copies the copy selection one way after a yes. A failed copy changes neither client. A
// successful one updates the loaded client's open providers, resets both readers, unticks every
// kind and compares again.
bool TfrmCompareClients::copy(bool toThisClient)
{
    if (IsComparing() || m_copying || m_comparedB.isEmpty())
        return false;
    const QMap<QString, QList<int>> selection = CopySelection();
    int count = 0;
    for (const QList<int> &ids : selection)
        count += int(ids.size());
    if (count == 0) {
        Windowing::ShowInformation(this, QStringLiteral("Select the entries to copy, or tick whole kinds."));
        return false;
    }
    // Only the loaded client's read-only state is checked here; the copy itself refuses a
    // read-only target file.
    if (toThisClient && dmMain && dmMain->ReadOnly) {
        Windowing::ShowError(this, QStringLiteral("The loaded client is open read-only: nothing can be copied into it."));
        return false;
    }
    const QString from = toThisClient ? m_comparedB : m_comparedA;
    const QString to = toThisClient ? m_comparedA : m_comparedB;
    const QString question =
        QStringLiteral("Copy %1 %2 (%3) from\n%4\ninto\n%5?\n\nThe entries there are replaced; an entry unused in the source "
                       "becomes unused.")
            .arg(count)
            .arg(count == 1 ? QStringLiteral("entry") : QStringLiteral("entries"))
            .arg(selection.keys().join(QStringLiteral(", ")), QDir::toNativeSeparators(from), QDir::toNativeSeparators(to));
    if (!Windowing::AskYesNo(this, question))
        return false;

    m_copying = true;
    updateButtons();
    TfrmProgress progress(this);
    progress.setObjectName(QStringLiteral("frmCopyProgress"));
    // The shell's progress window, one row taller for the cancel button.
    progress.setFixedSize(265, 90);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), &progress);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setGeometry(95, 57, 75, 25);
    bool cancelled = false;
    // The click only sets a flag; the progress callback reads it and returns false to stop.
    connect(cancel, &QPushButton::clicked, &progress, [&cancelled] { cancelled = true; });
    progress.lblStatus->setText(QStringLiteral("Copying %1 entries ...").arg(count));
    progress.pbProgress->setRange(0, 1000);
    progress.BeginModal();
    QString error;
    int copied = 0;
    try {
        copied = CompareRun::Copy(
            from, to, selection,
            [&](qint64 done, qint64 total) {
                // Scaled to 0-1000, so 3 of 7 steps shows 428. The events processed here are what
                // let the Cancel click get through during the copy.
                progress.pbProgress->setValue(total > 0 ? int(std::min<qint64>(done * 1000 / total, 1000)) : 0);
                QApplication::processEvents();
                return !cancelled;
            },
            toThisClient);
    } catch (const EMulError &e) {
        error = e.message();
    }
    progress.EndModal();
    // Cleared before the Compare call below, whose guard would otherwise refuse to run.
    m_copying = false;

    if (!error.isEmpty()) {
        lblStatus->setText(QStringLiteral("Nothing was copied."));
        Windowing::ShowError(this, QStringLiteral("%1\n\nNothing was copied; both clients are as they were.").arg(error));
        updateButtons();
        return false;
    }
    // Copy returns a negative count when the user cancelled.
    if (copied < 0) {
        lblStatus->setText(QStringLiteral("Cancelled: nothing was copied."));
        updateButtons();
        return false;
    }
    QStringList problems;
    if (toThisClient)
        problems = CompareRun::TellLoadedProviders(to, selection);
    m_readerA->Reset();
    if (m_readerB)
        m_readerB->Reset();
    if (!problems.isEmpty())
        Windowing::ShowWarning(this, QStringLiteral("The entries were copied, but the open windows may show the old ones until the "
                                                    "client is loaded again:\n%1")
                                         .arg(problems.join(QLatin1Char('\n'))));
    // Ticks were for this copy; the comparison that follows shows what is left.
    for (int i = 0; i < twKinds->topLevelItemCount(); ++i)
        if (twKinds->topLevelItem(i)->data(ColKind, Qt::CheckStateRole).isValid())
            twKinds->topLevelItem(i)->setCheckState(ColKind, Qt::Unchecked);
    m_afterCopy = QStringLiteral("%1 %2 copied.").arg(copied).arg(copied == 1 ? QStringLiteral("entry") : QStringLiteral("entries"));
    lblStatus->setText(m_afterCopy + QStringLiteral(" Comparing again ..."));
    // The new comparison shows what is left, and compareEnded puts m_afterCopy in front of its
    // status text.
    Compare();
    return true;
}
