// Reading and writing WAV files of sounds.
#include "UWave.h"

#include "UBinaryIO.h"
#include "UMulError.h"
#include "USound.h"

#include <QtEndian>

namespace Wave {

QByteArray Write(const QByteArray &samples)
{
    const quint32 dataSize = quint32(samples.size());
    QByteArray out;
    // Room for the 44-byte header, the samples and a possible pad byte, so the buffer is sized
    // once.
    out.reserve(44 + samples.size() + 1);
    TByteWriter w(out);
    w.bytes("RIFF");
    // The RIFF size counts everything after these 8 bytes, pad included: 5 sample bytes give 36 +
    // 5 + 1 = 42, for a 50-byte file.
    w.u32(36 + dataSize + (dataSize & 1));
    w.bytes("WAVE");
    w.bytes("fmt ");
    w.u32(16);
    w.u16(1); // PCM
    w.u16(1); // mono
    w.u32(TSound::SampleRate);
    // Byte rate and block align follow from mono 16-bit: 2 bytes a frame.
    w.u32(TSound::SampleRate * 2);
    w.u16(2);
    w.u16(16);
    w.bytes("data");
    w.u32(dataSize);
    w.bytes(samples);
    // RIFF chunks are word-aligned; the pad byte is not counted in the data size written above.
    if (dataSize & 1)
        w.u8(0);
    return out;
}

namespace {

// Prefixes the file name so each message reads "name: reason"; being noreturn, it lets Read end
// with a call to it and no return.
[[noreturn]] void fail(const QString &fileName, const QString &what)
{
    throw EMulError(QStringLiteral("%1: %2").arg(fileName, what));
}

} // namespace

QByteArray Read(const QByteArray &file, const QString &fileName)
{
    // 12 bytes cover "RIFF", its size and "WAVE"; the chunks begin right after them.
    if (file.size() < 12 || !file.startsWith("RIFF") || file.mid(8, 4) != "WAVE")
        fail(fileName, QStringLiteral("not a WAV file (no RIFF/WAVE header)"));
    // Chunks are walked up to the end of the file, whatever the RIFF size
    // says: writers that stream leave it unset.
    qsizetype at = 12;
    bool haveFormat = false;
    quint16 channels = 0, bits = 0;
    // A trailing piece shorter than a chunk header ends the walk.
    while (at + 8 <= file.size()) {
        const QByteArray id = file.mid(at, 4);
        const quint32 size = qFromLittleEndian<quint32>(file.constData() + at + 4);
        const qsizetype body = at + 8;
        if (id == "fmt ") {
            // At least the 16 PCM fields must be there and the whole body inside the file; longer
            // format chunks are accepted and their extra bytes skipped by the step at the end of
            // the loop.
            if (size < 16 || qint64(body) + size > file.size())
                fail(fileName, QStringLiteral("the format chunk is damaged (%1 bytes)").arg(size));
            TByteReader r(file.constData() + body, 16, fileName);
            const quint16 tag = r.u16();
            channels = r.u16();
            const quint32 rate = r.u32();
            // Byte rate and block align are not checked; they follow from the fields kept.
            r.skip(4 + 2);
            bits = r.u16();
            if (tag != 1)
                fail(fileName, QStringLiteral("the samples are not plain PCM (format %1); save it as 8- or 16-bit PCM").arg(tag));
            if (rate != TSound::SampleRate)
                fail(fileName, QStringLiteral("the sample rate is %1 Hz; sounds must be %2 Hz").arg(rate).arg(TSound::SampleRate));
            if (channels != 1 && channels != 2)
                fail(fileName, QStringLiteral("%1 channels; sounds take mono or stereo").arg(channels));
            if (bits != 8 && bits != 16)
                fail(fileName, QStringLiteral("%1-bit samples; sounds take 8- or 16-bit PCM").arg(bits));
            haveFormat = true;
        } else if (id == "data") {
            // The sample layout must be known before the data can be converted.
            if (!haveFormat)
                fail(fileName, QStringLiteral("the data chunk comes before the format chunk"));
            if (qint64(body) + size > file.size())
                fail(fileName, QStringLiteral("the data chunk is cut short (%1 bytes stated, %2 there)").arg(size).arg(file.size() - body));
            const char *data = file.constData() + body;
            // Already the target form: returned byte for byte, an odd trailing byte included.
            if (channels == 1 && bits == 16)
                return QByteArray(data, qsizetype(size));
            const int width = bits / 8;
            // Trailing bytes short of a whole frame are dropped: 5 bytes of 8-bit stereo give 2
            // frames.
            const qsizetype frames = qsizetype(size) / (width * channels);
            QByteArray out(frames * 2, Qt::Uninitialized);
            const auto sample = [&](qsizetype index) -> int {
                if (width == 1)
                    return (int(quint8(data[index])) - 128) * 256;
                return qFromLittleEndian<qint16>(data + index * 2);
            };
            for (qsizetype i = 0; i < frames; ++i) {
                int v = 0;
                if (channels == 1)
                    v = sample(i);
                else
                    v = (sample(2 * i) + sample(2 * i + 1)) >> 1;
                qToLittleEndian<qint16>(qint16(v), out.data() + i * 2);
            }
            return out;
        }
        // Skips the body and its pad byte: a chunk at 12 with size 17 is followed by one at 38.
        at = body + qsizetype(size) + (size & 1);
    }
    // Reached only when the chunks run out before a data chunk.
    fail(fileName, haveFormat ? QStringLiteral("no data chunk") : QStringLiteral("no format chunk"));
}

} // namespace Wave
