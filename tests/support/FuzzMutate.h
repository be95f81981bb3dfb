// Random edits of a seed input for the short fuzz runs of the tests.
#pragma once

#include <QByteArray>
#include <random>

namespace FuzzMutate {

// Whether an edit may also copy a run of the input into itself.
enum class TSplice { No, Yes };

// One to four edits: flips a bit, overwrites with a boundary value,
// truncates, overwrites with a random byte, extends, or (with TSplice::Yes)
// splices. The edits drawn depend only on `rng` and `splice`, so a run with a
// fixed seed repeats exactly.
inline QByteArray Mutate(QByteArray bytes, std::mt19937 &rng, TSplice splice)
{
    const quint32 kinds = splice == TSplice::Yes ? 6 : 5;
    const int edits = 1 + int(rng() % 4);
    for (int i = 0; i < edits; ++i) {
        const quint32 what = rng() % kinds;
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

} // namespace FuzzMutate
