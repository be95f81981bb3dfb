// Creating patches of the second kind: the differences of two client folders as operations, and the patch program file.
#pragma once

#include "TessPatch.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

// Which patch program a patch file is built on.
enum class TPatchTarget { Linux, Windows };

// "linux" / "windows" (letter case ignored); false for anything else.
bool ParsePatchTarget(const QString &text, TPatchTarget &target);
// The program image for `target`: the built Skerrow, or the Windows patch
// program when this build carries it. EMulError when it does not.
QByteArray PatchProgramImage(TPatchTarget target);

struct TPatchSummary
{
    int Files = 0;      // target files
    qint64 Entries = 0; // entry operations (stores and clears, pairs and containers)
    qint64 Bytes = 0;   // the payload as stored in the program
};

// The kinds `--kinds` takes, as the comparison names them.
QStringList PatchKinds();

// What turns `original` into a folder holding `modified`'s entries: index/data
// pairs and UOP containers entry by entry, record and map files as byte
// ranges, every other differing file whole (or its removal). `kinds` limits
// the files to those of the named kinds (empty: every file). Every target's
// states are recorded (see TessPatch::RecordStates). EMulError naming the
// file on damaged input. `progress` is told (files done, files).
TessPatch::TPayload BuildPatchPayload(const QString &original, const QString &modified, const QStringList &kinds = {},
                                      const std::function<void(int done, int count)> &progress = {});

// BuildPatchPayload, then writes the program image, the stored payload and the
// 4-byte trailer to `out` (replaced only when complete, made executable).
TPatchSummary CreatePatchFile(const QString &original, const QString &modified, const QString &out, const QStringList &kinds = {},
                              TPatchTarget target = TPatchTarget::Linux, const std::function<void(int done, int count)> &progress = {});

// Writes a patch program file from a stored payload (image, payload, trailer).
void WritePatchFile(const QString &out, const QByteArray &image, const TessPatch::TBytes &storedPayload);
