// libFuzzer target over one reader; TESS_FUZZ_READER names it.
#include "FuzzReaders.h"

#include <QFile>
#include <cstdio>
#include <cstdlib>

namespace {
const FuzzReaders::TReader *reader()
{
    static const FuzzReaders::TReader *r = [] {
        const FuzzReaders::TReader *found = FuzzReaders::Find(TESS_FUZZ_READER);
        if (!found) {
            std::fprintf(stderr, "no reader %s\n", TESS_FUZZ_READER);
            std::abort();
        }
        return found;
    }();
    return r;
}
} // namespace

// With TESS_FUZZ_SEEDS set to a folder, the reader's seeds (made by the
// project's writers) are written there first: pass the same folder as the
// corpus.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    if (const char *dir = std::getenv("TESS_FUZZ_SEEDS")) {
        const QList<QByteArray> seeds = reader()->Seeds();
        for (int i = 0; i < seeds.size(); ++i) {
            QFile f(QStringLiteral("%1/seed-%2").arg(QString::fromLocal8Bit(dir)).arg(i));
            if (f.open(QIODevice::WriteOnly))
                f.write(seeds[i]);
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzReaders::RunOne(*reader(), data, size);
    return 0;
}
