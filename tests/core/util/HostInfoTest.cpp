// Tests of the operating-system, program and default-user facts.
#include "core/util/HostInfo.h"

#include <gtest/gtest.h>

#include "platform/WinReg.h"
#include "platform/emu/EmuSystem.h"

namespace {

using namespace Qvpf;

// These tests check what the helpers report about the system version, the running program and the
// default logon user. Each sets the emulated machine's version, command line or registry and then
// asks the helper. Versions and command lines change between calls in one process, so the helpers
// must mostly look again each time; the answer to "7 and later" is the exception, being kept once
// given.
TEST(HostInfoTest, OsGenerationFollowsTheVersion)
{
    const struct
    {
        // The minor number separates 5.0, 5.1 and 5.2 into generations 1 to 3, while 6.0 and 6.3
        // share 4. Versions without a generation, such as 4.0 and 5.3, give 0.
        DWORD major, minor;
        int32_t generation;
    } cases[] = {
        {4, 0, 0}, {5, 0, 1}, {5, 1, 2}, {5, 2, 3}, {5, 3, 0}, {6, 0, 4}, {6, 3, 4}, {10, 0, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.major << "." << c.minor);
        QvEmu::SetOsVersion({.major = c.major, .minor = c.minor});
        EXPECT_EQ(GetOsGeneration(), c.generation);
    }
}

TEST(HostInfoTest, VersionTestIsMajorDotZeroOrLater)
{
    QvEmu::SetOsVersion({.major = 6, .minor = 3});
    EXPECT_TRUE(IsOsVersionAtLeast(6));
    EXPECT_FALSE(IsOsVersionAtLeast(10));
    // Windows 8.1 answers 0 for "7 and later", and that answer is kept for the process.
    QvEmu::SetOsVersion({.major = 7, .minor = 0});
    // 0 is also the result for an unlisted version such as 4.0, so under the kept answer 7.0 and
    // 11.0 look unknown to a caller.
    EXPECT_EQ(GetOsGeneration(), 0);
    QvEmu::SetOsVersion({.major = 11, .minor = 0});
    EXPECT_EQ(GetOsGeneration(), 0);
}

// Quotes keep a path with blanks together as one argument. The folder, the quotes and the later
// arguments are dropped, but the extension stays; a name without a folder is returned as it is.
TEST(HostInfoTest, ProgramNameIsTheFileOfTheFirstArgument)
{
    const struct
    {
        std::u16string_view line, name;
    } cases[] = {
        {u"\"C:\\Program Files\\App\\word.exe\" /n doc.txt", u"word.exe"},
        {u"C:\\Windows\\splwow64.exe 8192", u"splwow64.exe"},
        {u"notepad", u"notepad"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.line.begin(), c.line.end()));
        QvEmu::SetCommandLine(c.line);
        std::u16string name;
        ASSERT_TRUE(GetProgramName(name));
        EXPECT_EQ(name, c.name);
    }
}

TEST(HostInfoTest, Splwow64ByTheProgramsFileName)
{
    // The whole file name must be splwow64, with or without .exe and in any ASCII case. A longer
    // name, a further extension or a folder called splwow64 does not count.
    const struct
    {
        std::u16string_view line;
        bool host;
    } cases[] = {
        {u"\"C:\\Windows\\splwow64.exe\" 8192", true},
        {u"SPLWOW64", true},
        {u"splwow64.EXE", true},
        {u"C:\\Windows\\splwow64.exe.bak", false},
        {u"C:\\Tools\\notsplwow64.exe", false},
        {u"\"C:\\splwow64\\app.exe\"", false},
        // Only ASCII letters fold: a long s is not an s.
        {u"\u017Fplwow64.exe", false},
    };
    for (const auto& c : cases) {
        // Narrowing cuts the long s to another character, which affects only this label and not
        // the line under test.
        SCOPED_TRACE(std::string(c.line.begin(), c.line.end()));
        QvEmu::SetCommandLine(c.line);
        EXPECT_EQ(IsHostSplwow64(), c.host);
    }
}

TEST(HostInfoTest, WinlogonDefaultUserNeedsOneTo256Bytes)
{
    std::u16string name = u"unchanged";
    // This must come before the value is written below: it shows that a missing value fails.
    EXPECT_FALSE(GetWinlogonDefaultUserName(name));

    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                              u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The length comes from the view, so a terminator is stored only if the value itself contains
    // one. A failing ASSERT here leaves only the lambda, and the test goes on.
    auto set = [&](std::u16string_view value, DWORD type) {
        ASSERT_EQ(RegSetValueExW(key, u"DefaultUserName", 0, type,
                                 reinterpret_cast<const BYTE*>(value.data()),
                                 static_cast<DWORD>(value.size() * sizeof(char16_t))),
                  ERROR_SUCCESS);
    };
    set(std::u16string_view(u"Anna\0", 5), REG_SZ);
    // The stored value is 5 units or 10 bytes, and the closing NUL does not become part of the
    // name.
    ASSERT_TRUE(GetWinlogonDefaultUserName(name));
    EXPECT_EQ(name, u"Anna");
    set(u"Bo", REG_BINARY); // any type, and no NUL
    ASSERT_TRUE(GetWinlogonDefaultUserName(name));
    EXPECT_EQ(name, u"Bo");
    set(std::u16string(128, u'x'), REG_SZ); // 256 bytes
    EXPECT_TRUE(GetWinlogonDefaultUserName(name));
    set(std::u16string(129, u'x'), REG_SZ);
    // 129 units are 258 bytes, just over the limit that 128 units meet exactly.
    EXPECT_FALSE(GetWinlogonDefaultUserName(name));
    set(u"", REG_SZ);
    EXPECT_FALSE(GetWinlogonDefaultUserName(name));
    RegCloseKey(key);
}

} // namespace
