// Every reader of outside input over its seeds and mutations of them:
// errors are fine, crashes and sanitizer reports are not.
#include "FuzzMutate.h"
#include "FuzzReaders.h"
#include "UMulError.h"

#include <gtest/gtest.h>
#include <random>

namespace {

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
        const QByteArray input = FuzzMutate::Mutate(seeds.at(int(rng() % quint32(seeds.size()))), rng, FuzzMutate::TSplice::Yes);
        FuzzReaders::RunOne(reader, reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(AllReaders, FuzzReadersSmoke, testing::Range(0, int(FuzzReaders::Readers().size())),
                         [](const testing::TestParamInfo<int> &p) { return std::string(FuzzReaders::Readers().at(p.param).Name); });
