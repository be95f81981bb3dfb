// Patch program files: the Skerrow image, a verdata block and a 4-byte trailer.
#pragma once

#include "USkerrowImage.h"
#include "UVerdata.h"

#include <QByteArray>
#include <QString>
#include <functional>

class TStream;

// (Max, Position) in bytes or entries; 64-bit so that large copies fit.
using TVerdataProgress = std::function<void(qint64 max, qint64 position)>;

// Copies exactly count bytes from source's position to destination's in
// chunks of at most 61440 bytes, telling `progress` (count, bytes copied)
// after each chunk. A short read raises EMulError. Returns count.
qint64 CopyStreamWithProgress(TStream &source, TStream &destination, const TVerdataProgress &progress, qint64 count);

// Checks that the file at path holds one well-formed verdata block: the
// Count and header table fit, and every entry's data lies inside the file.
// Raises EMulError naming the file otherwise. Returns the entry count.
int ValidateVerdataFile(const QString &path);

// Writes a patch program from an existing verdata file: the image, the
// verdata file unchanged behind it, then the image's length as int32. The
// verdata file is validated first; the target is replaced only when
// everything was written, and gets execute permission. `progress` runs
// over image size + verdata size.
void CreatePatchProgram(const QString &verdataPath, const QString &targetPath, const TVerdataProgress &progress = {},
                        const QByteArray &image = SkerrowImage());

// Writes a patch program from an entry list: the image, the verdata block
// written behind it (Lookup counted from the block, so its bytes equal a
// stand-alone save of the same list), then the image's length. Updates the
// headers' Lookup and Size as a save does. `progress` runs over the entries.
void ExportPatchProgram(const QString &targetPath, const std::vector<TVerdataIndex *> &headers,
                        const std::vector<const TMulBlock *> &entries, const TVerdataProgress &progress = {},
                        const QByteArray &image = SkerrowImage());

// Adds execute permission wherever the file is readable (patch programs).
void MakePatchProgramExecutable(const QString &path);

// Saves an entry list as a stand-alone verdata file (block start 0).
void SaveVerdataFile(const QString &path, const std::vector<TVerdataIndex *> &headers, const std::vector<const TMulBlock *> &entries,
                     const TVerdataProgress &progress = {});
