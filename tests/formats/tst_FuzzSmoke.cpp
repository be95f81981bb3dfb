// Mutated entries through every decoder: errors are fine, crashes are not.
#include "FormatFixtures.h"
#include "FuzzMutate.h"
#include "UArt.h"
#include "UGump.h"
#include "UHue.h"
#include "UMulError.h"
#include "UStream.h"
#include "UTexture.h"

#include <functional>
#include <gtest/gtest.h>
#include <random>

using namespace FormatFixtures;

namespace {

// Pairs a valid entry with a decoder and the Extra value the decoder expects in the entry's index
// record.
struct Seed
{
    const char *name;
    QByteArray entry;
    std::function<void(const QByteArray &, qint32 extra)> decode;
    qint32 extra;
};

void runSmoke(const Seed &seed, int iterations, quint32 rngSeed)
{
    // A fixed seed per Seed makes every mutated input reproducible.
    std::mt19937 rng(rngSeed);
    int decoded = 0;
    for (int i = 0; i < iterations; ++i) {
        const QByteArray bytes = FuzzMutate::Mutate(seed.entry, rng, FuzzMutate::TSplice::No);
        qint32 extra = seed.extra;
        // One iteration in eight also gets a random Extra, so the decoders meet index values that
        // do not match the bytes.
        if (rng() % 8 == 0)
            extra = qint32(rng());
        // Only EMulError is swallowed, so any other exception fails the test.
        try {
            seed.decode(bytes, extra);
            ++decoded;
        } catch (const EMulError &) {
        }
    }
    // The mutations must leave most entries decodable, or the smoke test only
    // exercises the first checks.
    EXPECT_GT(decoded, iterations / 4) << seed.name;
}

// A record over the whole of `bytes`.
struct TWholeEntry : TGenericIndex
{
    // Lookup 0 and Size equal to the mutated length point the decoder at the whole buffer.
    TWholeEntry(const QByteArray &bytes, qint32 extra)
    {
        Lookup = 0;
        Size = qint32(bytes.size());
        Extra = extra;
    }
};

} // namespace

TEST(FuzzSmoke, MutatedEntriesNeverCrash)
{
    // Gives the hued static decoder 32 distinct colours.
    THue hue;
    for (int i = 0; i < 32; ++i)
        hue.Colors[size_t(i)] = quint16(i * 1000);

    auto art = [&](TArtType type, bool hued) {
        // The inner lambda captures the hue by reference, which lives for the whole test.
        return [&hue, type, hued](const QByteArray &bytes, qint32 extra) {
            TMemoryStream data(bytes);
            const TWholeEntry index(bytes, extra);
            TArt a(&data, &index, type, 0x00FFFFFF, hued ? &hue : nullptr, true);
            a.GetSize();
        };
    };
    const QByteArray land = landEntry([](int r, int j) { return quint16(r * 97 + j); });
    const QByteArray item = staticEntry(1, 9,
                                        {run(2, {1, 2, 3}) + run(1, {4}) + rowEnd(), rowEnd(),
                                         run(0, {5, 6, 7, 8, 9, 10, 11, 12, 13}) + rowEnd(), run(8, {0x4210}) + rowEnd()});
    const QByteArray gump = gumpEntry({{{1, 3}, {2, 4}}, {{3, 7}}, {{4, 1}, {5, 1}, {6, 5}}});
    QByteArray texture;
    // A 64 * 64 texture of 16-bit values, 8192 bytes.
    for (int i = 0; i < 64 * 64; ++i)
        texture += TestFiles::le16(quint16(i));

    // The gump's Extra packs 7 and 3, matching its three rows, whose run lengths each sum to 7.
    const Seed seeds[] = {
        {"land", land, art(atLand, false), 0},
        {"flat land", land, art(atLandFlat, false), 0},
        {"static", item, art(atStatic, false), 0},
        {"hued static", item, art(atStatic, true), 0},
        {"gump", gump,
         [](const QByteArray &bytes, qint32 extra) {
             TMemoryStream data(bytes);
             TGump g(data, TWholeEntry(bytes, extra));
             g.GetSize();
         },
         qint32(7 << 16 | 3)},
        {"texture", texture,
         [](const QByteArray &bytes, qint32 extra) {
             TMemoryStream data(bytes);
             TTexture t(data, TWholeEntry(bytes, extra));
             t.GetSize();
         },
         0},
    };
    // The starting seed goes up by one for each Seed, so each decoder gets its own reproducible
    // stream.
    quint32 rngSeed = 20261215;
    for (const Seed &s : seeds) {
        SCOPED_TRACE(s.name);
        runSmoke(s, 2000, rngSeed++);
    }
}
