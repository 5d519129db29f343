// INI files: lookups, list and truncation protocols, edits that keep the file, encodings, structs.
#include "platform/WinIni.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/WinFile.h"
#include "platform/WinNls.h"
#include "platform/emu/EmuFile.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuNls.h"
#include "tests/platform/kernel/HostProcess.h"
#include "tests/support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

constexpr char16_t kIni[] = u"C:\\Drivers\\model.cfg";

std::u16string Get(const char16_t* app, const char16_t* key, const char16_t* defaultText = u"",
                   const char16_t* file = kIni)
{
    WCHAR buffer[256] = {};
    const DWORD length = GetPrivateProfileStringW(app, key, defaultText, buffer, 256, file);
    return std::u16string(buffer, length);
}

std::u16string Utf16Number(int n)
{
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

// The bytes of a literal without its terminating NUL.
template <size_t N>
std::string Bytes(const char (&text)[N])
{
    return std::string(text, N - 1);
}

// A NUL-separated list as one string with '|' for each NUL, the result included.
std::u16string Listed(const WCHAR* buffer, DWORD length)
{
    std::u16string text(buffer, length + 1);
    for (auto& c : text)
        if (c == 0)
            c = u'|';
    return text;
}

constexpr char kSample[] = "; driver settings\r\n"
                           "[Log]\r\n"
                           "  Log =  0x11  \r\n"
                           "Quoted=\" padded \"\r\n"
                           "Single='x'\r\n"
                           ";Hidden=1\r\n"
                           "\r\n"
                           "[DME,1]\r\n"
                           "Bin.merge = 1\r\n"
                           "Bin.mode=2\r\n";

} // namespace

TEST(ProfileTest, ValuesAreTrimmedAndUnquotedAndNamesIgnoreCase)
{
    QvTest::WriteHostFile(kIni, kSample);
    EXPECT_EQ(Get(u"log", u"LOG"), u"0x11");
    EXPECT_EQ(Get(u"Log", u"Quoted"), u" padded ");
    EXPECT_EQ(Get(u"Log", u"Single"), u"x");
    EXPECT_EQ(Get(u"dme,1", u"bin.merge"), u"1");

    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(Get(u"Log", u";Hidden", u"default  "), u"default"); // comments are no keys
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(Get(u"Log", u"Missing", nullptr), u"");
    EXPECT_EQ(Get(u"Log", u"Log", u"d", u"C:\\Drivers\\missing.cfg"), u"d");

    EXPECT_EQ(GetPrivateProfileIntW(u"Log", u"Log", 7, kIni), 0x11u);
    EXPECT_EQ(GetPrivateProfileIntW(u"Log", u"Missing", -3, kIni), static_cast<UINT>(-3));

    char narrow[16] = {};
    EXPECT_EQ(
        GetPrivateProfileStringA("DME,1", "Bin.mode", "", narrow, 16, "C:\\Drivers\\model.cfg"),
        1u);
    EXPECT_STREQ(narrow, "2");
}

TEST(ProfileTest, IntegersParseAsWindowsDoes)
{
    const struct
    {
        const char* text;
        UINT value;
    } cases[] = {
        {"42", 42},    {" -1", 0xFFFFFFFFu}, {"+7", 7}, {"0x1F", 31},
        {"12abc", 12}, {"abc", 0},           {"", 99},  {"\"5\"", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QvTest::WriteHostFile(kIni, std::string("[S]\r\nk=") + c.text + "\r\n");
        EXPECT_EQ(GetPrivateProfileIntW(u"S", u"k", 99, kIni), c.value);
    }
}

TEST(ProfileTest, ListsAndCutValuesGiveTheWindowsCounts)
{
    QvTest::WriteHostFile(kIni, "[One]\r\nalpha=abcdef\r\nbeta=2\r\n[Two]\r\n");
    WCHAR buffer[32] = {};

    // Section names and key names: each ended by a NUL, plus a final NUL.
    EXPECT_EQ(Listed(buffer, GetPrivateProfileStringW(nullptr, nullptr, u"", buffer, 32, kIni)),
              u"One|Two||");
    EXPECT_EQ(Listed(buffer, GetPrivateProfileSectionNamesW(buffer, 32, kIni)), u"One|Two||");
    EXPECT_EQ(Listed(buffer, GetPrivateProfileStringW(u"one", nullptr, u"", buffer, 32, kIni)),
              u"alpha|beta||");
    EXPECT_EQ(Listed(buffer, GetPrivateProfileStringW(u"Two", nullptr, u"", buffer, 32, kIni)),
              u"|");

    // A list that does not fit: cut, two NULs, size - 2.
    EXPECT_EQ(GetPrivateProfileStringW(nullptr, nullptr, u"", buffer, 6, kIni), 4u);
    EXPECT_EQ(std::u16string(buffer, 6), std::u16string(u"One\0\0\0", 6));
    EXPECT_EQ(GetPrivateProfileStringW(u"One", nullptr, u"", buffer, 9, kIni), 7u);
    EXPECT_EQ(std::u16string(buffer, 9), std::u16string(u"alpha\0b\0\0", 9));

    // A value that does not fit: cut, size - 1.
    EXPECT_EQ(GetPrivateProfileStringW(u"One", u"alpha", u"", buffer, 4, kIni), 3u);
    EXPECT_EQ(std::u16string(buffer), u"abc");
    EXPECT_EQ(GetPrivateProfileStringW(u"One", u"missing", u"defaults", buffer, 4, kIni), 3u);
    EXPECT_EQ(std::u16string(buffer), u"def");
}

TEST(ProfileTest, SectionsComeBackAsWritten)
{
    QvTest::WriteHostFile(kIni, kSample);
    WCHAR buffer[128] = {};
    EXPECT_EQ(Listed(buffer, GetPrivateProfileSectionW(u"Log", buffer, 128, kIni)),
              u"Log =  0x11|Quoted=\" padded \"|Single='x'|;Hidden=1||");
    EXPECT_EQ(GetPrivateProfileSectionW(u"Log", buffer, 8, kIni), 6u);
    EXPECT_EQ(std::u16string(buffer, 8), std::u16string(u"Log = \0\0", 8));

    char narrow[64] = {};
    const DWORD length = GetPrivateProfileSectionA("dme,1", narrow, 64, "C:\\Drivers\\model.cfg");
    EXPECT_EQ(std::string(narrow, length + 1), Bytes("Bin.merge = 1\0Bin.mode=2\0\0"));
    EXPECT_EQ(GetPrivateProfileSectionW(u"Nothing", buffer, 128, kIni), 0u);
}

TEST(ProfileTest, WritesKeepEveryOtherLineAndComment)
{
    QvTest::WriteHostFile(kIni, kSample);
    ASSERT_TRUE(WritePrivateProfileStringW(u"LOG", u"log", u"5", kIni));           // kept spelling
    ASSERT_TRUE(WritePrivateProfileStringW(u"Log", u"Added", u"new value", kIni)); // before blank
    ASSERT_TRUE(WritePrivateProfileStringW(u"DME,1", u"Bin.mode", nullptr, kIni)); // key removed
    ASSERT_TRUE(WritePrivateProfileStringW(u"Fresh", u"k", u"v", kIni));           // at the end
    EXPECT_EQ(QvTest::ReadHostFile(kIni), "; driver settings\r\n"
                                          "[Log]\r\n"
                                          "Log=5\r\n"
                                          "Quoted=\" padded \"\r\n"
                                          "Single='x'\r\n"
                                          ";Hidden=1\r\n"
                                          "Added=new value\r\n"
                                          "\r\n"
                                          "[DME,1]\r\n"
                                          "Bin.merge = 1\r\n"
                                          "[Fresh]\r\n"
                                          "k=v\r\n");

    ASSERT_TRUE(WritePrivateProfileStringW(u"log", nullptr, nullptr, kIni)); // section removed
    const WCHAR lines[] = u"a=1\0b=2\0";
    ASSERT_TRUE(WritePrivateProfileSectionW(u"dme,1", lines, kIni));
    EXPECT_EQ(QvTest::ReadHostFile(kIni), "; driver settings\r\n"
                                          "[DME,1]\r\n"
                                          "a=1\r\n"
                                          "b=2\r\n"
                                          "[Fresh]\r\n"
                                          "k=v\r\n");
}

TEST(ProfileTest, FilesAreMadeWhereWindowsMakesThem)
{
    // New files are 8-bit text with CRLF; a bare name lives in the Windows folder.
    ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"v", u"bare.ini"));
    EXPECT_EQ(QvTest::ReadHostFile(u"C:\\Windows\\bare.ini"), "[S]\r\nk=v\r\n");
    EXPECT_EQ(Get(u"S", u"k", u"", u"C:\\windows\\BARE.INI"), u"v");

    // Removals from a missing file make none; a missing folder is not made.
    EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"k", nullptr, u"C:\\Windows\\none.ini"));
    EXPECT_FALSE(PathFileExistsW(u"C:\\Windows\\none.ini"));
    EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"v", u"C:\\Nowhere\\x.ini"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    ASSERT_TRUE(SetFileAttributesW(u"C:\\Windows\\bare.ini", FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"w", u"bare.ini"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(Get(u"S", u"k", u"", u"bare.ini"), u"v");
}

TEST(ProfileTest, TextWithoutAMarkIsInTheAnsiCodePageAndMarkedTextKeepsItsEncoding)
{
    const struct
    {
        UINT codePage;
        std::string bytes; // "[S]", "a=..."
        std::u16string a;  // what a reads
        std::u16string b;  // the value then written to b
        std::string rewritten;
    } cases[] = {
        {1252, Bytes("\xFF\xFE[\0S\0]\0\r\0\n\0a\0=\0\xE9\0"), u"\u00E9", u"\u03A9",
         Bytes("\xFF\xFE[\0S\0]\0\r\0\n\0a\0=\0\xE9\0\r\0\n\0b\0=\0\xA9\x03\r\0\n\0")},
        {1252, "\xEF\xBB\xBF[S]\r\na=\xC3\xA9", u"\u00E9", u"\u03A9",
         "\xEF\xBB\xBF[S]\r\na=\xC3\xA9\r\nb=\xCE\xA9\r\n"},
        {1252, "[S]\na=\xE9", u"\u00E9", u"\u00FC", "[S]\r\na=\xE9\r\nb=\xFC\r\n"},
        // UTF-8 without a mark is no exception, and what 1252 cannot hold is lost.
        {1252, "[S]\r\na=\xC3\xA9", u"\u00C3\u00A9", u"\u03A9", "[S]\r\na=\xC3\xA9\r\nb=?\r\n"},
        {1251, "[S]\r\na=\xE9", u"\u0439", u"\u0416", "[S]\r\na=\xE9\r\nb=\xC6\r\n"},
        {932, "[S]\r\na=\x82\xA0\r\n", u"\u3042", u"\u30A2", "[S]\r\na=\x82\xA0\r\nb=\x83\x41\r\n"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(QvEmu::SetAnsiCodePage(cases[i].codePage));
        QvTest::WriteHostFile(kIni, cases[i].bytes);
        EXPECT_EQ(Get(u"S", u"a"), cases[i].a);
        ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"b", cases[i].b.c_str(), kIni));
        EXPECT_EQ(QvTest::ReadHostFile(kIni), cases[i].rewritten);
    }

    // A lead byte that ends a line stands alone, and the next line reads whole.
    ASSERT_TRUE(QvEmu::SetAnsiCodePage(932));
    QvTest::WriteHostFile(kIni, "[S]\r\na=\x82\r\nc=\x82\xA0\r\nd=\x82");
    WCHAR alone[2] = {};
    ASSERT_EQ(MultiByteToWideChar(932, 0, "\x82", 1, alone, 2), 1);
    EXPECT_EQ(Get(u"S", u"a"), std::u16string(1, alone[0]));
    EXPECT_EQ(Get(u"S", u"c"), u"\u3042");
    EXPECT_EQ(Get(u"S", u"d"), std::u16string(1, alone[0]));

    // New files are ANSI files; what the code page lacks takes its best fit.
    ASSERT_TRUE(QvEmu::SetAnsiCodePage(1251));
    ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"\u0416\u00E9", u"C:\\Drivers\\new.ini"));
    EXPECT_EQ(QvTest::ReadHostFile(u"C:\\Drivers\\new.ini"), "[S]\r\nk=\xC6"
                                                             "e\r\n");

    // The 8-bit form answers in the ANSI code page, whatever the file's encoding.
    ASSERT_TRUE(QvEmu::SetAnsiCodePage(0));
    QvTest::WriteHostFile(kIni, Bytes("\xFF\xFE[\0S\0]\0\r\0\n\0b\0=\0\xFC\0"));
    char narrow[8] = {};
    EXPECT_EQ(GetPrivateProfileStringA("S", "b", "", narrow, 8, "C:\\Drivers\\model.cfg"), 1u);
    EXPECT_STREQ(narrow, "\xFC");
}

TEST(ProfileTest, WritesOfConcurrentProcessesAreAllKept)
{
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Drivers", nullptr));
    constexpr int kProcesses = 4, kKeys = 50;
    ASSERT_TRUE(QvTest::RunInChildren(kProcesses, [](int process) {
        for (int k = 0; k < kKeys; ++k) {
            const std::u16string key = u"p" + Utf16Number(process) + u"k" + Utf16Number(k);
            if (!WritePrivateProfileStringW(u"S", key.c_str(), u"1", kIni))
                return false;
        }
        return true;
    }));
    std::vector<std::u16string> lost;
    for (int process = 0; process < kProcesses; ++process)
        for (int k = 0; k < kKeys; ++k) {
            const std::u16string key = u"p" + Utf16Number(process) + u"k" + Utf16Number(k);
            if (Get(u"S", key.c_str(), u"lost") != u"1")
                lost.push_back(key);
        }
    EXPECT_EQ(lost, std::vector<std::u16string>());
    // The lock leaves nothing in the folder that Windows would not have there.
    EXPECT_TRUE(DeleteFileW(kIni));
    EXPECT_TRUE(RemoveDirectoryW(u"C:\\Drivers"));
}

TEST(ProfileTest, AFileThatCannotBeReadIsLeftAlone)
{
    constexpr char kKept[] = "[S]\r\nold=1\r\n";
    QvTest::WriteHostFile(kIni, kKept);
    fs::permissions(QvTest::HostPath(kIni), fs::perms::owner_write);
    // Root reads everything; the thread that stands for the user gives up that right.
    std::thread user([] {
        ASSERT_TRUE(QvTest::DropFileAccessOverride());
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"new", u"2", kIni));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"old", nullptr, kIni));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        EXPECT_EQ(Get(u"S", u"old", u"unread"), u"unread");
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    });
    user.join();
    fs::permissions(QvTest::HostPath(kIni), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(QvTest::ReadHostFile(kIni), kKept);
}

TEST(ProfileTest, StructsCarryAChecksumThatIsVerified)
{
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Drivers", nullptr));
    const BYTE block[] = {0x01, 0x02, 0xAB};
    ASSERT_TRUE(WritePrivateProfileStructW(u"GMBInfo", u"GMBInfo", block, 3, kIni));
    EXPECT_EQ(Get(u"GMBInfo", u"GMBInfo"), u"0102ABAE"); // 0x01 + 0x02 + 0xAB = 0xAE

    BYTE read[3] = {};
    ASSERT_TRUE(GetPrivateProfileStructW(u"GMBInfo", u"GMBInfo", read, 3, kIni));
    EXPECT_EQ(std::vector<BYTE>(read, read + 3), std::vector<BYTE>(block, block + 3));

    const struct
    {
        const char16_t* stored; // empty: missing
        UINT size;
        DWORD error;
    } failures[] = {
        {u"0102ABAE", 2, ERROR_BAD_LENGTH},   {u"0102ABAE", 4, ERROR_BAD_LENGTH},
        {u"0102ABAF", 3, ERROR_INVALID_DATA}, {u"01G2ABAE", 3, ERROR_INVALID_DATA},
        {u"", 3, ERROR_FILE_NOT_FOUND},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.size);
        ASSERT_TRUE(
            WritePrivateProfileStringW(u"S", u"k", *f.stored != 0 ? f.stored : nullptr, kIni));
        BYTE untouched[4] = {0x55, 0x55, 0x55, 0x55};
        EXPECT_FALSE(GetPrivateProfileStructW(u"S", u"k", untouched, f.size, kIni));
        EXPECT_EQ(GetLastError(), f.error);
        EXPECT_EQ(untouched[0], 0x55);
    }

    // Lower-case digits read; a null block removes the key.
    ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"0102abae", kIni));
    EXPECT_TRUE(GetPrivateProfileStructW(u"S", u"k", read, 3, kIni));
    ASSERT_TRUE(WritePrivateProfileStructW(u"S", u"k", nullptr, 0, kIni));
    EXPECT_EQ(Get(u"S", u"k", u"gone"), u"gone");
}

TEST(ProfileTest, ValuesPersistWhenTheMachineIsOpenedAgain)
{
    std::string pattern = (fs::temp_directory_path() / "qvpf-profile-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path root = pattern;

    QvEmu::UseMachine(root);
    ASSERT_EQ(SHCreateDirectoryExW(nullptr, u"C:\\Drivers", nullptr), ERROR_SUCCESS);
    ASSERT_TRUE(WritePrivateProfileStringW(u"Log", u"Log", u"3", kIni));
    QvEmu::UseFreshMachine();
    EXPECT_EQ(Get(u"Log", u"Log", u"none"), u"none");
    QvEmu::UseMachine(root);
    EXPECT_EQ(Get(u"Log", u"Log", u"none"), u"3");

    QvEmu::UseFreshMachine();
    fs::remove_all(root);
}

// A file is parsed once while it stays as it was; whoever changes it, in place or by a save, in
// the same clock tick or with its write time put back, the next read sees the change.
TEST(ProfileTest, AFileIsParsedOnceUntilAnyWriterChangesIt)
{
    const auto setWriteTime = [](fs::file_time_type time) {
        fs::last_write_time(QvTest::HostPath(kIni), time);
    };
    const auto parsesOf = [](const std::function<void()>& reads) {
        const uint64_t before = QvEmu::IniFileParses();
        reads();
        return QvEmu::IniFileParses() - before;
    };

    // Written just now: the bytes confirm the parse until the file is older than a clock tick.
    QvTest::WriteHostFile(kIni, "[S]\r\na=1\r\n");
    EXPECT_EQ(parsesOf([] {
                  EXPECT_EQ(Get(u"S", u"a"), u"1");
                  EXPECT_EQ(Get(u"S", u"a"), u"1");
              }),
              1u);
    QvTest::WriteHostFile(kIni, "[S]\r\na=2\r\n");
    EXPECT_EQ(Get(u"S", u"a"), u"2") << "same size, same second";

    // An old file is taken on its stamp alone, 1,000 reads for one parse.
    const auto old = fs::last_write_time(QvTest::HostPath(kIni)) - std::chrono::hours(1);
    setWriteTime(old);
    EXPECT_EQ(parsesOf([] {
                  for (int i = 0; i < 1000; ++i)
                      ASSERT_EQ(Get(u"S", u"a"), u"2");
              }),
              1u);
    // Rewritten in place with its write time put back: the change time still moved.
    QvTest::WriteHostFile(kIni, "[S]\r\na=3\r\n");
    setWriteTime(old);
    EXPECT_EQ(Get(u"S", u"a"), u"3");

    // Another process's save.
    ASSERT_TRUE(QvTest::RunInChildren(
        1, [](int) { return WritePrivateProfileStringW(u"S", u"a", u"4", kIni) != FALSE; }));
    EXPECT_EQ(Get(u"S", u"a"), u"4");

    // Text without a mark is read again in a new ANSI code page.
    QvTest::WriteHostFile(kIni, "[S]\r\na=\xE9\r\n");
    setWriteTime(old);
    ASSERT_TRUE(QvEmu::SetAnsiCodePage(1252));
    EXPECT_EQ(Get(u"S", u"a"), u"\u00E9");
    ASSERT_TRUE(QvEmu::SetAnsiCodePage(1251));
    EXPECT_EQ(Get(u"S", u"a"), u"\u0439");
    ASSERT_TRUE(QvEmu::SetAnsiCodePage(0));

    // A file removed reads as missing.
    ASSERT_TRUE(DeleteFileW(kIni));
    EXPECT_EQ(Get(u"S", u"a", u"gone"), u"gone");
}
