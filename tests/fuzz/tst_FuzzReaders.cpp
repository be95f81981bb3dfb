// Every reader of outside input over its seeds and mutations of them:
// errors are fine, crashes and sanitizer reports are not.
#include "FuzzReaders.h"
#include "UMulError.h"

#include <gtest/gtest.h>
#include <random>

namespace {

// Flips, overwrites with boundary values, truncates, extends or splices.
QByteArray mutate(QByteArray bytes, std::mt19937 &rng)
{
    const int edits = 1 + int(rng() % 4);
    for (int i = 0; i < edits; ++i) {
        const quint32 what = rng() % 6;
        if (bytes.isEmpty() || what == 4) {
            bytes.append(char(rng()));
            continue;
        }
        const qsizetype at = qsizetype(rng() % quint32(bytes.size()));
        switch (what) {
        case 0:
            bytes[at] = char(bytes[at] ^ char(1u << (rng() % 8)));
            break;
        case 1: {
            static const char extremes[] = {'\0', '\x01', '\x7F', '\x80', '\xFF'};
            bytes[at] = extremes[rng() % 5];
            break;
        }
        case 2:
            bytes.truncate(at);
            break;
        case 3:
            bytes[at] = char(rng());
            break;
        case 5:
            bytes.insert(at, bytes.mid(at, qsizetype(rng() % 16)));
            break;
        }
    }
    return bytes;
}

class FuzzReadersSmoke : public testing::TestWithParam<int>
{
};

} // namespace

TEST_P(FuzzReadersSmoke, SeedsReadCleanlyAndMutationsEndInResultsOrErrors)
{
    const FuzzReaders::TReader &reader = FuzzReaders::Readers().at(GetParam());
    SCOPED_TRACE(reader.Name);
    const QList<QByteArray> seeds = reader.Seeds();
    ASSERT_FALSE(seeds.isEmpty());
    // The seeds are what the project writes: each must read without error,
    // or the mutations would only exercise the first checks.
    for (const QByteArray &seed : seeds)
        EXPECT_NO_THROW(reader.Run(seed)) << QByteArray(seed.toHex()).left(200).constData();
    std::mt19937 rng(17);
    for (int i = 0; i < 120; ++i) {
        const QByteArray input = mutate(seeds.at(int(rng() % quint32(seeds.size()))), rng);
        FuzzReaders::RunOne(reader, reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(AllReaders, FuzzReadersSmoke, testing::Range(0, int(FuzzReaders::Readers().size())),
                         [](const testing::TestParamInfo<int> &p) { return std::string(FuzzReaders::Readers().at(p.param).Name); });
