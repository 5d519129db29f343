// Tests of the debug log: its switches (enabler file, Log key, expiry), refused enablers and
// links, the folders, and entries of two threads.
#include "core/config/CLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/config/LogEnabler.h"
#include "core/util/PrinterData.h"
#include "platform/WinEnv.h"
#include "platform/WinFile.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuSpooler.h"
#include "tests/core/util/PrinterFixture.h"
#include "tests/support/TestFiles.h"

namespace {

using namespace Qvpf;

// 2026-01-01 00:00:00 UTC.
constexpr int64_t kNow = 1767225600;
// SetUp points TMP at C:\Shared and stores the name "enabler", so the log code looks for the
// enabler at this path.
constexpr char16_t kEnablerPath[] = u"C:\\Shared\\enabler.cfg";
constexpr char16_t kEnablerLog[] = u"C:\\Logs\\DEBUG_LOG\\DEBUG_LOG.txt";
// The Log key has no folder of its own, so its log goes under the root of the Windows drive.
constexpr char16_t kConfigLog[] = u"C:\\DEBUG_LOG\\DEBUG_LOG.txt";

void SetClockSeconds(int64_t seconds)
{
    // The emulated clock counts 100-nanosecond ticks since 1601, as FILETIME does, and the added
    // constant is the distance from 1601 to 1970. kNow therefore becomes 17672256000000000 +
    // 116444736000000000 = 134116992000000000.
    QvEmu::SetClock(static_cast<uint64_t>(seconds * 10000000 + 116444736000000000ll));
}

// The expiry is written as decimal Unix seconds, the same unit as kNow, so tests can set it
// relative to the clock.
std::string EnablerText(std::string_view folder, std::string_view flags, int64_t expiry)
{
    return "[LOG_ENABLER]\r\nDEST_DIR=" + std::string(folder) + "\r\nFLAG=" + std::string(flags) +
           "\r\nEXPIRE_DATE=" + std::to_string(expiry) + "\r\n";
}

void WriteEntry(std::string_view text)
{
    // The flag test comes first because the entry is written only when its flag is on. The same
    // test also picks the log target if none has been picked yet.
    if (IsLogEntryOn(kLogStartDoc)) {
        // The object's lifetime is one entry, and its destructor closes the log before the test
        // reads the file.
        CLog log;
        log << text << '\n';
    }
}

// Looks at the last path element itself and not at what it links to, so even a link with a missing
// target counts as existing.
bool Exists(std::u16string_view path)
{
    return std::filesystem::exists(std::filesystem::symlink_status(QvTest::HostPath(path)));
}

// Writes a file as a user of the machine (empty: the process's own), who then owns it; the
// process goes on as that normal user, no administrator.
void WriteAsUser(const std::u16string& user, std::u16string_view path, std::string_view text)
{
    QvEmu::SetAdministrator(false);
    // The user must be set before the file is created, because creation decides the owner.
    QvEmu::SetUserName(user);
    (void)QvTest::HostPath(path); // its folder
    const HANDLE file = CreateFileW(std::u16string(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
    CloseHandle(file);
    // Back to the process's own user, so that what follows runs as someone other than the owner
    // when a name was given.
    QvEmu::SetUserName(u"");
}

class CLogTest : public QvTest::CPrinterTest
{
protected:
    void SetUp() override
    {
        // The base fixture has to run first, since Printer() is used below.
        CPrinterTest::SetUp();
        ASSERT_TRUE(SetEnvironmentVariableW(u"TMP", u"C:\\Shared"));
        ASSERT_TRUE(SetPrinterDataString(Printer(), u"", u"LogEnablerFileName", u"enabler"));
        // A fixed clock keeps the expiry cases independent of the day the tests run.
        SetClockSeconds(kNow);
    }

    // The enabler, put in place by an administrator.
    void WriteEnabler(std::string_view folder, std::string_view flags, int64_t expiry)
    {
        QvTest::WriteHostFile(kEnablerPath, EnablerText(folder, flags, expiry));
    }
    void WriteConfigLogKey(std::string_view flags)
    {
        WriteDriverFile(u"QVOffice.cfg", "[Log]\r\nLog=" + std::string(flags) + "\r\n");
    }
    // A new process on the same machine: the enabler runs again.
    void StartProcess()
    {
        // The reset drops the target and flags picked so far. Without it StartDebugLog would keep
        // the earlier selection, as EntryBeforeTheEnablerRanUsesTheLogKey shows.
        ResetLogSettings();
        StartDebugLog(Printer());
    }
};

TEST_F(CLogTest, EnablerNameIsTheDigestOfTheRotatedDriverName)
{
    // The 94 characters from '!' to '~' form a ring, and each moves 47 places. For 'a' (97) that
    // is 97 - 33 + 47 = 111, less 94 is 17, plus 33 is 50, which is '2'.
    EXPECT_EQ(Rot47Wide(u"abc"), u"234");
    // The blank and the accented letter lie outside the ring and stay as they are. '~' wraps round
    // to 'O' and '!' moves to 'P'.
    EXPECT_EQ(Rot47Wide(u"A z~!\u00e9"), u"p KOP\u00e9");
    std::string hex;
    ASSERT_TRUE(Md5HexString("abc", hex));
    EXPECT_EQ(hex, "900150983cd24fb0d6963f7d28e17f72");

    // SetUp stored a name, which would be used as it is. Once it is deleted, the start has to
    // derive the name and store it in the printer data.
    ASSERT_TRUE(DeletePrinterDataValue(Printer(), u"", u"LogEnablerFileName"));
    StartProcess();
    std::u16string name;
    ASSERT_TRUE(GetPrinterDataString(Printer(), u"", u"LogEnablerFileName", name));
    // MD5 of "\"' ~77:46 sC:G6C", the driver name "QV Office Driver" rotated.
    EXPECT_EQ(name, u"04a1f1a800f2651c558a170629569b12");
}

TEST_F(CLogTest, FlagsReadHexadecimalOrDecimal)
{
    // Both spellings of the hexadecimal prefix are read, and text that is no number gives 0, which
    // switches every entry off.
    const struct
    {
        std::string_view text;
        uint32_t flags;
    } cases[] = {{"0x7", 7}, {"7", 7}, {"0X10000", 0x10000}, {"", 0}, {"junk", 0}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ParseLogFlags(std::string(cases[i].text)), cases[i].flags);
    }
}

TEST_F(CLogTest, ValidEnablerLogsUnderItsFolderUntilItExpires)
{
    WriteEnabler("C:\\Logs", "0x100000", kNow + 10);
    // Both switches are on, so the missing kConfigLog at the end shows that a valid enabler takes
    // the place of the Log key.
    WriteConfigLogKey("0x100000");
    StartProcess();
    WriteEntry("first");
    WriteEntry("second");
    // The expiry second itself is already too late. The process has logged before, so this also
    // shows that the expiry is checked again after the target was picked.
    SetClockSeconds(kNow + 10);
    WriteEntry("too late");
    EXPECT_EQ(QvTest::ReadHostFile(kEnablerLog), "first\r\nsecond\r\n");
    EXPECT_FALSE(Exists(kConfigLog));
}

TEST_F(CLogTest, InvalidEnablerWritesNothingEvenWithALogKey)
{
    // In order: no flags, no folder, an expiry equal to the present, and an expiry of 0. The last
    // two lie in the future but exceed 2147483647, the largest signed 32-bit value, and are
    // refused too.
    const struct
    {
        std::string_view folder;
        std::string_view flags;
        int64_t expiry;
    } cases[] = {
        {"C:\\Logs", "0", kNow + 100},          {"", "0x100000", kNow + 100},
        {"C:\\Logs", "0x100000", kNow},         {"C:\\Logs", "0x100000", 0},
        {"C:\\Logs", "0x100000", 2147483648ll}, {"C:\\Logs", "0x100000", 4294967295ll},
    };
    WriteConfigLogKey("0x100000");
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        WriteEnabler(cases[i].folder, cases[i].flags, cases[i].expiry);
        StartProcess();
        WriteEntry("entry");
        // An enabler that is accepted as a file but has invalid contents silences the Log key as
        // well, so neither folder may appear.
        EXPECT_FALSE(Exists(u"C:\\Logs\\DEBUG_LOG"));
        EXPECT_FALSE(Exists(u"C:\\DEBUG_LOG"));
    }
}

TEST_F(CLogTest, LogKeyDecidesWithoutEnabler)
{
    // A key that is present but empty counts as 0.
    for (const std::string_view off : {"0", ""}) {
        WriteConfigLogKey(off);
        StartProcess();
        WriteEntry("entry");
        EXPECT_FALSE(Exists(u"C:\\DEBUG_LOG"));
    }
    // Decimal for 0x100000, the value the other tests use to switch the same entry on.
    WriteConfigLogKey("1048576");
    StartProcess();
    WriteEntry("entry");
    EXPECT_EQ(QvTest::ReadHostFile(kConfigLog), "entry\r\n");
    EXPECT_EQ(GetWindowsDriveRoot(), u"C:\\");
}

// The first flag test makes the selection an entry makes, so the log's file is there even when
// no entry follows; a later entry appends to it.
TEST_F(CLogTest, FirstFlagTestMakesTheLogFileOfTheActiveMode)
{
    WriteConfigLogKey("0x100000");
    StartProcess();
    // The flag is not among those of the key, so the answer is no, yet the test has already
    // created the empty file.
    EXPECT_FALSE(IsLogEntryOn(kLogStartPage));
    EXPECT_EQ(QvTest::ReadHostFile(kConfigLog), "");
    WriteEntry("entry");
    EXPECT_EQ(QvTest::ReadHostFile(kConfigLog), "entry\r\n");

    WriteEnabler("C:\\Logs", "0x7", kNow + 100);
    StartProcess();
    EXPECT_TRUE(IsLogEntryOn(kLogPublicDevmode));
    EXPECT_EQ(QvTest::ReadHostFile(kEnablerLog), "");
}

TEST_F(CLogTest, EntryBeforeTheEnablerRanUsesTheLogKey)
{
    WriteEnabler("C:\\Logs", "0x7", kNow + 100);
    WriteConfigLogKey("0x100000");
    // Only the reset, without StartDebugLog, so that the next entry comes before the enabler has
    // run.
    ResetLogSettings();
    WriteEntry("before"); // no configuration file known yet: nothing
    StartDebugLog(Printer());
    WriteEntry("after");
    // The enabler's flags would not let this entry through anyway, but choosing the enabler would
    // have created its file. Its absence proves that the early selection of the Log key stays in
    // force.
    EXPECT_FALSE(Exists(kEnablerLog));
    EXPECT_EQ(QvTest::ReadHostFile(kConfigLog), "after\r\n");
}

TEST_F(CLogTest, EnablerOfAnotherUserOrALinkIsRefused)
{
    WriteConfigLogKey("0x100000");
    const std::string text = EnablerText("C:\\Logs", "0x100000", kNow + 100);

    // The contents are valid, so only the owner can be the reason for the refusal.
    WriteAsUser(u"mallory", kEnablerPath, text);
    StartProcess();
    WriteEntry("not mallory's");

    // The name must be free before the link can be created.
    std::filesystem::remove(QvTest::HostPath(kEnablerPath));
    QvTest::WriteHostFile(u"C:\\Trusted\\enabler.cfg", text);
    std::filesystem::create_symlink(QvTest::HostPath(u"C:\\Trusted\\enabler.cfg"),
                                    QvTest::HostPath(kEnablerPath));
    StartProcess();
    WriteEntry("no link");

    EXPECT_FALSE(Exists(u"C:\\Logs\\DEBUG_LOG"));
    // A refused enabler counts as absent and the Log key decides, whereas one with invalid
    // contents switches logging off altogether.
    EXPECT_EQ(QvTest::ReadHostFile(kConfigLog), "not mallory's\r\nno link\r\n");
}

TEST_F(CLogTest, EnablerOfTheUserItselfIsTrusted)
{
    // No Log key is written here, so the entry can come only from the enabler.
    WriteAsUser(u"", kEnablerPath, EnablerText("C:\\Logs", "0x100000", kNow + 100));
    StartProcess();
    WriteEntry("mine");
    EXPECT_EQ(QvTest::ReadHostFile(kEnablerLog), "mine\r\n");
}

TEST_F(CLogTest, LinksOnTheWayToTheLogAreNotFollowed)
{
    WriteEnabler("C:\\Shared", "0x100000", kNow + 100);
    // Also creates the folder that the first link points to.
    QvTest::WriteHostFile(u"C:\\Victim\\keep.txt", "keep");
    // A link in place of the log folder.
    std::filesystem::create_directory_symlink(QvTest::HostPath(u"C:\\Victim"),
                                              QvTest::HostPath(u"C:\\Shared\\DEBUG_LOG"));
    StartProcess();
    WriteEntry("entry");
    EXPECT_FALSE(Exists(u"C:\\Victim\\DEBUG_LOG.txt"));
    // An empty folder name is how the caller learns that there is no usable log folder.
    EXPECT_EQ(GetLogFolder(kDebugLogFileName), u"");

    // A link in place of the log file.
    std::filesystem::remove(QvTest::HostPath(u"C:\\Shared\\DEBUG_LOG"));
    std::filesystem::create_directories(QvTest::HostPath(u"C:\\Shared\\DEBUG_LOG"));
    std::filesystem::create_symlink(QvTest::HostPath(u"C:\\Victim\\keep.txt"),
                                    QvTest::HostPath(u"C:\\Shared\\DEBUG_LOG\\DEBUG_LOG.txt"));
    // No new process is started, so the same selection now meets a real folder with a link as the
    // file.
    WriteEntry("entry");
    // The unchanged text shows that the target was neither appended to nor truncated.
    EXPECT_EQ(QvTest::ReadHostFile(u"C:\\Victim\\keep.txt"), "keep");
}

TEST_F(CLogTest, FoldersFollowTheDestinationAndTheFileName)
{
    // A destination ending with a backslash gets a second one; Windows reads the path the same.
    WriteEnabler("C:\\Logs\\", "0x100000", kNow + 100);
    StartProcess();
    // Picks the target for another file name and leaves its streams open. The object in the block
    // below closes them at its end.
    ASSERT_EQ(CLog::SelectTarget(u"DDI_UM_TRACE_LOG.txt"), 1);
    {
        CLog closesTheStreams;
    }
    // This file name goes into a WIN2000 subfolder, while the debug log lies directly in
    // DEBUG_LOG.
    EXPECT_TRUE(Exists(u"C:\\Logs\\DEBUG_LOG\\WIN2000\\DDI_UM_TRACE_LOG.txt"));
    EXPECT_EQ(GetLogFolder(kDebugLogFileName), u"C:\\Logs\\\\DEBUG_LOG\\");
    WriteEntry("entry");
    EXPECT_EQ(QvTest::ReadHostFile(kEnablerLog), "entry\r\n");
}

TEST_F(CLogTest, EntriesOfTwoThreadsDoNotInterleave)
{
    WriteEnabler("C:\\Logs", "0x100000", kNow + 100);
    StartProcess();
    constexpr int kEntries = 200;
    auto writer = [](char name) {
        for (int i = 0; i < kEntries; ++i) {
            // One object covers all three lines. The log must stay locked for its whole life,
            // since a lock for each write would let the other thread in between them.
            CLog log;
            log << name << " begin " << i << '\n';
            log << name << " middle\n";
            log << name << " end\n";
        }
    };
    std::thread a(writer, 'A');
    std::thread b(writer, 'B');
    a.join();
    b.join();

    std::istringstream lines(QvTest::ReadHostFile(kEnablerLog));
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        // The thread's name is one letter, so " begin " must start at index 1. Any other line here
        // means that two entries were mixed.
        ASSERT_EQ(line.find(" begin "), 1u) << line;
        const char name = line[0];
        ASSERT_TRUE(std::getline(lines, line));
        // getline removes the line feed only, so the carriage return that the log puts before it
        // remains.
        EXPECT_EQ(line, std::string(1, name) + " middle\r");
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_EQ(line, std::string(1, name) + " end\r");
        ++count;
    }
    // 400 entries in all, so none was lost while the other thread held the log.
    EXPECT_EQ(count, 2 * kEntries);
}

} // namespace
