// libFuzzer target over one reader; TESS_FUZZ_READER names it.
#include "FuzzReaders.h"

#include <QCoreApplication>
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzReaders::RunOne(*reader(), data, size);
    return 0;
}
