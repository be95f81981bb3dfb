// The provider manager's ownership rules.
#include "TestFiles.h"
#include "UArtProvider.h"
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

class TrackedHues : public THueProvider
{
public:
    TrackedHues(TStream *s, QString n)
        : THueProvider(s, true)
        , name(std::move(n))
    {
    }
    ~TrackedHues() override { destroyed.push_back(name); }
    QString name;
};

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

TEST(MulManager, EmptyManagerDestroysQuietly)
{
    auto *m = new TMulManager;
    EXPECT_EQ(m->ArtProvider(), nullptr);
    EXPECT_EQ(m->RadarProvider(), nullptr);
    delete m;
}

TEST(MulManager, ReplacingFreesThePreviousOnceAndKeepsTheSame)
{
    destroyed.clear();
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
        EXPECT_EQ(destroyed.size(), 2u);
        EXPECT_EQ(m.HueProvider(), nullptr);
    }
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

    TMulManager *previous = MulManager;
    MulManager = m;
    // A new loading sequence: free the old manager and everything it holds.
    delete MulManager;
    MulManager = new TMulManager;
    const std::vector<QString> order = {QStringLiteral("art"),      QStringLiteral("gump"), QStringLiteral("texmap"),
                                        QStringLiteral("tiledata"), QStringLiteral("hue"),  QStringLiteral("radar")};
    EXPECT_EQ(destroyed, order);
    EXPECT_NE(MulManager, nullptr);
    EXPECT_EQ(MulManager->ArtProvider(), nullptr);
    delete MulManager;
    MulManager = previous;
}
