// The machine root and the mapping of Windows paths onto it.
#include "platform/kernel/internal/Machine.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/emu/EmuMachine.h"
#include "tests/support/TestFiles.h"

namespace fs = std::filesystem;

TEST(MachineTest, WindowsPathsMapUnderTheDriveFolder)
{
    const fs::path root = QvEmu::MachineRoot();
    EXPECT_EQ(*QvPlatform::HostPathOf(u"C:\\Windows\\Temp\\a.txt"),
              root / "drive_c/Windows/Temp/a.txt");
    EXPECT_EQ(*QvPlatform::HostPathOf(u"c:/x/./y/../z"), root / "drive_c/x/z");
    EXPECT_EQ(*QvPlatform::HostPathOf(u"\\\\?\\D:\\q"), root / "drive_d/q");
    EXPECT_EQ(*QvPlatform::HostPathOf(u"Z:\\etc\\hostname"), fs::path("/etc/hostname"));
    EXPECT_FALSE(QvPlatform::HostPathOf(u"\\\\.\\pipe\\spool"));
    EXPECT_FALSE(QvPlatform::HostPathOf(u"\\\\server\\share\\f"));
    EXPECT_FALSE(QvPlatform::HostPathOf(u"1:\\f"));
    EXPECT_FALSE(QvPlatform::HostPathOf(u"\u0131:\\f")); // dotless i folds to I, but is no drive
}

TEST(MachineTest, ExistingComponentsMatchWithoutRegardToCase)
{
    QvTest::WriteHostFile(u"C:\\Drivers\\Model.DXD", "x");
    EXPECT_EQ(*QvPlatform::HostPathOf(u"c:\\DRIVERS\\model.dxd"),
              QvEmu::MachineRoot() / "drive_c/Drivers/Model.DXD");
    EXPECT_EQ(*QvPlatform::HostPathOf(u"C:\\drivers\\New.txt"),
              QvEmu::MachineRoot() / "drive_c/Drivers/New.txt");
}

TEST(MachineTest, MissingNamesFollowTheLongestPrefixThatExists)
{
    QvTest::WriteHostFile(u"C:\\Users\\Ann\\AppData\\Temp\\Kept.cfg", "x");
    const fs::path c = QvEmu::MachineRoot() / "drive_c";
    const struct
    {
        std::u16string_view windows;
        fs::path host;
        bool found; // the status came with the path: it names an entry as written
    } cases[] = {
        {u"C:\\Users\\Ann\\AppData\\Temp\\New.cfg", c / "Users/Ann/AppData/Temp/New.cfg", false},
        {u"C:\\users\\ANN\\appdata\\temp\\New.cfg", c / "Users/Ann/AppData/Temp/New.cfg", false},
        {u"C:\\Users\\Ann\\appdata\\TEMP\\kept.CFG", c / "Users/Ann/AppData/Temp/Kept.cfg", false},
        {u"C:\\Users\\Ann\\AppData\\Temp\\Kept.cfg", c / "Users/Ann/AppData/Temp/Kept.cfg", true},
        {u"C:\\Users\\Ann\\AppData\\Temp", c / "Users/Ann/AppData/Temp", true},
        {u"C:\\Users\\Ann\\Gone\\temp\\x", c / "Users/Ann/Gone/temp/x", false},
        {u"C:\\USERS\\Bob\\AppData\\x", c / "Users/Bob/AppData/x", false},
        {u"C:\\nowhere\\users", c / "nowhere/users", false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(QvPlatform::Utf16ToUtf8(test.windows));
        EXPECT_EQ(*QvPlatform::HostPathOf(test.windows), test.host);
        struct stat found = {};
        found.st_mode = S_IFREG;
        EXPECT_EQ(*QvPlatform::HostPathOf(test.windows, found), test.host);
        EXPECT_EQ(found.st_mode != 0, test.found);
    }
}

TEST(MachineTest, NamesFoldOverUnicodesSimpleCasePairs)
{
    const struct
    {
        std::u16string_view a, b;
        int order; // of a against b
    } cases[] = {
        {u"B\u00fcro", u"B\u00dcRO", 0},       // u-umlaut
        {u"\u00ff", u"\u0178", 0},             // y-diaeresis, whose capital lies outside Latin-1
        {u"\u03c3\u03c2", u"\u03a3\u03a3", 0}, // sigma and final sigma
        {u"\u0434\u0436", u"\u0414\u0416", 0}, // Cyrillic
        {u"\u01c6", u"\u01c5", 0},             // dz with caron: small and title case
        {u"\uff41", u"\uff21", 0},             // full-width letters
        {u"\u00df", u"SS", 1},                 // sharp s has no simple capital
        {u"\u0130", u"i", 1},                  // nor does the dotted capital I fold to i
        {u"\xD801\xDC28", u"\xD801\xDC00", 1}, // surrogates stay as they are
        {u"Z", u"_", -1},                      // letters compare as capitals: '_' after 'Z'
        {u"_", u"a", 1},
        {u"\u00e4", u"z", 1}, // by unit value, not alphabet
        {u"ab", u"A", 1},     // then by length
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.a)));
        EXPECT_EQ(QvPlatform::CompareNoCase(c.a, c.b), c.order);
        EXPECT_EQ(QvPlatform::CompareNoCase(c.b, c.a), -c.order);
        EXPECT_EQ(QvPlatform::EqualsNoCase(c.a, c.b), c.order == 0);
    }
}

TEST(MachineTest, ComponentsLoseTheirTrailingDotsAndBlanks)
{
    const fs::path drive = QvEmu::MachineRoot() / "drive_c";
    EXPECT_EQ(*QvPlatform::HostPathOf(u"C:\\Data. .\\abc.txt."), drive / "Data/abc.txt");
    EXPECT_EQ(*QvPlatform::HostPathOf(u"C:\\a\\...\\b \\"), drive / "a/b");
    EXPECT_EQ(*QvPlatform::HostPathOf(u"C:\\ lead"), drive / " lead"); // leading blanks stay
    EXPECT_EQ(*QvPlatform::HostPathOf(u"\\\\?\\C:\\literal."), drive / "literal.");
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
    EXPECT_EQ(QvPlatform::Utf8ToUtf16("\xC3"), u"\uFFFD");
    EXPECT_EQ(QvPlatform::Utf16ToUtf8(u"\xD800"), "\xEF\xBF\xBD");
}
