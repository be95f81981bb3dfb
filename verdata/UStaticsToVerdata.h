// Turning the differences between two statics files into verdata entries of kind 2.
#pragma once

#include "UPatchProgram.h"

// The index file beside a statics file: the first "statics" of the file
// name, in any letter case, becomes "staidx" (statics0.mul → staidx0.mul).
// Only the file name is changed, never a directory of the path. When that
// name is missing, a file of the same name in another letter case is taken.
// A name without "statics" raises EMulError.
QString StaticsIndexPath(const QString &staticsPath);

// Compares the original and the modified statics files (with their index
// files) block by block and writes every changed block of the modified
// one to `verdata`, in ascending block order. Returns the number of
// entries. Blocks beyond the end of the shorter index file: those present
// only in the modified index count as new; those only in the original are
// not compared. A missing statics file raises EMulError with the text
// "The source file could not be found!" or "The target file could not be
// found!"; a record pointing outside its statics file raises EMulError
// naming the file and the block. The output is replaced only on success.
int StaticsToVerdata(const QString &originalStatics, const QString &modifiedStatics, const QString &verdata,
                     const TVerdataProgress &progress = {});
