// The provider manager's ownership rules.
#include "TestFiles.h"
#include "UArtProvider.h"
#include "UEntryCounts.h"
#include "UGumpProvider.h"
#include "UHueProvider.h"
#include "UMulManager.h"
#include "URadarProvider.h"
#include "UStream.h"
#include "UTexmapProvider.h"
#include "UTileDataProvider.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Records the order in which providers are destroyed.
std::vector<QString> destroyed;

// A hue provider that appends its name to the shared `destroyed` list from its destructor, so a
// test can see exactly when, and in which order, the manager frees it.
class TrackedHues : public THueProvider
{
public:
    TrackedHues(TStream *s, QString n)
        : THueProvider(s, true)
        , name(std::move(n))
    {
    }
    ~TrackedHues() override { destroyed.push_back(name); }
    // Copied into `destroyed` on destruction; tests compare these names to check order.
    QString name;
};

// The same tracking for providers whose constructors take other arguments: the name comes first
// and every remaining argument is forwarded unchanged to the base constructor.
template <class Base> class Tracked : public Base
{
public:
    template <class... A>
    Tracked(QString n, A &&...args)
        : Base(std::forward<A>(args)...)
        , name(std::move(n))
    {
    }
    ~Tracked() override { destroyed.push_back(name); }
    QString name;
};

// Radar variant built on a default-constructed TRadarProvider, so it needs no stream.
class TrackedRadar : public TRadarProvider
{
public:
    explicit TrackedRadar(QString n)
        : name(std::move(n))
    {
    }
    ~TrackedRadar() override { destroyed.push_back(name); }
    QString name;
};

} // namespace

// A manager that was never given a provider must report null from its getters and must be
// deletable without freeing anything.
TEST(MulManager, EmptyManagerDestroysQuietly)
{
    auto *m = new TMulManager;
    EXPECT_EQ(m->ArtProvider(), nullptr);
    EXPECT_EQ(m->RadarProvider(), nullptr);
    delete m;
}

// Setting the pointer already held must not free it, or the later replacement would free it a
// second time. Setting a different provider frees the old one exactly once. Setting null frees the
// current one.
TEST(MulManager, ReplacingFreesThePreviousOnceAndKeepsTheSame)
{
    // `destroyed` is global and shared by every test, so it is emptied before counting.
    destroyed.clear();
    // The streams are declared outside the inner block so they outlive the manager and the
    // providers that point at them.
    TMemoryStream a, b;
    {
        TMulManager m;
        auto *first = new TrackedHues(&a, QStringLiteral("first"));
        m.SetHueProvider(first);
        m.SetHueProvider(first); // the one already held: kept
        EXPECT_TRUE(destroyed.empty());
        auto *second = new TrackedHues(&b, QStringLiteral("second"));
        m.SetHueProvider(second);
        EXPECT_EQ(destroyed, std::vector<QString>{QStringLiteral("first")});
        EXPECT_EQ(m.HueProvider(), second);
        m.SetHueProvider(nullptr);
        // The second name is added here by the null set, not by scope exit.
        EXPECT_EQ(destroyed.size(), 2u);
        EXPECT_EQ(m.HueProvider(), nullptr);
    }
    // Leaving the scope adds nothing, which shows the manager kept no pointer to `second` after it
    // was freed.
    EXPECT_EQ(destroyed.size(), 2u);
}

TEST(MulManager, DestructionOrderAndGlobalReplacement)
{
    destroyed.clear();
    TMemoryStream art, artIdx, gump, gumpIdx, tex, texIdx, tiles, hues;
    auto *m = new TMulManager;
    // Set in another order than they are freed.
    m->SetRadarProvider(new TrackedRadar(QStringLiteral("radar")));
    m->SetHueProvider(new TrackedHues(&hues, QStringLiteral("hue")));
    m->SetTileDataProvider(new Tracked<TTileDataProvider>(QStringLiteral("tiledata"), &tiles, true));
    m->SetTexmapProvider(new Tracked<TTexmapProvider>(QStringLiteral("texmap"), &tex, true, &texIdx));
    m->SetGumpProvider(new Tracked<TGumpProvider>(QStringLiteral("gump"), &gump, true, &gumpIdx));
    m->SetArtProvider(new Tracked<TArtProvider>(QStringLiteral("art"), &art, true, &artIdx));

    // The global is saved and restored at the end, so other tests still see the manager they
    // expect.
    TMulManager *previous = MulManager;
    MulManager = m;
    // A new loading sequence: free the old manager and everything it holds.
    delete MulManager;
    // A fresh manager must start empty. The getter check below confirms the old providers are not
    // carried over.
    MulManager = new TMulManager;
    const std::vector<QString> order = {QStringLiteral("art"),      QStringLiteral("gump"), QStringLiteral("texmap"),
                                        QStringLiteral("tiledata"), QStringLiteral("hue"),  QStringLiteral("radar")};
    EXPECT_EQ(destroyed, order);
    EXPECT_NE(MulManager, nullptr);
    EXPECT_EQ(MulManager->ArtProvider(), nullptr);
    delete MulManager;
    MulManager = previous;
}

// The counts are derived from file lengths: art and gump indexes use 12 bytes per record, and
// radar uses 2 bytes per colour. Gump counting ignores a trailing partial record, so 0x10000 * 12
// + 5 bytes still gives 0x10000. Short files report the classic minimums: 0x10 records give 0x8000
// art entries and 0x10000 gumps and colours.
TEST(EntryCounts, TakenFromTheFileLengths)
{
    struct Case
    {
        qint64 records; // index records (radar: colours)
        // Expected results for the art, gump and radar counts of this case.
        int art;
        int gumps;
        int radar;
    };
    // The counts of the client generations, and short files that still list
    // the classic ranges.
    const Case cases[] = {{0xC000, 0xC000, 0x10000, 0x10000},
                          {0x10000, 0x10000, 0x10000, 0x10000},
                          {0x13FDC, 0x13FDC, 0x13FDC, 0x13FDC},
                          {0x14000, 0x14000, 0x14000, 0x14000},
                          {0x10, 0x8000, 0x10000, 0x10000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.records);
        EXPECT_EQ(EntryCounts::ArtCount(c.records * 12), c.art);
        EXPECT_EQ(EntryCounts::GumpCount(c.records * 12 + 5), c.gumps);
        EXPECT_EQ(EntryCounts::RadarColorCount(c.records * 2), c.radar);
    }
    // A 0x2000-record texture index gives 0x2000 entries, while an empty one still reports 0x1000.
    EXPECT_EQ(EntryCounts::TextureCount(0x2000 * 12), 0x2000);
    EXPECT_EQ(EntryCounts::TextureCount(0), 0x1000);
}

// Every art record except the last is filled with 0xFF bytes, so only id 0x13FDB exists. Ids at or
// beyond the count, including a very large one, must report false rather than read out of range.
TEST(EntryCounts, ProvidersListAndReadPastTheClassicRanges)
{
    // 0x13FDC art records, the last one used; radar colours to match.
    TMemoryStream data(QByteArray(2024, '\x11')), index(QByteArray(qsizetype(0x13FDC) * 12, char(0xFF)));
    // The last record starts at byte 0x13FDB * 12 and points at offset 0 with length 2024, which
    // covers the whole data stream.
    index.bytes().replace(qsizetype(0x13FDB) * 12, 12, TestFiles::indexRecord(0, 2024, 0));
    TArtProvider art(&data, true, &index);
    EXPECT_EQ(art.EntryCount(), 0x13FDC);
    EXPECT_TRUE(art.Exists(0x13FDB));
    EXPECT_FALSE(art.Exists(0x13FDC));
    EXPECT_FALSE(art.Exists(0x7FFFFFF));

    // Two bytes per colour, little-endian: 0x34 then 0x12 reads back as 0x1234. An id equal to the
    // count returns 0.
    QByteArray colors(2 * 0x13FDC, '\0');
    colors[2 * 0x13FDB] = 0x34;
    colors[2 * 0x13FDB + 1] = 0x12;
    TMemoryStream radarFile(colors);
    TRadarProvider radar(&radarFile, true);
    EXPECT_EQ(radar.Count(), 0x13FDC);
    EXPECT_EQ(radar.GetColor(0x13FDB), 0x1234);
    EXPECT_EQ(radar.GetColor(0x13FDC), 0);
}
