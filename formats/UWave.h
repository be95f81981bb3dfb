// WAV files for sounds: what the client plays, 16-bit mono PCM at 22,050 Hz.
#pragma once

#include <QByteArray>
#include <QString>

namespace Wave {

// A RIFF/WAVE file of 16-bit mono PCM at 22,050 Hz: the 44-byte header, the
// samples exactly as given, and a pad byte after an odd-sized data chunk.
QByteArray Write(const QByteArray &samples);

// The 16-bit mono samples of a PCM WAV file at 22,050 Hz. 8-bit samples are
// widened, stereo is mixed down (the mean of both channels, rounded toward
// negative infinity). Other rates, sample sizes, channel counts or encodings
// and damaged headers raise EMulError naming `fileName`.
QByteArray Read(const QByteArray &file, const QString &fileName);

} // namespace Wave
