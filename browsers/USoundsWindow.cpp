// The Sounds window.
#include "USoundsWindow.h"

#include "UMain.h"
#include "UMulError.h"
#include "UMulManager.h"
#include "USound.h"
#include "UWave.h"
#include "UWholeFile.h"
#include "UWindowing.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMediaDevices>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Asked anew on each use, so the window follows the manager and sees null whenever no sound file
// is loaded; every caller checks for that.
TSoundProvider *sounds()
{
    return MulManager ? MulManager->SoundProvider() : nullptr;
}

bool listed(TSoundProvider *p, int id)
{
    // The range test comes first, so Exists is never asked about an ID outside the index; -1, the
    // "nothing selected" value, is never listed.
    return id >= 0 && id < p->EntryCount() && p->Exists(id);
}

// The entry as stored; null for an unused one. Errors name the file and entry.
std::unique_ptr<TSound, TBlockReleaser> readSound(TSoundProvider *p, int id)
{
    // An unlisted ID yields an empty pointer without touching the file. A listed one is owned by
    // the pointer and goes back through TBlockReleaser when the pointer is dropped.
    if (!listed(p, id))
        return {};
    return std::unique_ptr<TSound, TBlockReleaser>(static_cast<TSound *>(p->GetBlock(id)));
}

} // namespace

TfrmSounds::TfrmSounds(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmSounds"));
    setWindowTitle(QStringLiteral("Sounds"));
    resize(520, 360);
    // The widgets must exist before fillList puts rows into them.
    createGui();
    fillList();
    // Subscribes only when a provider exists, so a window opened with no sounds loaded gets no
    // change notices.
    if (TSoundProvider *p = sounds())
        m_subscription.Subscribe(p, TMulBlockEvent(this, &TfrmSounds::OnSoundChanged));
}

TfrmSounds::~TfrmSounds()
{
    // Ends playback, so the sink and its buffer are torn down and the sink's state handler is
    // disconnected while the window is still whole.
    Stop();
}

void TfrmSounds::createGui()
{
    lblProblem = new QLabel(this);
    lblProblem->setObjectName(QStringLiteral("lblProblem"));
    lblProblem->setWordWrap(true);
    lblProblem->hide();
    lvSounds = new QTreeWidget(this);
    lvSounds->setObjectName(QStringLiteral("lvSounds"));
    lvSounds->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Length")});
    lvSounds->setRootIsDecorated(false);
    lvSounds->setUniformRowHeights(true);
    lvSounds->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    lvSounds->header()->setStretchLastSection(false);
    // The selection drives which entry buttons are enabled.
    connect(lvSounds, &QTreeWidget::currentItemChanged, this, &TfrmSounds::updateButtons);
    connect(lvSounds, &QTreeWidget::itemDoubleClicked, this, &TfrmSounds::Play);

    // Makes a named button whose click runs the given member command; every command button is
    // built this way.
    const auto button = [this](const QString &name, const QString &caption, void (TfrmSounds::*slot)()) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    btnPlay = button(QStringLiteral("btnPlay"), QStringLiteral("&Play"), &TfrmSounds::Play);
    btnStop = button(QStringLiteral("btnStop"), QStringLiteral("S&top"), &TfrmSounds::Stop);
    btnExport = button(QStringLiteral("btnExport"), QStringLiteral("&Export..."), &TfrmSounds::ExportSound);
    btnImport = button(QStringLiteral("btnImport"), QStringLiteral("&Import..."), &TfrmSounds::ImportSound);
    btnRename = button(QStringLiteral("btnRename"), QStringLiteral("&Rename..."), &TfrmSounds::RenameSound);
    btnClear = button(QStringLiteral("btnClear"), QStringLiteral("&Clear"), &TfrmSounds::ClearSound);
    btnExportAll = button(QStringLiteral("btnExportAll"), QStringLiteral("Export &All..."), &TfrmSounds::ExportAll);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setWordWrap(true);

    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {btnPlay, btnStop, btnExport, btnImport, btnRename, btnClear, btnExportAll})
        buttons->addWidget(b);
    // The stretch keeps the buttons at the top of their column.
    buttons->addStretch(1);
    auto *row = new QHBoxLayout;
    row->addWidget(lvSounds, 1);
    row->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblProblem);
    layout->addLayout(row, 1);
    layout->addWidget(lblStatus);
}

void TfrmSounds::fillList()
{
    lvSounds->clear();
    TSoundProvider *p = sounds();
    // Without a provider the window explains why, taking the manager's own reason when it has one,
    // and leaves an empty, disabled list.
    if (!p) {
        const QString why =
            MulManager && !MulManager->SoundProblem.isEmpty() ? MulManager->SoundProblem : QStringLiteral("No sound files are loaded.");
        lblProblem->setText(QStringLiteral("Sounds are not available: %1").arg(why));
        lblProblem->show();
        lvSounds->setEnabled(false);
        updateButtons();
        return;
    }
    QList<QTreeWidgetItem *> items;
    // IDs are walked upward, so the rows start out sorted by ID; updateRow's insertion relies on
    // that order.
    for (int id = 0; id < p->EntryCount(); ++id) {
        if (!listed(p, id))
            continue;
        auto *item = new QTreeWidgetItem;
        item->setData(0, Qt::UserRole, id);
        item->setText(0, BrowserCommon::Hex(id));
        items << item;
    }
    // The rows go into the tree before updateRow runs, because updateRow finds a row by searching
    // the tree and would otherwise add each ID a second time.
    lvSounds->addTopLevelItems(items);
    for (QTreeWidgetItem *item : std::as_const(items))
        updateRow(item->data(0, Qt::UserRole).toInt());
    lvSounds->resizeColumnToContents(0);
    updateButtons();
}

void TfrmSounds::updateRow(int id)
{
    QTreeWidgetItem *item = nullptr;
    // A linear search by the ID kept in column 0's user data; item stays null when the ID has no
    // row yet.
    for (int row = 0; row < lvSounds->topLevelItemCount() && !item; ++row)
        if (lvSounds->topLevelItem(row)->data(0, Qt::UserRole).toInt() == id)
            item = lvSounds->topLevelItem(row);
    TSoundProvider *p = sounds();
    if (!p)
        return;
    // An entry that is no longer used loses its row. Deleting a null item is harmless, so an ID
    // that never had a row is simply skipped.
    if (!listed(p, id)) {
        delete item;
        return;
    }
    if (!item) {
        item = new QTreeWidgetItem;
        item->setData(0, Qt::UserRole, id);
        item->setText(0, BrowserCommon::Hex(id));
        int row = 0;
        // Inserts before the first larger ID to keep the rows sorted. For example, with rows 1, 4
        // and 9, ID 5 goes in at index 2.
        while (row < lvSounds->topLevelItemCount() && lvSounds->topLevelItem(row)->data(0, Qt::UserRole).toInt() < id)
            ++row;
        lvSounds->insertTopLevelItem(row, item);
    }
    // A read error marks the row "(damaged)" and shows the error in the name's tooltip instead of
    // dropping the row, so the entry can still be cleared or replaced.
    try {
        auto sound = readSound(p, id);
        item->setText(1, sound->NameText());
        item->setText(2, QStringLiteral("%1 s").arg(sound->Seconds(), 0, 'f', 2));
        item->setToolTip(1, QString());
    } catch (const EMulError &e) {
        item->setText(1, QStringLiteral("(damaged)"));
        item->setText(2, QString());
        item->setToolTip(1, e.message());
    }
}

int TfrmSounds::SelectedSound() const
{
    QTreeWidgetItem *item = lvSounds->currentItem();
    // Returns -1 when no row is current.
    return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

void TfrmSounds::SelectSound(int id)
{
    // An ID without a row leaves the selection as it was.
    for (int row = 0; row < lvSounds->topLevelItemCount(); ++row)
        if (lvSounds->topLevelItem(row)->data(0, Qt::UserRole).toInt() == id)
            lvSounds->setCurrentItem(lvSounds->topLevelItem(row));
}

void TfrmSounds::updateButtons()
{
    const bool have = sounds() != nullptr;
    const bool selected = have && SelectedSound() >= 0;
    // The per-entry commands need a selected row. Import needs only a provider, since it can ask
    // for an ID; Export All needs at least one row; Stop needs a sink that is playing.
    for (QPushButton *b : {btnPlay, btnExport, btnRename, btnClear})
        b->setEnabled(selected);
    btnImport->setEnabled(have);
    btnExportAll->setEnabled(have && lvSounds->topLevelItemCount() > 0);
    btnStop->setEnabled(m_sink != nullptr);
}

void TfrmSounds::Play()
{
    // Any earlier playback is torn down first, so at most one sink exists at a time.
    Stop();
    TSoundProvider *p = sounds();
    const int id = SelectedSound();
    if (!p || id < 0)
        return;
    QByteArray samples;
    try {
        // The samples are copied out before the block is released, so playback does not depend on
        // the entry staying loaded.
        samples = readSound(p, id)->Samples;
    } catch (const EMulError &e) {
        lblStatus->setText(e.message());
        return;
    }
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        lblStatus->setText(QStringLiteral("Cannot play: this system has no audio output device."));
        return;
    }
    // The format is fixed: 16-bit mono at TSound::SampleRate. A device that refuses it is reported
    // rather than given converted data.
    QAudioFormat format;
    format.setSampleRate(TSound::SampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format)) {
        lblStatus->setText(
            QStringLiteral("Cannot play: the audio output \"%1\" does not take 16-bit mono sound at 22,050 Hz.").arg(device.description()));
        return;
    }
    // Clears the lowest bit of the size to keep whole 16-bit samples; for example, 1001 bytes
    // become 1000.
    samples.truncate(samples.size() & ~qsizetype(1));
    // The buffer outlives each call because the sink keeps reading from it until playback ends or
    // Stop resets both.
    m_playing = std::make_unique<QBuffer>();
    m_playing->setData(samples);
    m_playing->open(QIODevice::ReadOnly);
    m_sink = std::make_unique<QAudioSink>(device, format);
    connect(m_sink.get(), &QAudioSink::stateChanged, this, [this](QAudio::State state) {
        // Guards against a state change arriving after Stop has already dropped the sink.
        if (!m_sink)
            return;
        // An underrun is not treated as a failure. Any other error ends playback, with its numeric
        // code in the status.
        if (m_sink->error() != QAudio::NoError && m_sink->error() != QAudio::UnderrunError) {
            lblStatus->setText(QStringLiteral("Playing stopped: the audio output reported an error (%1).").arg(int(m_sink->error())));
            // Stop is queued rather than called here, so the sink is not destroyed while it is
            // still delivering its own signal.
            QMetaObject::invokeMethod(this, &TfrmSounds::Stop, Qt::QueuedConnection);
        } else if (state == QAudio::IdleState) {
            lblStatus->setText(QStringLiteral("Played."));
            QMetaObject::invokeMethod(this, &TfrmSounds::Stop, Qt::QueuedConnection);
        }
    });
    m_sink->start(m_playing.get());
    // Some failures show up immediately after start, so they are checked here and torn down at
    // once.
    if (m_sink->error() != QAudio::NoError) {
        lblStatus->setText(QStringLiteral("Cannot play: the audio output could not be opened (error %1).").arg(int(m_sink->error())));
        Stop();
        return;
    }
    lblStatus->setText(QStringLiteral("Playing %1 ...").arg(BrowserCommon::Hex(id)));
    updateButtons();
}

void TfrmSounds::Stop()
{
    if (m_sink) {
        // Disconnecting first keeps the stop call's own state change from reaching the handler
        // above.
        m_sink->disconnect(this);
        m_sink->stop();
    }
    // The sink goes before the buffer it reads from.
    m_sink.reset();
    m_playing.reset();
    // Skips the button update while the buttons do not exist yet.
    if (btnStop)
        updateButtons();
}

// Starts from a fresh TSound carrying the ID. If the entry is listed and readable, the stored
// block takes its place, so change edits the real entry. Otherwise the fresh one replaces the
// entry whole. Returns false, after a warning, when there is no provider or an EMulError occurs.
bool TfrmSounds::store(int id, const std::function<void(TSound &)> &change)
{
    TSoundProvider *p = sounds();
    if (!p)
        return false;
    TMulBlock *block = nullptr;
    try {
        // A damaged or unused entry is replaced whole, so it is not read first.
        auto *sound = new TSound;
        sound->ID = id;
        if (listed(p, id)) {
            try {
                TMulBlock *stored = p->GetBlock(id);
                delete sound;
                sound = static_cast<TSound *>(stored);
            } catch (const EMulError &) {
            }
        }
        block = sound;
        change(*sound);
        // A block with no OnChanged handler is the fresh one made above: the provider stores it
        // and the local copy is deleted. A block read from the provider is signalled through
        // Changed and then Finished.
        if (!sound->OnChanged) {
            // A fresh block: store it through the provider as its own would.
            p->DoOnChanged(sound);
            delete sound;
        } else {
            sound->Changed();
            sound->Finished();
        }
        return true;
    } catch (const EMulError &e) {
        // On an error the block in hand is released and the files keep their old state.
        ReleaseBlock(block);
        Windowing::ShowWarning(this, e.message());
        return false;
    }
}

void TfrmSounds::ImportSound()
{
    if (!sounds())
        return;
    // A selected row supplies the ID; with no selection the user is asked for one.
    int id = SelectedSound();
    if (id < 0) {
        QString text;
        if (!Windowing::InputQuery(this, QStringLiteral("Import sound"), QStringLiteral("Sound ID:"), text))
            return;
        bool ok = false;
        // A leading "$" means hexadecimal. Otherwise base 0 lets Qt read "0x" as hex, a leading 0
        // as octal and anything else as decimal: "$1F", "0x1F" and "31" all give 31. Negative
        // numbers are refused just below.
        id = text.startsWith(u'$') ? text.mid(1).toInt(&ok, 16) : text.toInt(&ok, 0);
        if (!ok || id < 0) {
            Windowing::ShowWarning(this, QStringLiteral("\"%1\" is not a sound ID.").arg(text));
            return;
        }
    }
    const QString path = Windowing::OpenFileName(this, QStringLiteral("Import sound %1").arg(BrowserCommon::Hex(id)),
                                                 QStringLiteral("WAV files (*.wav);;All files (*)"));
    if (path.isEmpty())
        return;
    QByteArray samples;
    try {
        QFile in(path);
        // An open failure is raised as an EMulError, so it lands in the same warning path as a bad
        // WAV file.
        if (!in.open(QIODevice::ReadOnly))
            throw EMulError(QStringLiteral("Cannot open file \"%1\": %2").arg(path, in.errorString()));
        samples = Wave::Read(in.readAll(), path);
    } catch (const EMulError &e) {
        Windowing::ShowWarning(this, e.message());
        return;
    }
    QString name = QFileInfo(path).fileName();
    // A file name longer than TSound::HeaderSize in Latin-1 is cut to that many characters before
    // it becomes the entry's name.
    if (name.toLatin1().size() > TSound::HeaderSize)
        name = name.left(TSound::HeaderSize);
    // The name and the samples are set together in a single store, so the entry is changed only
    // once.
    if (store(id, [&](TSound &s) {
            s.SetNameText(name);
            s.SetSamples(samples);
        }))
        lblStatus->setText(QStringLiteral("Imported %1 as %2.").arg(QFileInfo(path).fileName(), BrowserCommon::Hex(id)));
}

void TfrmSounds::RenameSound()
{
    TSoundProvider *p = sounds();
    const int id = SelectedSound();
    if (!p || id < 0)
        return;
    QString name;
    try {
        // The stored name is the dialog's starting text.
        name = readSound(p, id)->NameText();
    } catch (const EMulError &e) {
        Windowing::ShowWarning(this, e.message());
        return;
    }
    if (!Windowing::InputQuery(this, QStringLiteral("Rename sound %1").arg(BrowserCommon::Hex(id)),
                               QStringLiteral("Name (at most 32 characters):"), name))
        return;
    store(id, [&](TSound &s) { s.SetNameText(name); });
}

void TfrmSounds::ClearSound()
{
    const int id = SelectedSound();
    // Clearing needs a selection and an explicit yes.
    if (id < 0 || !Windowing::AskYesNo(this, QStringLiteral("Clear sound %1?").arg(BrowserCommon::Hex(id))))
        return;
    // Playback ends before the entry is cleared.
    Stop();
    store(id, [](TSound &s) { s.Clear(); });
}

void TfrmSounds::ExportSound()
{
    TSoundProvider *p = sounds();
    const int id = SelectedSound();
    if (!p || id < 0)
        return;
    try {
        auto sound = readSound(p, id);
        // A stored name already ending in ".wav" is offered as is; otherwise the default is built
        // from the ID in lowercase hex, for example "sound-0x002a.wav" for ID 42.
        const QString name = sound->NameText().endsWith(QStringLiteral(".wav"), Qt::CaseInsensitive)
                                 ? sound->NameText()
                                 : QStringLiteral("sound-0x%1.wav").arg(id, 4, 16, QLatin1Char('0'));
        const QString path = Windowing::SaveFileName(this, QStringLiteral("Export sound %1").arg(BrowserCommon::Hex(id)),
                                                     QStringLiteral("WAV files (*.wav)"), name);
        if (path.isEmpty())
            return;
        // A write failure and a read failure both end in the same error box.
        writeWholeFile(path, Wave::Write(sound->Samples));
        lblStatus->setText(QStringLiteral("Wrote %1.").arg(path));
    } catch (const EMulError &e) {
        Windowing::ShowError(this, e.message());
    }
}

void TfrmSounds::ExportAll()
{
    TSoundProvider *p = sounds();
    if (!p)
        return;
    const QString folder = Windowing::FolderName(this, QStringLiteral("Export all sounds"));
    if (folder.isEmpty())
        return;
    int written = 0;
    QStringList failed;
    // One unreadable or unwritable entry does not stop the rest. Failures are collected, and the
    // warning lists the count and at most the first 10 messages.
    for (int id = 0; id < p->EntryCount(); ++id) {
        if (!listed(p, id))
            continue;
        try {
            auto sound = readSound(p, id);
            // Here the hex digits are uppercased, so ID 42 is written as "sound-0x002A.wav",
            // unlike the single export's default.
            writeWholeFile(QDir(folder).filePath(
                               QStringLiteral("sound-0x%1.wav").arg(QStringLiteral("%1").arg(id, 4, 16, QLatin1Char('0')).toUpper())),
                           Wave::Write(sound->Samples));
            ++written;
        } catch (const EMulError &e) {
            failed << e.message();
        }
    }
    lblStatus->setText(QStringLiteral("Wrote %1 sounds into %2.").arg(written).arg(folder));
    if (!failed.isEmpty())
        Windowing::ShowWarning(
            this,
            QStringLiteral("%1 sounds could not be written:\r\n%2").arg(failed.size()).arg(failed.mid(0, 10).join(QStringLiteral("\r\n"))));
}

void TfrmSounds::OnSoundChanged(TMulBlock *block)
{
    // A notice without a block only refreshes the buttons; one with a block redoes that entry's
    // row, which may add or remove it.
    if (block)
        updateRow(block->ID);
    updateButtons();
}

void RegisterSoundWindows()
{
    TfrmMain::RegisterWindowCommand(TWindowCommand::Sounds, [](TfrmMain *owner) {
        auto *window = new TfrmSounds;
        // The widget's size is read before it is placed into a sub-window; the sub-window then
        // gets that size plus 16 by 32 pixels.
        const QSize size = window->size();
        QMdiSubWindow *sub = owner->AddChildWindow(window);
        sub->resize(size + QSize(16, 32));
    });
}
