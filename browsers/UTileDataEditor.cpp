// The tile data editor window.
#include "UTileDataEditor.h"
#include "UFieldUndo.h"
#include "UUndoStack.h"

#include "UAnimData.h"
#include "UApplication.h"
#include "UArtProvider.h"
#include "UMain.h"
#include "UMulError.h"
#include "UMulManager.h"
#include "UQualityMenu.h"
#include "USelectedItem.h"
#include "UTexmapProvider.h"
#include "UTileDataFlags.h"
#include "UTileDataLinkLabel.h"
#include "UTileDataName.h"
#include "UTileNumberEdit.h"
#include "UTiledata.h"
#include "UWindowing.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QValidator>
#include <functional>
#include <tuple>

namespace {

// Refuses what the record cannot store: over 20 characters, NUL, or
// characters outside Latin-1.
class TTileNameValidator : public QValidator
{
public:
    using QValidator::QValidator;
    // Answers only Acceptable or Invalid, never Intermediate, so any keystroke that would make the
    // name unstorable is refused outright.
    State validate(QString &input, int &) const override { return TileDataName::IsStorable(input) ? Acceptable : Invalid; }
};

// The frame strip: takes static art dragged from a browser. A drop on a
// frame replaces it, anywhere else adds a frame at the end.
class TAnimFrameStrip : public QListWidget
{
public:
    using THandler = std::function<void(int artId, int row)>;

    // A single non-wrapping row of fixed-size cells that accepts drops and starts none.
    TAnimFrameStrip(THandler handler, QWidget *parent)
        : QListWidget(parent)
        , m_handler(std::move(handler))
    {
        setViewMode(QListView::IconMode);
        setFlow(QListView::LeftToRight);
        setWrapping(false);
        setMovement(QListView::Static);
        setIconSize(QSize(44, 44));
        setGridSize(QSize(64, 72));
        setFixedHeight(96);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setAcceptDrops(true);
        viewport()->setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::DropOnly);
    }

protected:
    // Accepts only static art from a tile drag: land art IDs below TArt::StaticBase and other tile
    // kinds give -1, meaning the drag is refused.
    static int staticArt(const QDropEvent *event)
    {
        ITileFactory *factory = Windowing::DragTileFactory(event);
        if (!factory || factory->GetSelectedType() != stArt)
            return -1;
        const int id = factory->GetSelectedBlock();
        return id >= TArt::StaticBase ? id : -1;
    }
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        // Entering and moving run the same test, so the cursor shows "no drop" over the strip for
        // anything but static art.
        if (staticArt(event) >= 0)
            event->acceptProposedAction();
        else
            event->ignore();
    }
    void dragMoveEvent(QDragMoveEvent *event) override
    {
        if (staticArt(event) >= 0)
            event->acceptProposedAction();
        else
            event->ignore();
    }
    void dropEvent(QDropEvent *event) override
    {
        const int art = staticArt(event);
        if (art < 0) {
            event->ignore();
            return;
        }
        event->acceptProposedAction();
        // A drop between or after frames finds no item and passes row -1, which appends a frame.
        const QListWidgetItem *target = itemAt(event->position().toPoint());
        // The handler's exceptions are shown here rather than passed back into Qt's event
        // delivery.
        try {
            m_handler(art, target ? row(target) : -1);
        } catch (...) {
            TApplication::ShowCurrentException();
        }
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Delete && currentRow() >= 0) {
            // Art -1 tells the handler to remove the row instead of placing art in it.
            m_handler(-1, currentRow());
            return;
        }
        QListWidget::keyPressEvent(event);
    }

private:
    THandler m_handler;
};

// Returns a null image when there is no art provider, the ID is unused or the entry cannot be
// read.
QImage artThumbnail(int artId)
{
    TArtProvider *art = MulManager ? MulManager->ArtProvider() : nullptr;
    if (!art || !art->Exists(artId))
        return {};
    try {
        TArt *picture = art->GetArt(artId, 0, nullptr, false);
        // The picture is copied before the block is released, so the thumbnail does not depend on
        // the released block.
        QImage image = picture->Graphic.copy();
        ReleaseBlock(picture);
        return image;
    } catch (...) {
        // A damaged art entry shows as an empty frame; the record is still editable.
        return {};
    }
}

} // namespace

TfrmTileDataEditor::TfrmTileDataEditor(TfrmMain *owner, TTileData *entry)
    : m_owner(owner)
    , m_entry(entry)
    , m_land(dynamic_cast<TLandTileData *>(entry))
    , m_static(dynamic_cast<TStaticTileData *>(entry))
{
    setObjectName(QStringLiteral("frmTileDataEditor"));
    // The widgets are built first, filled from the record next, and the undo watchers attached
    // last, so each watcher starts from the record's values.
    createGui();
    fill();
    createUndo();
}

void TfrmTileDataEditor::createUndo()
{
    UndoStack = new TUndoStack(this);
    std::tie(mniUndo, mniRedo) = Windowing::AddUndoActions(this, UndoStack, QStringLiteral("mni"));
    // After fill: the record's values are where each field starts.
    auto *fields = new TFieldUndo(UndoStack, this);
    fields->Watch(edTileName, QStringLiteral("Tile Name"));
    // Each number edit is paired with the caption its undo steps use.
    const std::pair<TTileNumberEdit *, const char *> numbers[] = {
        {edTextureID, "Texture ID"}, {edWeight, "Weight"},  {edQuality, "Quality"},   {edUnknown1, "Unknown1"}, {edUnknown2, "Unknown2"},
        {edQuantity, "Quantity"},    {edAnimID, "Anim ID"}, {edUnknown3, "Unknown3"}, {edHue, "Hue"},           {edUnknown4, "Unknown4"},
        {edHeight, "Height"}};
    for (const auto &[edit, name] : numbers)
        fields->Watch(edit, QString::fromLatin1(name));
    // Flag boxes are watched under their check box captions.
    for (QCheckBox *box : std::as_const(FlagBoxes))
        fields->Watch(box, box->text());
}

TfrmTileDataEditor::~TfrmTileDataEditor()
{
    // The window owns the entry and releases it however it is closed.
    ReleaseBlock(m_entry);
}

void TfrmTileDataEditor::createGui()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);

    auto *nameRow = new QHBoxLayout;
    auto *nameLabel = new QLabel(QStringLiteral("Tile Name:"), this);
    edTileName = new QLineEdit(this);
    edTileName->setObjectName(QStringLiteral("edTileName"));
    // The length limit and the validator together keep the edit to names the record can store.
    edTileName->setMaxLength(TileDataName::MaxLength);
    edTileName->setValidator(new TTileNameValidator(edTileName));
    nameLabel->setBuddy(edTileName);
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(edTileName, 1);
    layout->addLayout(nameRow);

    layout->addWidget(createFields());
    layout->addWidget(createFlags());
    // Only statics get the animation group; for land tiles gbAnimation stays null, and
    // fillAnimation relies on that.
    if (m_static)
        layout->addWidget(createAnimation());

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton *b : {btnOk, btnCancel}) {
        b->setFixedSize(75, 25);
        // Return on a focused button presses that button, as in a dialog.
        b->setAutoDefault(true);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, this, &TfrmTileDataEditor::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmTileDataEditor::btnCancelClick);
    connect(lblTextureID, &TTileDataLinkLabel::Clicked, this, &TfrmTileDataEditor::lblTextureIDClick);
    connect(lblQuality, &TTileDataLinkLabel::Clicked, this, &TfrmTileDataEditor::lblQualityClick);
    // The gump labels follow Anim ID while it is being typed.
    connect(edAnimID, &QSpinBox::valueChanged, this, &TfrmTileDataEditor::updateGumpLabels);
    // The checks are set just before each showing, so they match the quality as currently typed; a
    // chosen entry writes its number into the edit.
    connect(pmQuality, &QMenu::aboutToShow, this, &TfrmTileDataEditor::updateQualityChecks);
    connect(pmQuality, &TQualityMenu::QualityChosen, edQuality, &QSpinBox::setValue);
    // The edit's own context menu is the quality menu.
    edQuality->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(edQuality, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { lblQualityClick(edQuality->mapToGlobal(pos)); });
}

QWidget *TfrmTileDataEditor::createFields()
{
    auto *panel = new QWidget(this);
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    // Made before the fields so the connections in createGui can reach it.
    pmQuality = new TQualityMenu(this);

    lblTextureID = new TTileDataLinkLabel(QStringLiteral("lblTextureID"), QStringLiteral("Texture ID:"), panel);
    lblTextureID->setToolTip(QStringLiteral("Goto Texmap Entry"));
    // Texture ID takes values up to 4095 and is shown in hex.
    edTextureID = new TTileNumberEdit(QStringLiteral("edTextureID"), 4095, true, panel);
    lblQuality = new TTileDataLinkLabel(QStringLiteral("lblQuality"), QStringLiteral("Quality:"), panel);

    // Two columns of caption and edit, in the record's field order.
    struct TField
    {
        QWidget *Label;
        // A reference to the member pointer, so assigning f.Edit in the loop fills edWeight,
        // edQuality and the rest.
        TTileNumberEdit *&Edit;
        const char16_t *Name;
        int Maximum;
        bool Hex;
    };
    // Plain captions for the fields; the Quality row uses lblQuality, a link label, instead.
    const auto label = [panel](const char16_t *caption) { return new QLabel(QString::fromUtf16(caption), panel); };
    const TField fields[] = {
        {label(u"Weight:"), edWeight, u"edWeight", 255, false},         {lblQuality, edQuality, u"edQuality", 255, false},
        {label(u"Unknown1:"), edUnknown1, u"edUnknown1", 65535, false}, {label(u"Unknown2:"), edUnknown2, u"edUnknown2", 255, false},
        {label(u"Quantity:"), edQuantity, u"edQuantity", 255, false},   {label(u"Anim ID:"), edAnimID, u"edAnimID", 9999, true},
        {label(u"Unknown3:"), edUnknown3, u"edUnknown3", 255, false},   {label(u"Hue:"), edHue, u"edHue", 255, false},
        {label(u"Unknown4:"), edUnknown4, u"edUnknown4", 65535, false}, {label(u"Height:"), edHeight, u"edHeight", 255, false},
    };

    grid->addWidget(lblTextureID, 0, 0);
    grid->addWidget(edTextureID, 0, 1);
    const int rows = 5;
    int i = 0;
    for (const TField &f : fields) {
        f.Edit = new TTileNumberEdit(QString::fromUtf16(f.Name), f.Maximum, f.Hex, panel);
        if (auto *l = qobject_cast<QLabel *>(f.Label))
            l->setBuddy(f.Edit);
        // Fills five rows per column pair, column first. For example, the eighth field (i = 7)
        // goes to row 3, columns 2 and 3.
        const int row = 1 + i % rows;
        const int column = (i / rows) * 2;
        grid->addWidget(f.Label, row, column);
        grid->addWidget(f.Edit, row, column + 1);
        // Everything collected here is disabled for land tiles by fill.
        m_staticControls << f.Label << f.Edit;
        ++i;
    }

    auto *gumpCaption = new QLabel(QStringLiteral("Gump IDs:"), panel);
    lblGumpIDM = new QLabel(QStringLiteral("Male:"), panel);
    lblGumpIDM->setObjectName(QStringLiteral("lblGumpIDM"));
    lblGumpIDF = new QLabel(QStringLiteral("Female:"), panel);
    lblGumpIDF->setObjectName(QStringLiteral("lblGumpIDF"));
    grid->addWidget(gumpCaption, 0, 4);
    grid->addWidget(lblGumpIDM, 1, 4);
    grid->addWidget(lblGumpIDF, 2, 4);
    grid->setColumnMinimumWidth(4, 90);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    m_staticControls << gumpCaption << lblGumpIDM << lblGumpIDF;
    return panel;
}

TTileDataLayout TfrmTileDataEditor::flagLayout() const
{
    // Without an entry the classic flag layout applies.
    return m_entry ? m_entry->Layout : TTileDataLayout::Classic;
}

QWidget *TfrmTileDataEditor::createFlags()
{
    const std::span<const TTileDataFlagInfo> flags = TileDataFlags::ForLayout(flagLayout());
    const std::span<const TTileDataFlagInfo> classic = TileDataFlags::ForLayout(TTileDataLayout::Classic);
    // The first group always holds as many flags as the classic layout, taken from the start of
    // the entry's layout list, so classic flags sit in the same place in both layouts.
    QWidget *group = createFlagGroup(QStringLiteral("Flags"), QStringLiteral("gbFlags"), flags.first(classic.size()));
    if (flags.size() == classic.size())
        return group;
    // Only records of the wide layout hold the upper bits: a second group of
    // the same shape, so the classic flags keep their places.
    auto *panel = new QWidget(this);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(group);
    layout->addWidget(createFlagGroup(QStringLiteral("Upper Flags"), QStringLiteral("gbUpperFlags"), flags.subspan(classic.size())));
    return panel;
}

QGroupBox *TfrmTileDataEditor::createFlagGroup(const QString &title, const QString &name, std::span<const TTileDataFlagInfo> flags)
{
    auto *group = new QGroupBox(title, this);
    group->setObjectName(name);
    auto *grid = new QGridLayout(group);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(2);
    // Eight boxes per column, column first. For example, the eleventh flag (i = 10) sits at row 2,
    // column 1.
    const int rows = 8;
    int i = 0;
    for (const TTileDataFlagInfo &flag : flags) {
        auto *box = new QCheckBox(TileDataFlagName(flag.Bit), group);
        box->setObjectName(QStringLiteral("cb") + QString::fromLatin1(flag.Key));
        grid->addWidget(box, i % rows, i / rows);
        // Boxes are appended in the order flags are passed in; fill and writeBack look them up by
        // bit number, so that order must match the bit order.
        FlagBoxes << box;
        ++i;
    }
    return group;
}

void TfrmTileDataEditor::fill()
{
    const QString name = m_entry ? TileDataName::ToText(m_entry->TileName) : QString();
    // Any entry that is not land, including none, gets the "Static: " title.
    setWindowTitle((m_land ? QStringLiteral("Land: ") : QStringLiteral("Static: ")) + name);
    edTileName->setText(name);

    const bool land = m_land != nullptr;
    lblTextureID->setEnabled(land);
    edTextureID->setEnabled(land);
    for (QWidget *w : std::as_const(m_staticControls))
        w->setEnabled(!land);
    // The link needs somewhere to go.
    lblTextureID->setEnabled(land && MulManager && MulManager->TexmapProvider() && TfrmMain::EntryEditor(stTexture));
    if (m_land)
        edTextureID->SetStoredValue(m_land->TextureID);
    if (m_static) {
        edWeight->SetStoredValue(m_static->Weight);
        edQuality->SetStoredValue(m_static->Quality);
        edUnknown1->SetStoredValue(m_static->Unknown1);
        edUnknown2->SetStoredValue(m_static->Unknown2);
        edQuantity->SetStoredValue(m_static->Quantity);
        edAnimID->SetStoredValue(m_static->AnimID);
        edUnknown3->SetStoredValue(m_static->Unknown3);
        edHue->SetStoredValue(m_static->Hue);
        edUnknown4->SetStoredValue(m_static->Unknown4);
        edHeight->SetStoredValue(m_static->Height);
    }
    // With no entry every box starts unchecked.
    const quint64 flags = m_entry ? m_entry->Flags : 0;
    for (const TTileDataFlagInfo &flag : TileDataFlags::ForLayout(flagLayout()))
        FlagBoxes[flag.Bit]->setChecked(TileDataFlags::IsSet(flags, flag.Bit));
    // Refreshes the gump labels and the animation group from the values just filled in.
    updateGumpLabels();
    fillAnimation();
}

QWidget *TfrmTileDataEditor::createAnimation()
{
    gbAnimation = new QGroupBox(QStringLiteral("Animation"), this);
    gbAnimation->setObjectName(QStringLiteral("gbAnimation"));
    auto *layout = new QGridLayout(gbAnimation);
    lblAnimProblem = new QLabel(gbAnimation);
    lblAnimProblem->setObjectName(QStringLiteral("lblAnimProblem"));
    lblAnimProblem->setWordWrap(true);
    lvAnimFrames = new TAnimFrameStrip(
        [this](int artId, int row) {
            if (artId < 0)
                RemoveAnimFrame(row);
            else
                TakeAnimFrame(artId, row);
        },
        gbAnimation);
    lvAnimFrames->setObjectName(QStringLiteral("lvAnimFrames"));
    lvAnimFrames->setToolTip(
        QStringLiteral("Drop static art here to add a frame, on a frame to replace it; Delete removes the selected frame"));
    imgAnimPreview = new QLabel(gbAnimation);
    imgAnimPreview->setObjectName(QStringLiteral("imgAnimPreview"));
    imgAnimPreview->setAlignment(Qt::AlignCenter);
    imgAnimPreview->setMinimumSize(96, 96);
    imgAnimPreview->setAutoFillBackground(true);
    QPalette black = imgAnimPreview->palette();
    black.setColor(QPalette::Window, Qt::black);
    imgAnimPreview->setPalette(black);
    const auto spin = [this](const QString &name) {
        auto *box = new QSpinBox(gbAnimation);
        box->setObjectName(name);
        box->setRange(0, 255);
        return box;
    };
    edFrameInterval = spin(QStringLiteral("edFrameInterval"));
    edStartInterval = spin(QStringLiteral("edStartInterval"));
    btnAnimPlay = new QPushButton(QStringLiteral("Play"), gbAnimation);
    btnAnimPlay->setObjectName(QStringLiteral("btnAnimPlay"));
    tmAnimation = new QTimer(this);
    tmAnimation->setObjectName(QStringLiteral("tmAnimation"));

    layout->addWidget(lblAnimProblem, 0, 0, 1, 5);
    layout->addWidget(lvAnimFrames, 1, 0, 1, 4);
    layout->addWidget(imgAnimPreview, 1, 4, 2, 1);
    layout->addWidget(new QLabel(QStringLiteral("Frame Interval:"), gbAnimation), 2, 0);
    layout->addWidget(edFrameInterval, 2, 1);
    layout->addWidget(new QLabel(QStringLiteral("Start Interval:"), gbAnimation), 2, 2);
    layout->addWidget(edStartInterval, 2, 3);
    layout->addWidget(btnAnimPlay, 3, 4);
    layout->setColumnStretch(1, 1);
    layout->setColumnStretch(3, 1);

    connect(btnAnimPlay, &QPushButton::clicked, this, &TfrmTileDataEditor::btnAnimPlayClick);
    connect(tmAnimation, &QTimer::timeout, this, [this] {
        ++m_animTick;
        showAnimFrame();
    });
    connect(edFrameInterval, &QSpinBox::valueChanged, this, [this](int value) {
        // The client counts the interval in ticks of about 100 ms.
        tmAnimation->setInterval(std::max(1, value) * 100);
    });
    // While playback is stopped, selecting a frame previews it by moving the tick to that row.
    connect(lvAnimFrames, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!tmAnimation->isActive() && row >= 0) {
            m_animTick = row;
            showAnimFrame();
        }
    });
    return gbAnimation;
}

void TfrmTileDataEditor::fillAnimation()
{
    if (!gbAnimation)
        return;
    m_anim.reset();
    // Animation records are numbered from the first static, so static TArt::StaticBase + 5 uses
    // record 5.
    const int record = m_static->ID - TArt::StaticBase;
    TAnimDataProvider *provider = MulManager ? MulManager->AnimDataProvider() : nullptr;
    QString problem;
    if (!provider) {
        problem = MulManager && !MulManager->AnimDataProblem.isEmpty() ? MulManager->AnimDataProblem
                                                                       : QStringLiteral("animdata.mul is not loaded.");
    } else if (!provider->Contains(record)) {
        problem = QStringLiteral("animdata.mul holds %1 records; static %2 has none, so its animation cannot be edited.")
                      .arg(provider->RecordCount())
                      .arg(HexId(m_static->ID));
    } else {
        // A failed read is reported, and m_anim stays null, which hides the editing controls.
        try {
            m_anim.reset(provider->Record(record));
        } catch (...) {
            TApplication::ShowCurrentException();
        }
    }
    const bool editable = m_anim != nullptr;
    lblAnimProblem->setText(problem);
    lblAnimProblem->setVisible(!editable);
    for (QWidget *w : std::initializer_list<QWidget *>{lvAnimFrames, edFrameInterval, edStartInterval, btnAnimPlay, imgAnimPreview})
        w->setVisible(editable);
    // Hides every caption label in the group as well, except the problem text and the preview.
    for (QLabel *caption : gbAnimation->findChildren<QLabel *>()) {
        if (caption != lblAnimProblem && caption != imgAnimPreview)
            caption->setVisible(editable);
    }
    if (!editable)
        return;
    edFrameInterval->setValue(m_anim->FrameInterval);
    edStartInterval->setValue(m_anim->StartInterval);
    // Set directly as well, because setValue emits no change, and so skips the handler, when the
    // box already held that value.
    tmAnimation->setInterval(std::max(1, int(m_anim->FrameInterval)) * 100);
    refreshAnimFrames(m_anim->UsedFrames());
}

void TfrmTileDataEditor::refreshAnimFrames(const QList<int> &frames)
{
    const int current = lvAnimFrames->currentRow();
    lvAnimFrames->clear();
    for (int i = 0; i < frames.size(); ++i) {
        // Frames are stored as offsets from the static. For example, static 0x1000 with offset -2
        // shows art 0xFFE.
        const int art = m_static->ID + frames[i];
        auto *item = new QListWidgetItem(HexId(art), lvAnimFrames);
        item->setData(Qt::UserRole, frames[i]);
        const QImage picture = artThumbnail(art);
        // A missing picture keeps its place, so every ID lines up under its frame.
        QPixmap icon(44, 44);
        icon.fill(Qt::transparent);
        if (!picture.isNull())
            icon = QPixmap::fromImage(picture.scaled(44, 44, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        item->setIcon(QIcon(icon));
    }
    // The selected row is kept if it still exists after the rebuild.
    if (current >= 0 && current < frames.size())
        lvAnimFrames->setCurrentRow(current);
    showAnimFrame();
}

QList<int> TfrmTileDataEditor::AnimFrames() const
{
    QList<int> frames;
    // Land tiles have no strip and therefore no frames.
    if (!lvAnimFrames)
        return frames;
    for (int i = 0; i < lvAnimFrames->count(); ++i)
        frames << lvAnimFrames->item(i)->data(Qt::UserRole).toInt();
    return frames;
}

void TfrmTileDataEditor::TakeAnimFrame(int artId, int row)
{
    if (!m_anim)
        return;
    // The record stores each frame as a signed byte relative to this static.
    const int offset = artId - m_static->ID;
    // Example: static 0x1000 takes art 0xF80 (offset -128) through 0x107F (offset 127); art 0xF00
    // gives -256 and is refused.
    if (offset < -128 || offset > 127) {
        Windowing::ShowWarning(this, QStringLiteral("Art %1 is too far from %2 to be a frame of it: a frame lies at most 128 IDs below "
                                                    "or 127 above the static.")
                                         .arg(HexId(artId), HexId(m_static->ID)));
        return;
    }
    QList<int> frames = AnimFrames();
    // A valid row is replaced; any other row value appends, up to TAnimData::FrameSlots frames.
    if (row >= 0 && row < frames.size()) {
        frames[row] = offset;
    } else {
        if (frames.size() >= TAnimData::FrameSlots) {
            Windowing::ShowWarning(this, QStringLiteral("A record holds at most 64 frames."));
            return;
        }
        frames << offset;
    }
    refreshAnimFrames(frames);
}

void TfrmTileDataEditor::RemoveAnimFrame(int row)
{
    QList<int> frames = AnimFrames();
    if (row < 0 || row >= frames.size())
        return;
    frames.removeAt(row);
    refreshAnimFrames(frames);
    // Selects the frame that moved into the removed frame's place, or the new last frame; removing
    // the only frame leaves -1, meaning no selection.
    lvAnimFrames->setCurrentRow(std::min(row, int(frames.size()) - 1));
}

void TfrmTileDataEditor::showAnimFrame()
{
    const QList<int> frames = AnimFrames();
    if (frames.isEmpty()) {
        imgAnimPreview->clear();
        return;
    }
    // The tick wraps over the frame count. For example, tick 7 with 3 frames shows frame 1.
    const QImage picture = artThumbnail(m_static->ID + frames[m_animTick % frames.size()]);
    if (picture.isNull())
        imgAnimPreview->clear();
    else
        imgAnimPreview->setPixmap(QPixmap::fromImage(picture));
}

void TfrmTileDataEditor::btnAnimPlayClick()
{
    if (tmAnimation->isActive()) {
        tmAnimation->stop();
        btnAnimPlay->setText(QStringLiteral("Play"));
        return;
    }
    // Each start replays from the first frame.
    m_animTick = 0;
    showAnimFrame();
    tmAnimation->start();
    btnAnimPlay->setText(QStringLiteral("Stop"));
}

bool TfrmTileDataEditor::animationChanged() const
{
    // False when there is no record. Otherwise the strip and both intervals are compared against
    // the record as loaded or last saved.
    return m_anim && (AnimFrames() != m_anim->UsedFrames() || edFrameInterval->value() != m_anim->FrameInterval ||
                      edStartInterval->value() != m_anim->StartInterval);
}

void TfrmTileDataEditor::updateGumpLabels()
{
    const int anim = edAnimID->value();
    // Anim ID 0 shows no gump IDs.
    if (anim == 0) {
        lblGumpIDM->clear();
        lblGumpIDF->clear();
        return;
    }
    // The gump IDs are offsets of Anim ID. For example, Anim ID 500 shows 50500 and 60500,
    // formatted by HexId.
    lblGumpIDM->setText(QStringLiteral("Male: ") + HexId(anim + 50000));
    lblGumpIDF->setText(QStringLiteral("Female: ") + HexId(anim + 60000));
}

void TfrmTileDataEditor::updateQualityChecks()
{
    pmQuality->SetQuality(edQuality->value());
}

void TfrmTileDataEditor::lblQualityClick(const QPoint &globalPos)
{
    // The quality edit is disabled for land tiles, so its menu never opens for them.
    if (!edQuality->isEnabled())
        return;
    pmQuality->popup(globalPos);
}

void TfrmTileDataEditor::lblTextureIDClick()
{
    const TfrmMain::TEntryEditorFactory *editor = TfrmMain::EntryEditor(stTexture);
    // Does nothing unless the entry is land and both a texture editor and textures are available.
    if (!m_land || !editor || !MulManager || !MulManager->TexmapProvider())
        return;
    try {
        (*editor)(m_owner, MulManager->TexmapProvider()->GetBlock(edTextureID->value()));
    } catch (...) {
        TApplication::ShowCurrentException();
    }
}

void TfrmTileDataEditor::writeBack()
{
    QList<int> checked;
    for (const TTileDataFlagInfo &flag : TileDataFlags::ForLayout(flagLayout())) {
        if (FlagBoxes[flag.Bit]->isChecked())
            checked << flag.Bit;
    }
    // The name and flags are built from the current record before anything is assigned, so a
    // failure while building either leaves the record unchanged.
    const QByteArray name = TileDataName::FromText(edTileName->text(), m_entry->TileName);
    const quint64 flags = TileDataFlags::FromBits(m_entry->Flags, checked, flagLayout());
    m_entry->TileName = name;
    if (m_land) {
        // The edits' ranges keep each value within the width of its field, so the casts lose
        // nothing.
        m_land->TextureID = quint16(edTextureID->value());
    } else if (m_static) {
        m_static->Weight = quint8(edWeight->value());
        m_static->Quality = quint8(edQuality->value());
        m_static->Unknown1 = quint16(edUnknown1->value());
        m_static->Unknown2 = quint8(edUnknown2->value());
        m_static->Quantity = quint8(edQuantity->value());
        m_static->AnimID = quint16(edAnimID->value());
        m_static->Unknown3 = quint8(edUnknown3->value());
        m_static->Hue = quint8(edHue->value());
        m_static->Unknown4 = quint16(edUnknown4->value());
        m_static->Height = quint8(edHeight->value());
    }
    m_entry->Flags = flags;
}

void TfrmTileDataEditor::btnOkClick()
{
    if (!m_entry)
        return;
    // A failed save keeps the window and its values, so nothing typed is lost.
    try {
        // The animation record first: it is the write that may be refused,
        // and a refusal then leaves the tile data as it was too.
        if (animationChanged()) {
            // The change is applied to a clone, so m_anim still matches the file if storing fails.
            std::unique_ptr<TAnimData> record(m_anim->Clone());
            record->SetFrames(AnimFrames());
            record->FrameInterval = quint8(edFrameInterval->value());
            record->StartInterval = quint8(edStartInterval->value());
            TAnimDataProvider *provider = MulManager ? MulManager->AnimDataProvider() : nullptr;
            if (!provider)
                throw EMulError(
                    QStringLiteral("animdata.mul is no longer loaded; the animation of %1 was not saved.").arg(HexId(m_static->ID)));
            provider->SetBlock(record->ID, record.get());
            // After a successful store the clone becomes m_anim, the baseline for later
            // comparisons.
            m_anim.reset(record.release());
        }
        writeBack();
        // Only after every value has been assigned is the entry signalled as changed.
        m_entry->Changed();
    } catch (...) {
        TApplication::ShowCurrentException();
        return;
    }
    CloseTileDataWindow(this);
}

void TfrmTileDataEditor::btnCancelClick()
{
    // Closes without writing anything; the destructor releases the entry.
    CloseTileDataWindow(this);
}

void TfrmTileDataEditor::keyPressEvent(QKeyEvent *event)
{
    // The edits pass Return on once they have taken the typed number, so
    // what is in the boxes is what OK writes.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            btnOkClick();
            return;
        case Qt::Key_Escape:
            btnCancelClick();
            return;
        default:
            break;
        }
    }
    QWidget::keyPressEvent(event);
}
