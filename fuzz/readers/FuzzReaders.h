// The readers of outside input, one entry point each, shared by the libFuzzer
// targets and the deterministic smoke runs of the test suite.
#pragma once

#include <QByteArray>
#include <QList>
#include <cstddef>
#include <cstdint>

namespace FuzzReaders {

struct TReader
{
    const char *Name;
    // Reads the input (and where the reader has a writing half, writes what
    // it read back). Any input must end in a result or an EMulError.
    void (*Run)(const QByteArray &input);
    // Inputs made by the project's own writers.
    QList<QByteArray> (*Seeds)();
};

// Every reader: verdata, localization, multimap, landscape, diff_set,
// settings, picture, art_filter, uop, animdata, sound, multi, wav.
const QList<TReader> &Readers();
const TReader *Find(const char *name);

// Runs one reader on one input, swallowing the errors it may raise.
void RunOne(const TReader &reader, const uint8_t *data, size_t size);

} // namespace FuzzReaders
