// The loading sequence: providers for every file set and the entry nodes of the tree.
#include "DataFile.h"
#include "UAnimData.h"
#include "UArt.h"
#include "UArtProvider.h"
#include "UData.h"
#include "UGump.h"
#include "UGumpProvider.h"
#include "UHueProvider.h"
#include "ULogCategories.h"
#include "UMain.h"
#include "UMulError.h"
#include "UMulFilesModel.h"
#include "UMulFilesTree.h"
#include "UMulManager.h"
#include "UMulti.h"
#include "UOptions.h"
#include "URadarProvider.h"
#include "USound.h"
#include "USplashScreen.h"
#include "UTexmapProvider.h"
#include "UTexture.h"
#include "UTileDataProvider.h"
#include "UUopProviders.h"
#include "UWindowing.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>

namespace {

// Settings section that holds the configured file paths LoadProviders reads.
const QString Paths = QStringLiteral("Paths");
// Entries per group node under the art and gump categories; for example, 0x14000 entries make
// 0x14000 / 0x1000 = 20 groups.
constexpr int GroupSize = 0x1000;

// The files a provider reads, as the log names them: a container stands in
// for both files of a pair, so its name comes from the provider itself.
QString filesOf(const TIndexedMulProvider &provider)
{
    // When the data and index report the same name, both come from one container and it is named
    // once; otherwise the result is "<data> and <index>".
    const QString data = provider.Data()->name(), index = provider.Index()->name();
    return data == index ? data : QStringLiteral("%1 and %2").arg(data, index);
}
// Tile data records per group node under the land and static tile categories.
constexpr int TileGroupSize = 32;

QString hex4(int value)
{
    // Zero-padded to at least four upper-case digits, so 255 gives "00FF"; wider values keep every
    // digit, so 0x10000 gives "10000".
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
}

QString groupCaption(int first, int last)
{
    // For example, groupCaption(0x1000, 0x1FFF) gives "1000 - 1FFF".
    return hex4(first) + QStringLiteral(" - ") + hex4(last);
}

QString tileName(const TTileData *record)
{
    // A null record gives an empty name.
    return record ? QString::fromLatin1(record->NameText()).trimmed() : QString();
}

// `number` counts within land tiles or within static tiles.
QString tileCaption(int number, const QString &name)
{
    // For example, tileCaption(0x1A, "grass") gives "$1A (grass)".
    return HexId(number) + QStringLiteral(" (") + name + u')';
}

// Appended to the caption of every entry that is not listed.
const QString Unused = QStringLiteral(" (unused)");

// An entry exists only inside its index: an index shorter than the classic
// count reads as zeros past its end, which would pass for used records.
// The browsers list by the same rule.
bool listed(TIndexedMulProvider &provider, int id, int indexCount)
{
    // The index count is checked before Exists is asked, so ids past the index's end count as
    // unused.
    return id < indexCount && provider.Exists(id);
}

// Takes the count from the provider itself; OnBlockChanged uses this form, whereas the loaders
// fetch the count once before their loops.
bool listed(TIndexedMulProvider &provider, int id)
{
    return listed(provider, id, provider.IndexCount());
}

// Puts the bar back to 0 however a load step ends.
class TProgressReset
{
public:
    explicit TProgressReset(QProgressBar *bar)
        : m_bar(bar)
    {
    }
    // Runs when the loader returns and also when an exception leaves it.
    ~TProgressReset() { m_bar->setValue(0); }

private:
    QProgressBar *m_bar;
};

// Builds entry nodes off the model and hands them to it when done, also when
// the build stops half-way, so the tree shows what was read.
class TNodeBatch
{
public:
    // One child list is kept per parent, in the order given; addGroup's `parent` is a position in
    // that order, not a node.
    TNodeBatch(TMulFilesModel *model, std::vector<TMulNode *> parents)
        : m_model(model)
        , m_parents(std::move(parents))
        , m_lists(m_parents.size())
    {
    }
    // Each list replaces its parent's children in the model, so a reload swaps out the old nodes.
    // This also runs during stack unwinding, which is what hands a half-built tree to the model.
    ~TNodeBatch()
    {
        for (size_t i = 0; i < m_parents.size(); ++i)
            m_model->ReplaceChildren(m_parents[i], std::move(m_lists[i]));
    }
    TMulNode *addGroup(size_t parent, const QString &caption)
    {
        auto node = std::make_unique<TMulNode>();
        node->Info.Caption = caption;
        // The row is the node's position in its parent's list at the moment it is added.
        node->Row = int(m_lists[parent].size());
        m_lists[parent].push_back(std::move(node));
        // The pointer stays valid as the list grows, because the vector moves only the unique_ptrs
        // and never the nodes themselves.
        return m_lists[parent].back().get();
    }

private:
    TMulFilesModel *m_model;
    std::vector<TMulNode *> m_parents;
    std::vector<TMulNodeList> m_lists;
};

} // namespace

// For example, 255 gives the digits F and F, then '$', so the result is "$FF". A negative id is
// read as unsigned 32-bit, so -1 gives "$FFFFFFFF".
QString HexId(int id)
{
    // Captions of 140,000 nodes are made at every load; this avoids the
    // temporary strings of QString::number(...).toUpper().
    static const char16_t digits[] = u"0123456789ABCDEF";
    // Nine places: at most eight hex digits for 32 bits, plus the '$'.
    char16_t buffer[9];
    int pos = 9;
    quint32 value = quint32(id);
    do {
        buffer[--pos] = digits[value & 0xF];
        value >>= 4;
    } while (value);
    buffer[--pos] = u'$';
    return QString::fromUtf16(buffer + pos, 9 - pos);
}

bool TfrmMain::readOnly() const
{
    // Without dmMain, files are opened writable.
    return dmMain && dmMain->ReadOnly;
}

void TfrmMain::SetStatus(const QString &text)
{
    // During start-up the splash screen shows the same text.
    if (frmSplashScreen)
        frmSplashScreen->SetStatus(text);
    lblStatus->setText(text);
    // Paint the new text, but take no input while the providers are half built.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmMain::OnProgress(int max, int position)
{
    // A range of 0..0 would turn the bar into Qt's endless busy indicator;
    // "no progress" is an empty bar.
    pbProgress->setMaximum(std::max(max, 1));
    pbProgress->setValue(position);
}

void TfrmMain::advanceProgress(int step)
{
    // Clamped so that steps counted ahead never push the bar past its maximum.
    const int value = std::min(pbProgress->value() + step, pbProgress->maximum());
    // QProgressBar repaints synchronously on every visible change; at over a
    // thousand steps per load that painting cost more than the load itself.
    // About 25 paints a second still show the bar moving.
    if (m_progressPainted.isValid() && m_progressPainted.elapsed() < 40) {
        pbProgress->setUpdatesEnabled(false);
        pbProgress->setValue(value);
        pbProgress->setUpdatesEnabled(true);
        return;
    }
    pbProgress->setValue(value);
    m_progressPainted.start();
}

// An empty path counts as missing. With an index path, both files must be regular files; without
// one, only the data file is checked. Each failure is logged and shown in a warning dialog, and
// the result is false.
bool TfrmMain::CheckFiles(const QString &dataPath, const QString &dataFileName, const QString &indexFileName, const QString &indexPath)
{
    const auto exists = [](const QString &path) { return !path.isEmpty() && QFileInfo(path).isFile(); };
    if (!indexPath.isEmpty()) {
        if (exists(dataPath) && exists(indexPath))
            return true;
        qCWarning(lcShell).noquote()
            << QStringLiteral("%1 or %2 not found at \"%3\", \"%4\"").arg(dataFileName, indexFileName, dataPath, indexPath);
        Windowing::ShowWarning(
            this, QStringLiteral("Either %1 or %2 could not be found. Please check your settings!").arg(dataFileName, indexFileName));
        return false;
    }
    if (exists(dataPath))
        return true;
    qCWarning(lcShell).noquote() << QStringLiteral("%1 not found at \"%2\"").arg(dataFileName, dataPath);
    Windowing::ShowWarning(this, QStringLiteral("%1 could not be found. Please check your settings!").arg(dataFileName));
    return false;
}

// Any earlier manager is deleted before the new one is made. Tile data is loaded before multis
// because LoadMultis reads the tile data layout.
void TfrmMain::LoadProviders()
{
    delete MulManager;
    MulManager = new TMulManager;
    // With no settings file, every path is empty, so the checks below fail and the optional
    // loaders report the file as not set.
    const auto path = [this](const char16_t *name) {
        return m_dataFile ? m_dataFile->ReadString(Paths, QString::fromUtf16(name)) : QString();
    };

    SetStatus(QStringLiteral("Loading Art.mul ..."));
    QString indexPath = path(u"ArtIdxMul");
    QString dataPath = path(u"ArtMul");
    // A client without the pair may hold the container (artLegacyMUL.uop) instead.
    if (!UopStandingInForPair(dataPath, indexPath, TUopKind::Art).isEmpty() ||
        CheckFiles(dataPath, QStringLiteral("Art.mul"), QStringLiteral("ArtIdx.mul"), indexPath))
        LoadArt(dataPath, indexPath);

    SetStatus(QStringLiteral("Loading GumpArt.mul ..."));
    indexPath = path(u"GumpIdxMul");
    dataPath = path(u"GumpArtMul");
    if (!UopStandingInForPair(dataPath, indexPath, TUopKind::Gump).isEmpty() ||
        CheckFiles(dataPath, QStringLiteral("GumpArt.mul"), QStringLiteral("GumpIdx.mul"), indexPath))
        LoadGumps(dataPath, indexPath);

    SetStatus(QStringLiteral("Loading TexMaps.mul ..."));
    indexPath = path(u"TexIdxMul");
    dataPath = path(u"TexMapsMul");
    // Textures have no container alternative, so only the pair is checked.
    if (CheckFiles(dataPath, QStringLiteral("TexMaps.mul"), QStringLiteral("TexIdx.mul"), indexPath))
        LoadTextures(dataPath, indexPath);

    SetStatus(QStringLiteral("Loading Tiledata.mul ..."));
    dataPath = path(u"TiledataMul");
    // Single-file sets pass an empty index name and path, so CheckFiles checks and names only the
    // data file.
    if (CheckFiles(dataPath, QStringLiteral("Tiledata.mul"), QString(), QString()))
        LoadTiledata(dataPath);

    SetStatus(QStringLiteral("Loading Hue.mul ..."));
    dataPath = path(u"HuesMul");
    if (CheckFiles(dataPath, QStringLiteral("Hues.mul"), QString(), QString()))
        LoadHues(dataPath);

    SetStatus(QStringLiteral("Loading RadarCol.mul ..."));
    dataPath = path(u"RadarColMul");
    if (CheckFiles(dataPath, QStringLiteral("RadarCol.mul"), QString(), QString()))
        LoadRadarCol(dataPath);

    SetStatus(QStringLiteral("Loading AnimData.mul ..."));
    // The optional files skip CheckFiles: each loader records its own problem instead of showing a
    // dialog.
    LoadAnimData(path(u"AnimDataMul"));
    SetStatus(QStringLiteral("Loading Sound.mul ..."));
    LoadSounds(path(u"SoundMul"), path(u"SoundIdxMul"));
    SetStatus(QStringLiteral("Loading Multi.mul ..."));
    LoadMultis(path(u"MultiMul"), path(u"MultiIdxMul"));

    SetStatus(QStringLiteral("Initializing ..."));
    // The label is cleared once this text has been painted; the splash screen keeps "Initializing
    // ...".
    lblStatus->clear();
}

void TfrmMain::LoadArt(const QString &dataPath, const QString &indexPath)
{
    // The provider is released from its unique_ptr and handed to the manager, then registered so
    // that edits update the tree through OnBlockChanged.
    auto *provider = OpenArtFiles(dataPath, indexPath, readOnly()).release();
    MulManager->SetArtProvider(provider);
    provider->RegisterOnChangeEvent(TMulBlockEvent(this, &TfrmMain::OnBlockChanged));

    // Land art is always 0x4000 entries; newer clients hold up to 0x10000 statics.
    const int artCount = provider->EntryCount();
    const int indexCount = provider->IndexCount();
    pbProgress->setValue(0);
    pbProgress->setMaximum(artCount);
    const TProgressReset resetProgress(pbProgress);
    TNodeBatch batch(vstMuls->Model(), {m_nodeLandArt, m_nodeStaticArt});
    std::vector<TMulNode *> groups;
    // One group per 0x1000 entries, rounded up. Groups 0 to 3 go under the land art node (batch
    // list 0) and the rest under static art (list 1), whose captions count from TArt::StaticBase
    // so static numbering starts again at 0.
    for (int g = 0; g < (artCount + GroupSize - 1) / GroupSize; ++g) {
        const int first = g * GroupSize - (g < 4 ? 0 : TArt::StaticBase);
        groups.push_back(batch.addGroup(g < 4 ? 0 : 1, groupCaption(first, first + GroupSize - 1)));
        // Reserving a full group keeps AddChild from reallocating the children list thousands of
        // times.
        groups.back()->Children.reserve(GroupSize);
    }
    int used = 0;
    for (int i = 0; i < artCount; ++i) {
        // The group is i / 0x1000; for example, entry 0x1234 goes into group 1.
        TMulNode *node = groups[size_t(i / GroupSize)]->AddChild();
        const int number = i < TArt::StaticBase ? i : i - TArt::StaticBase;
        const bool exists = listed(*provider, i, indexCount);
        used += exists;
        // The caption shows the number within land or static art, while ID keeps the whole art
        // index that editors and OnBlockChanged match on.
        node->Info.Caption = exists ? HexId(number) : HexId(number) + Unused;
        node->Info.NodeType = stArt;
        node->Info.ID = i;
        // Calls fall at i = 0, 255, 510, ..., and each counts 255 entries ahead; advanceProgress
        // caps the value at the maximum.
        if (i % 255 == 0)
            advanceProgress(255);
    }
    qCInfo(lcShell).noquote() << QStringLiteral("loaded art: %1, %2 of %3 entries used").arg(filesOf(*provider)).arg(used).arg(artCount);
}

void TfrmMain::LoadGumps(const QString &dataPath, const QString &indexPath)
{
    // The same steps as LoadArt, with one parent: group captions and entry captions use the
    // absolute gump index.
    auto *provider = OpenGumpFiles(dataPath, indexPath, readOnly()).release();
    MulManager->SetGumpProvider(provider);
    provider->RegisterOnChangeEvent(TMulBlockEvent(this, &TfrmMain::OnBlockChanged));

    const int gumpCount = provider->EntryCount();
    const int indexCount = provider->IndexCount();
    pbProgress->setValue(0);
    pbProgress->setMaximum(gumpCount);
    const TProgressReset resetProgress(pbProgress);
    TNodeBatch batch(vstMuls->Model(), {m_nodeGump});
    std::vector<TMulNode *> groups;
    for (int g = 0; g < (gumpCount + GroupSize - 1) / GroupSize; ++g) {
        groups.push_back(batch.addGroup(0, groupCaption(g * GroupSize, g * GroupSize + GroupSize - 1)));
        groups.back()->Children.reserve(GroupSize);
    }
    int used = 0;
    for (int i = 0; i < gumpCount; ++i) {
        TMulNode *node = groups[size_t(i / GroupSize)]->AddChild();
        const bool exists = listed(*provider, i, indexCount);
        used += exists;
        node->Info.Caption = exists ? HexId(i) : HexId(i) + Unused;
        node->Info.NodeType = stGump;
        node->Info.ID = i;
        if (i % 255 == 0)
            advanceProgress(255);
    }
    qCInfo(lcShell).noquote() << QStringLiteral("loaded gumps: %1, %2 of %3 entries used").arg(filesOf(*provider)).arg(used).arg(gumpCount);
}

void TfrmMain::LoadTextures(const QString &dataPath, const QString &indexPath)
{
    // Textures have no container form, so the provider is built straight from the two paths.
    auto *provider = new TTexmapProvider(dataPath, readOnly(), indexPath);
    MulManager->SetTexmapProvider(provider);
    provider->RegisterOnChangeEvent(TMulBlockEvent(this, &TfrmMain::OnBlockChanged));

    const int textureCount = provider->EntryCount();
    const int indexCount = provider->IndexCount();
    pbProgress->setValue(0);
    pbProgress->setMaximum(textureCount);
    const TProgressReset resetProgress(pbProgress);
    // Textures hang directly under their category: the batch's "groups" are the entries.
    TNodeBatch batch(vstMuls->Model(), {m_nodeTextures});
    int used = 0;
    for (int i = 0; i < textureCount; ++i) {
        const bool exists = listed(*provider, i, indexCount);
        used += exists;
        // addGroup is used here for the entry node itself, under the Textures node.
        TMulNode *node = batch.addGroup(0, exists ? HexId(i) : HexId(i) + Unused);
        node->Info.NodeType = stTexture;
        node->Info.ID = i;
        if (i % 255 == 0)
            advanceProgress(255);
    }
    qCInfo(lcShell).noquote()
        << QStringLiteral("loaded textures: %1 and %2, %3 of %4 entries used").arg(dataPath, indexPath).arg(used).arg(textureCount);
}

void TfrmMain::LoadTiledata(const QString &path)
{
    // The layout follows what the settings state through StatedTiledataLayout.
    auto *provider = new TTileDataProvider(path, readOnly(), StatedTiledataLayout(m_dataFile));
    MulManager->SetTileDataProvider(provider);
    provider->RegisterOnChangeEvent(TMulBlockEvent(this, &TfrmMain::OnBlockChanged));
    // Listed in the classic layout, but every store would fail: say why now.
    if (!provider->LayoutDecided())
        Windowing::ShowWarning(this, provider->LayoutProblem());

    pbProgress->setValue(0);
    // One step per group of 32 records, matching advanceProgress(1) below.
    pbProgress->setMaximum(provider->Count() / TileGroupSize);
    const TProgressReset resetProgress(pbProgress);
    TNodeBatch batch(vstMuls->Model(), {m_nodeLandTiles, m_nodeStaticTiles});
    for (size_t part = 0; part < 2; ++part) {
        // Part 0 holds the land records from index 0; part 1 holds the static records, which start
        // after LandCount.
        const int base = part == 0 ? 0 : TTileDataProvider::LandCount;
        const int groupCount = (part == 0 ? TTileDataProvider::LandCount : provider->StaticTileCount()) / TileGroupSize;
        for (int g = 0; g < groupCount; ++g) {
            const int first = g * TileGroupSize;
            TMulNode *group = batch.addGroup(part, groupCaption(first, first + TileGroupSize - 1));
            group->Children.reserve(TileGroupSize);
            for (int n = first; n < first + TileGroupSize; ++n) {
                // The caption counts within the part, while ID is the absolute record index; for
                // example, static n = 5 gets ID LandCount + 5 and caption "$5 (name)".
                TMulNode *node = group->AddChild(tileCaption(n, tileName(provider->TileData(base + n))));
                node->Info.NodeType = stTileData;
                node->Info.ID = base + n;
            }
            advanceProgress(1);
        }
    }
    qCInfo(lcShell).noquote() << QStringLiteral("loaded tile data: %1, %2 land and %3 static records")
                                     .arg(path)
                                     .arg(TTileDataProvider::LandCount)
                                     .arg(TTileDataProvider::StaticCount);
}

void TfrmMain::LoadHues(const QString &path)
{
    MulManager->SetHueProvider(new THueProvider(path, readOnly()));
    qCInfo(lcShell).noquote() << QStringLiteral("loaded hues: %1").arg(path);
}

void TfrmMain::LoadRadarCol(const QString &path)
{
    MulManager->SetRadarProvider(new TRadarProvider(path, readOnly()));
    qCInfo(lcShell).noquote() << QStringLiteral("loaded radar colours: %1").arg(path);
}

namespace {

// Why an optional file is not there, for the windows that need it; empty when it is.
QString missingOptional(const QString &path, const QString &fileName)
{
    // The result names the problem: no path set, or a path that is not a regular file. It is empty
    // when the file is there.
    if (path.isEmpty())
        return QStringLiteral("No %1 is set. Choose it under File --> Settings.").arg(fileName);
    if (!QFileInfo(path).isFile())
        return QStringLiteral("%1 could not be found at \"%2\". Please check your settings!").arg(fileName, path);
    return {};
}

// A file the user never set is no fault; one that is set but fails is.
void logOptionalProblem(const QString &paths, const QString &problem)
{
    // Info when no path was set and warning otherwise. The sound and multi loaders pass both paths
    // joined, so only two unset paths log as info.
    if (paths.isEmpty())
        qCInfo(lcShell).noquote() << problem;
    else
        qCWarning(lcShell).noquote() << problem;
}

} // namespace

void TfrmMain::LoadAnimData(const QString &path)
{
    // Optional: a missing or damaged file disables the animation views only.
    QString problem = missingOptional(path, QStringLiteral("animdata.mul"));
    // On success the function returns before any problem is stored. A construction that throws
    // EMulError turns the error's message into the problem instead.
    if (problem.isEmpty()) {
        try {
            MulManager->SetAnimDataProvider(new TAnimDataProvider(path, readOnly()));
            qCInfo(lcShell).noquote() << QStringLiteral("loaded animation data: %1").arg(path);
            return;
        } catch (const EMulError &e) {
            problem = e.message();
        }
    }
    // Stored on the manager so windows that need animation data can say why it is missing.
    MulManager->AnimDataProblem = problem;
    logOptionalProblem(path, problem);
}

void TfrmMain::LoadSounds(const QString &dataPath, const QString &indexPath)
{
    // The index is checked first, so when both files are missing, the index is the one reported.
    QString problem = missingOptional(indexPath, QStringLiteral("soundidx.mul"));
    if (problem.isEmpty())
        problem = missingOptional(dataPath, QStringLiteral("sound.mul"));
    if (problem.isEmpty()) {
        try {
            MulManager->SetSoundProvider(new TSoundProvider(dataPath, readOnly(), indexPath));
            qCInfo(lcShell).noquote() << QStringLiteral("loaded sounds: %1 and %2").arg(dataPath, indexPath);
            return;
        } catch (const EMulError &e) {
            problem = e.message();
        }
    }
    MulManager->SoundProblem = problem;
    logOptionalProblem(dataPath + indexPath, problem);
}

void TfrmMain::LoadMultis(const QString &dataPath, const QString &indexPath)
{
    // The index is checked first, as in LoadSounds.
    QString problem = missingOptional(indexPath, QStringLiteral("multi.idx"));
    if (problem.isEmpty())
        problem = missingOptional(dataPath, QStringLiteral("multi.mul"));
    if (problem.isEmpty()) {
        try {
            // Files whose entries cannot tell their record size follow the
            // stated size, else the tile data's layout (newer clients: 16).
            const TTileDataProvider *tiles = MulManager->TileDataProvider();
            // With no tile data provider, or a layout other than Wide, the fallback record size is
            // 12.
            const int fallback = tiles && tiles->Layout() == TTileDataLayout::Wide ? 16 : 12;
            auto *provider = new TMultiProvider(dataPath, readOnly(), indexPath, StatedMultiLayout(m_dataFile), fallback);
            MulManager->SetMultiProvider(provider);
            if (!provider->LayoutWarning().isEmpty())
                qCWarning(lcShell).noquote() << provider->LayoutWarning();
            qCInfo(lcShell).noquote() << QStringLiteral("loaded multis: %1 and %2, %3-byte records%4")
                                             .arg(dataPath, indexPath)
                                             .arg(provider->RecordSize())
                                             .arg(provider->RecordSizeFromFile() ? QString() : QStringLiteral(" (not told by the file)"));
            return;
        } catch (const EMulError &e) {
            problem = e.message();
        }
    }
    MulManager->MultiProblem = problem;
    logOptionalProblem(dataPath + indexPath, problem);
}

// Finds the tree node whose type and ID match the changed block under its category, rewrites its
// caption as the loaders would, and repaints the tree. Block types not handled below find no node
// and only trigger the repaint.
void TfrmMain::OnBlockChanged(TMulBlock *block)
{
    TMulFilesModel *model = vstMuls->Model();
    const int id = block->ID;
    const auto byTypeAndId = [id](int type) {
        return [id, type](const TMulNode &node) { return node.Info.NodeType == type && node.Info.ID == id; };
    };
    // Tile data captions count within land or static records, as in LoadTiledata.
    if (const auto *tile = dynamic_cast<const TTileData *>(block)) {
        if (TMulNode *node = model->Find(m_nodeTileData, byTypeAndId(stTileData)))
            model->SetCaption(node,
                              tileCaption(id < TTileDataProvider::LandCount ? id : id - TTileDataProvider::LandCount, tileName(tile)));
    } else {
        int type = 0;
        TMulNode *top = nullptr;
        TIndexedMulProvider *provider = nullptr;
        if (dynamic_cast<const TArt *>(block)) {
            type = stArt;
            top = m_nodeArt;
            provider = MulManager ? MulManager->ArtProvider() : nullptr;
        } else if (dynamic_cast<const TGump *>(block)) {
            type = stGump;
            top = m_nodeGump;
            provider = MulManager ? MulManager->GumpProvider() : nullptr;
        } else if (dynamic_cast<const TTexture *>(block)) {
            type = stTexture;
            top = m_nodeTextures;
            provider = MulManager ? MulManager->TexmapProvider() : nullptr;
        }
        if (TMulNode *node = top ? model->Find(top, byTypeAndId(type)) : nullptr) {
            // The listed test is run again with the provider's current index count, so an entry
            // that was added or removed gains or loses the unused suffix; without a provider, the
            // suffix is never added.
            const bool unused = provider && !listed(*provider, id);
            model->SetCaption(node, unused ? HexId(id) + Unused : HexId(id));
        }
    }
    // The caption change is repainted at once.
    vstMuls->viewport()->update();
}
