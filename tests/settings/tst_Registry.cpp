// The Wine registry reader that stands in for the Windows registry.
#include "PlatformRegistry.h"
#include "TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace TestFiles;

namespace {
// The key as callers pass it, with upper-case SOFTWARE and single backslashes. system.reg stores
// "Software" with doubled backslashes, so the reader must unescape the section names and match
// them regardless of letter case.
const QString kKey = QStringLiteral("SOFTWARE\\Origin Worlds Online\\Ultima Online\\1.0");
}

TEST(WineRegistry, ReadsTheValueAndMapsDrivePathsIntoThePrefix)
{
    QTemporaryDir prefix;
    // The second section sits under Wow6432Node and spells the value name in lower case. The
    // reader is expected to find it from the plain key and "ExePath" all the same.
    writeAll(prefix.filePath(QStringLiteral("system.reg")),
             "WINE REGISTRY Version 2\n\n"
             "[Software\\\\Origin Worlds Online\\\\Ultima Online\\\\1.0] 1700000000\n"
             "#time=1d9\n"
             "\"ExePath\"=\"C:\\\\Games\\\\UO\\\\client.exe\"\n"
             "\"Other\"=dword:00000001\n\n"
             "[Software\\\\Wow6432Node\\\\Origin Worlds Online\\\\Ultima Online Third Dawn\\\\1.0] 1700000000\n"
             "\"exepath\"=\"D:\\\\TD\\\\uotd.exe\"\n");
    // A C: path maps to drive_c inside the prefix, with its backslashes turned into slashes.
    EXPECT_EQ(Platform::ReadWineRegistryString(prefix.path(), kKey, QStringLiteral("ExePath")),
              prefix.path() + QStringLiteral("/drive_c/Games/UO/client.exe"));
    EXPECT_EQ(Platform::ReadWineRegistryString(prefix.path(),
                                               QStringLiteral("SOFTWARE\\Origin Worlds Online\\Ultima Online Third Dawn\\1.0"),
                                               QStringLiteral("ExePath")),
              prefix.path() + QStringLiteral("/dosdevices/d:/TD/uotd.exe"));
    EXPECT_EQ(Platform::ReadWineRegistryString(prefix.path(), kKey, QStringLiteral("Missing")), QString());
    EXPECT_EQ(Platform::ReadWineRegistryString(prefix.path(), kKey, QStringLiteral("Other")), QString()); // not a string
}

TEST(WineRegistry, MissingPrefixOrKeyGivesEmptyText)
{
    QTemporaryDir prefix;
    // A prefix without system.reg yields empty text rather than an error.
    EXPECT_EQ(Platform::ReadWineRegistryString(prefix.path(), kKey, QStringLiteral("ExePath")), QString());
    // Here the only section is another key. Even though it holds an ExePath value, the lookup
    // under kKey still yields nothing.
    writeAll(prefix.filePath(QStringLiteral("system.reg")), "[Software\\\\Other] 1\n\"ExePath\"=\"C:\\\\x.exe\"\n");
    EXPECT_EQ(Platform::ReadWineRegistryString(prefix.path(), kKey, QStringLiteral("ExePath")), QString());
}
