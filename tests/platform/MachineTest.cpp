// The machine root and the mapping of Windows paths onto it.
#include "platform/internal/Machine.h"

#include <gtest/gtest.h>

#include "platform/emu/Machine.h"
#include "tests/support/TestFiles.h"

namespace fs = std::filesystem;

TEST(MachineTest, WindowsPathsMapUnderTheDriveFolder)
{
    const fs::path root = QvEmu::MachineRoot();
    EXPECT_EQ(*QvPlatform::HostPathOf(u"C:\\Windows\\Temp\\a.txt"),
              root / "drive_c/Windows/Temp/a.txt");
    // Case, slash direction and dot parts are normalised before the join: c: selects drive_c, and
    // x/./y/../z folds to x/z.
    EXPECT_EQ(*QvPlatform::HostPathOf(u"c:/x/./y/../z"), root / "drive_c/x/z");
    // The long-path prefix is dropped, and the drive behind it decides the folder.
    EXPECT_EQ(*QvPlatform::HostPathOf(u"\\\\?\\D:\\q"), root / "drive_d/q");
    // Z: stands for the host's own root, so nothing of the machine root appears in the answer.
    EXPECT_EQ(*QvPlatform::HostPathOf(u"Z:\\etc\\hostname"), fs::path("/etc/hostname"));
    // Device names, network shares and drives that are not letters have no host path, so the
    // answer is empty and must be tested before it is dereferenced.
    EXPECT_FALSE(QvPlatform::HostPathOf(u"\\\\.\\pipe\\spool"));
    EXPECT_FALSE(QvPlatform::HostPathOf(u"\\\\server\\share\\f"));
    EXPECT_FALSE(QvPlatform::HostPathOf(u"1:\\f"));
}

TEST(MachineTest, ExistingComponentsMatchWithoutRegardToCase)
{
    // The file must exist first, because the expected spelling comes from the names on disk.
    QvTest::WriteHostFile(u"C:\\Drivers\\Model.DXD", "x");
    EXPECT_EQ(*QvPlatform::HostPathOf(u"c:\\DRIVERS\\model.dxd"),
              QvEmu::MachineRoot() / "drive_c/Drivers/Model.DXD");
    // Drivers takes its stored spelling, while New.txt does not exist and keeps the caller's.
    EXPECT_EQ(*QvPlatform::HostPathOf(u"C:\\drivers\\New.txt"),
              QvEmu::MachineRoot() / "drive_c/Drivers/New.txt");
}

TEST(MachineTest, HostPathsComeBackInWindowsForm)
{
    const fs::path root = QvEmu::MachineRoot();
    EXPECT_EQ(QvPlatform::WindowsPathOf(root / "drive_c/Windows/x.dll"), u"C:\\Windows\\x.dll");
    EXPECT_EQ(QvPlatform::WindowsPathOf(root / "drive_c"), u"C:\\");
    EXPECT_EQ(QvPlatform::WindowsPathOf("/usr/lib/libx.so"), u"Z:\\usr\\lib\\libx.so");
}

TEST(MachineTest, EachTestGetsAFreshMachine)
{
    // The listener gave this test its own root; nothing of the other tests is there.
    EXPECT_FALSE(fs::exists(QvEmu::MachineRoot() / "drive_c/Drivers"));
}

TEST(MachineTest, Utf8RoundTripsAndRepairsBadInput)
{
    const std::u16string text = u"A\u00e9\u4e2d\U0001F600";
    EXPECT_EQ(QvPlatform::Utf8ToUtf16(QvPlatform::Utf16ToUtf8(text)), text);
    // A lead byte without its continuation becomes one replacement character.
    EXPECT_EQ(QvPlatform::Utf8ToUtf16("\xC3"), u"\uFFFD");
    EXPECT_EQ(QvPlatform::Utf16ToUtf8(u"\xD800"), "\xEF\xBF\xBD");
}
