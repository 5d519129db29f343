// The temp-file records: their key and time stamp, the base path they live under, and the purge
// of the files that earlier jobs left behind.
#include <gtest/gtest.h>

#include <string>

#include "render/base/RmTempFileRecords.h"
#include "tests/support/TestFiles.h"
#include "platform/WinFile.h"
#include "platform/WinReg.h"
#include "platform/WinTime.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuTime.h"

namespace {

using namespace Qvpf;

constexpr char16_t kDriverBase[] = u"Software\\Vendor Key\\";

// Restores the process's base path after each test.
class RmTempFileRecordsTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(SetTempFileBasePath(kBuiltinTempFileBase), 0); }
    void TearDown() override { (void)SetTempFileBasePath(kBuiltinTempFileBase); }
};

// The stamp of the record of `name` (slashed) under a base path; nothing when there is none.
std::u16string Stamp(const std::u16string& base, const std::u16string& name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, (base + u"TempFile\\" + name).c_str(), 0, KEY_READ,
                      &key) != ERROR_SUCCESS)
        return u"<none>";
    WCHAR text[64] = {};
    DWORD bytes = sizeof(text) - sizeof(WCHAR);
    DWORD type = 0;
    const LSTATUS read =
        RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text), &bytes);
    (void)RegCloseKey(key);
    return read == ERROR_SUCCESS && type == REG_SZ ? std::u16string(text) : u"<bad>";
}

TEST_F(RmTempFileRecordsTest, ARecordIsOneStampedKeyNamedAfterTheSlashedPath)
{
    SYSTEMTIME at{2024, 2, 0, 3, 9, 5, 7, 0};
    FILETIME ft{};
    ASSERT_TRUE(SystemTimeToFileTime(&at, &ft));
    QvEmu::SetTimeZoneBias(0);
    QvEmu::SetClock(static_cast<uint64_t>(ft.dwHighDateTime) << 32 | ft.dwLowDateTime);

    ASSERT_EQ(RegisterTempFile(u"C:\\Temp\\T1A.tmp"), 0);
    EXPECT_EQ(Stamp(kBuiltinTempFileBase, u"C:/Temp/T1A.tmp"), u"[2024,02/03,09:05:07]");
    // Registering again only stamps the key again.
    EXPECT_EQ(RegisterTempFile(u"C:\\Temp\\T1A.tmp"), 0);
    EXPECT_EQ(UnregisterTempFile(u"C:\\Temp\\T1A.tmp"), 0);
    EXPECT_EQ(Stamp(kBuiltinTempFileBase, u"C:/Temp/T1A.tmp"), u"<none>");
    EXPECT_EQ(UnregisterTempFile(u"C:\\Temp\\T1A.tmp"), -1) << "removed twice";
    EXPECT_EQ(RegisterTempFile(nullptr), -1);
    EXPECT_EQ(RegisterTempFile(u""), -1);
    QvEmu::SetTimeZoneBias(std::nullopt);
}

TEST_F(RmTempFileRecordsTest, RecordsMoveToTheDriverKeyOnlyWhenItsPathFits)
{
    // Before any job: the built-in base path.
    EXPECT_EQ(GetTempFileBasePath(), kBuiltinTempFileBase);
    ASSERT_EQ(RegisterTempFile(u"C:\\Temp\\A.tmp"), 0);
    EXPECT_NE(Stamp(kBuiltinTempFileBase, u"C:/Temp/A.tmp"), u"<none>");

    ASSERT_EQ(SetTempFileBasePath(kDriverBase), 0);
    ASSERT_EQ(RegisterTempFile(u"C:\\Temp\\B.tmp"), 0);
    EXPECT_NE(Stamp(kDriverBase, u"C:/Temp/B.tmp"), u"<none>");
    EXPECT_EQ(Stamp(kBuiltinTempFileBase, u"C:/Temp/B.tmp"), u"<none>");

    // 127 units fit with the terminator; 128 are refused whole and the old path stays.
    const std::u16string fits = u"Software\\" + std::u16string(117, u'k') + u"\\";
    ASSERT_EQ(fits.size(), 127u);
    EXPECT_EQ(SetTempFileBasePath(fits.c_str()), 0);
    EXPECT_EQ(GetTempFileBasePath(), fits);
    const std::u16string tooLong = u"Software\\" + std::u16string(118, u'k') + u"\\";
    EXPECT_EQ(SetTempFileBasePath(tooLong.c_str()), -1);
    EXPECT_EQ(SetTempFileBasePath(nullptr), -1);
    EXPECT_EQ(SetTempFileBasePath(u""), -1);
    EXPECT_EQ(GetTempFileBasePath(), fits);
}

TEST_F(RmTempFileRecordsTest, ThePurgeDeletesWhatItCanAndKeepsFilesInUse)
{
    EXPECT_EQ(PurgeRegisteredTempFiles(), -1) << "no records key yet";
    const std::u16string missing = u"C:\\Temp\\Missing.tmp";
    const std::u16string deletable = u"C:\\Temp\\Old.tmp";
    const std::u16string held = u"C:\\Temp\\Held.tmp";
    const std::u16string alsoDeletable = u"C:\\Temp\\Zed.tmp";
    for (const auto& path : {deletable, held, alsoDeletable})
        QvTest::WriteHostFile(path, "left behind");
    for (const auto& path : {missing, deletable, held, alsoDeletable})
        ASSERT_EQ(RegisterTempFile(path.c_str()), 0);

    // Held open without delete sharing: it cannot be deleted, so its record stays; the ones
    // listed after it (the purge starts over after every removal) are still visited.
    HANDLE open = CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(open, INVALID_HANDLE_VALUE);
    EXPECT_EQ(PurgeRegisteredTempFiles(), 0);
    EXPECT_EQ(GetFileAttributesW(deletable.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW(alsoDeletable.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesW(held.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(Stamp(kBuiltinTempFileBase, u"C:/Temp/Missing.tmp"), u"<none>");
    EXPECT_EQ(Stamp(kBuiltinTempFileBase, u"C:/Temp/Old.tmp"), u"<none>");
    EXPECT_EQ(Stamp(kBuiltinTempFileBase, u"C:/Temp/Zed.tmp"), u"<none>");
    EXPECT_NE(Stamp(kBuiltinTempFileBase, u"C:/Temp/Held.tmp"), u"<none>");

    // Once it is closed the next purge takes it.
    ASSERT_TRUE(CloseHandle(open));
    EXPECT_EQ(PurgeRegisteredTempFiles(), 0);
    EXPECT_EQ(GetFileAttributesW(held.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(Stamp(kBuiltinTempFileBase, u"C:/Temp/Held.tmp"), u"<none>");
}

} // namespace
