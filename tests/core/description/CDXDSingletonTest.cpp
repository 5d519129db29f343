// Description sources, stamp, cache file, presets, customization import and layout-cache values.
#include "core/description/CDXDSingleton.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/description/CMyHash.h"
#include "core/description/DxdImage.h"
#include "core/description/FeatureDataCacheValues.h"
#include "core/util/PrinterData.h"
#include "platform/WinEnv.h"
#include "platform/WinFile.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuSpooler.h"
#include "tests/core/util/PrinterFixture.h"
#include "tests/support/TestFiles.h"

namespace {

using namespace Qvpf;

// Tests how a printer's description is put together from its driver's files, cached on disk,
// customized per printer and reported as broken. The fixture gives the test driver this small
// description and a .cfg file. A test then changes a file, an attribute, the user or a printer
// value, and Reload tells whether the description was built or read from the cache in the driver
// or temporary folder, while Value reads a keyword from the result. The last test covers the
// feature-data values kept with the printer.
constexpr char kDescription[] = "*RegSubKey: Halden\\QVOffice\r\n"
                                "*Feature: Duplex\r\n{\r\n*DefaultOption: None\r\n"
                                "*Option: None\r\n*Option: DuplexLongEdge\r\n}\r\n";

class CDXDSingletonTest : public QvTest::CPrinterTest
{
protected:
    void SetUp() override
    {
        CPrinterTest::SetUp();
        WriteDriverFile(u"QVOFFICE.DXD", kDescription);
        WriteDriverFile(u"QVOffice.cfg", "[QV_Office_Driver]\r\n");
    }

    // Spelled out here instead of being asked from CDxdFileInfo, so the tests that use it also
    // check the file's name and place.
    std::u16string DriverCache() const
    {
        return QvEmu::DriverFolder() + u"\\QV Office Driver.dxdc";
    }

    EDescriptionSource Reload()
    {
        // Starts as Held, which none of the tests expects from a reload, so a source that was
        // never filled in shows up as a mismatch.
        EDescriptionSource source = EDescriptionSource::Held;
        EXPECT_TRUE(CDXDSingleton::GetInstance().Reload(Printer(), &source));
        return source;
    }

    std::string Value(const char* keyword)
    {
        const char* value = nullptr;
        // The local holder keeps the description alive until the return statement has copied the
        // value out of it.
        const auto description = CDXDSingleton::GetInstance().Get(Printer());
        if (FAILED(description->GetValueOf(nullptr, &value, nullptr, keyword, 0)))
            return "<none>";
        return value;
    }
};

TEST(CMyHashTest, BytesOfAbcGiveTheKnownValue)
{
    CMyHash hash;
    for (char c : std::string("abc"))
        hash.AddByte(static_cast<uint8_t>(c));
    // The value equals h * 137 + byte, started from 0: 97 for 'a', then 97 * 137 + 98 = 13387,
    // then 13387 * 137 + 99 = 1834118, which is 0x1BFC86.
    EXPECT_EQ(hash.Get(), 0x001BFC86u);
    CMyHash wide;
    wide.AddWString(u"a");
    CMyHash word;
    word.AddWord(u'a');
    // One character hashed as a string equals the same character hashed as a word, so the
    // terminating NUL must stay out of the hash.
    EXPECT_EQ(wide.Get(), word.Get());
}

TEST_F(CDXDSingletonTest, SourcesMergeInExtensionPassOrder)
{
    // Declared in another order than the expected one: the files are ordered .dxd, .dxdb, .dxdt,
    // .dxds whatever their place in this list, and the .cfg is not counted as a source.
    RedeclareDriver({u"a.dxds", u"b.dxd", u"c.dxdt", u"d.dxdb", u"x.cfg"});
    const CDxdFileInfo info(Printer());
    ASSERT_EQ(info.GetCount(), 4u);
    const std::u16string folder = QvEmu::DriverFolder() + u"\\";
    EXPECT_EQ(info.GetFile(0), folder + u"b.dxd");
    EXPECT_EQ(info.GetFile(1), folder + u"d.dxdb");
    EXPECT_EQ(info.GetFile(2), folder + u"c.dxdt");
    EXPECT_EQ(info.GetFile(3), folder + u"a.dxds");
    // An index past the last source gives an empty name, not an error.
    EXPECT_EQ(info.GetFile(4), u"");
    EXPECT_EQ(info.GetDriverFolder(), folder);
}

TEST_F(CDXDSingletonTest, CacheFileNameReplacesCharactersFileNamesCannotHold)
{
    WriteDriverFile(u"m.dxd", kDescription);
    // The driver's name, not the printer's, makes the file name. Its '/' would split the path and
    // becomes '_', while spaces and '-' stay.
    HANDLE printer = QvTest::InstallPrinterOfDriver(u"Model printer", u"Model A/B-1", {u"m.dxd"});
    ASSERT_NE(printer, nullptr);
    const CDxdFileInfo info(printer);
    EXPECT_EQ(getCacheFileName(info), u"Model A_B-1.dxdc");
    EXPECT_EQ(info.GetCachePath(0), QvEmu::DriverFolder() + u"\\Model A_B-1.dxdc");
    ClosePrinter(printer);
}

TEST_F(CDXDSingletonTest, BuildWritesCacheThatTheNextLoadUses)
{
    EXPECT_EQ(Reload(), EDescriptionSource::Built);
    const std::string cache = QvTest::ReadHostFile(DriverCache());
    // A file no longer than the header would hold no description at all.
    ASSERT_GT(cache.size(), kDxdHeaderSize);
    EXPECT_EQ(cache.substr(4, 4), "CDXD");
    const auto description = CDXDSingleton::GetInstance().Get(Printer());
    const uint32_t stamp = static_cast<uint32_t>(description->GetStamp());
    // The stamp stands at offset 8, right after the four-letter mark, in the machine's own byte
    // order. It is what ties a cache file to the state of its sources.
    EXPECT_EQ(std::string(cache.data() + 8, 4),
              std::string(reinterpret_cast<const char*>(&stamp), 4));
    // Nothing has changed since the build, so the stamp still fits and the file is read instead.
    EXPECT_EQ(Reload(), EDescriptionSource::DriverFolderCache);
    EXPECT_EQ(Value("*RegSubKey:"), "Halden\\QVOffice");
    EXPECT_EQ(description->GetBaseDirectory(), QvEmu::DriverFolder() + u"\\");
}

// A cache file damaged in its strings alone (sizes and tables intact) is built again, not served.
TEST_F(CDXDSingletonTest, CacheWithAFlippedStringByteIsRebuilt)
{
    EXPECT_EQ(Reload(), EDescriptionSource::Built);
    std::string cache = QvTest::ReadHostFile(DriverCache());
    const size_t at = cache.find("Halden");
    ASSERT_NE(at, std::string::npos);
    // Turns "Halden" into "Walden". The length and the stored stamp stay the same, so a check of
    // those alone would accept the file and serve the wrong registry key.
    cache[at] = 'W';
    QvTest::WriteHostFile(DriverCache(), cache);
    EXPECT_EQ(Reload(), EDescriptionSource::Built);
    EXPECT_EQ(Value("*RegSubKey:"), "Halden\\QVOffice");
    // The rebuild also replaced the damaged file, so the next load can use the cache again.
    EXPECT_EQ(Reload(), EDescriptionSource::DriverFolderCache);
}

TEST_F(CDXDSingletonTest, RewritingTheCacheKeepsItsLastWriteTime)
{
    EXPECT_EQ(Reload(), EDescriptionSource::Built);
    // Opened without sharing, so the handle has to be closed before the reload below writes the
    // same file.
    const HANDLE file =
        CreateFileW(DriverCache().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const FILETIME old{0x12345678, 0x01D00000};
    ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &old));
    CloseHandle(file);
    // The added line changes the sources, which makes the cache stale and forces it to be written
    // again.
    WriteDriverFile(u"QVOFFICE.DXD", std::string(kDescription) + "*ModelID: 7\r\n");
    EXPECT_EQ(Reload(), EDescriptionSource::Built);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW(DriverCache().c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(data.ftLastWriteTime.dwLowDateTime, old.dwLowDateTime);
    // The new keyword proves that the description is the rebuilt one although the file still
    // carries the old time.
    EXPECT_EQ(Value("*ModelID:"), "7");
}

TEST_F(CDXDSingletonTest, UnwritableDriverFolderCacheFallsBackToTempFolder)
{
    EXPECT_EQ(Reload(), EDescriptionSource::Built);
    // The attribute alone would change nothing, because the cache still fits and can be read. The
    // longer .cfg written next makes it stale, and only then is a new place needed.
    ASSERT_TRUE(SetFileAttributesW(DriverCache().c_str(), FILE_ATTRIBUTE_READONLY));
    WriteDriverFile(u"QVOffice.cfg", "[QV_Office_Driver]\r\n; touched\r\n");
    EXPECT_EQ(Reload(), EDescriptionSource::Built); // both stale; the driver folder refuses
    // The stale file is still in the driver folder; the load has to pass over it and go on to the
    // temporary folder.
    EXPECT_EQ(Reload(), EDescriptionSource::TempFolderCache);
}

// A temporary folder shared by all users, where anybody may plant a cache.
class CDXDSingletonSharedTempTest : public CDXDSingletonTest
{
protected:
    void SetUp() override
    {
        CDXDSingletonTest::SetUp();
        QvEmu::SetAdministrator(false);
        CreateDirectoryW(u"C:\\Shared", nullptr);
        // GetTempPathW looks at TMP before the other variables, so this moves the temporary folder
        // for the whole process.
        ASSERT_TRUE(SetEnvironmentVariableW(u"TMP", u"C:\\Shared"));
        // Only the temporary folder can take the cache.
        WriteDriverFile(u"QV Office Driver.dxdc", "");
        // The file is empty, so it cannot serve as a cache, and read-only, so it cannot be
        // replaced. The attribute has to come after the write.
        ASSERT_TRUE(SetFileAttributesW(DriverCache().c_str(), FILE_ATTRIBUTE_READONLY));
    }

    std::u16string TempCache() const
    {
        // Worked out anew on each call, so it follows the TMP value in force at that moment.
        return CDxdFileInfo(Printer()).GetCachePath(CDxdFileInfo::kTempFolderLocation);
    }
};

TEST_F(CDXDSingletonSharedTempTest, CacheOfAnotherUserIsNotTrusted)
{
    QvEmu::SetUserName(u"mallory");
    EXPECT_EQ(Reload(), EDescriptionSource::Built);
    // Makes sure that there is a cache to refuse; without one, the second user's build would prove
    // nothing.
    ASSERT_FALSE(QvTest::ReadHostFile(TempCache()).empty());
    QvEmu::SetUserName(u"alice");
    // The sources and therefore the stamp are the same as before. The user is the one thing that
    // changed, so a cache that fits in content is refused for its owner.
    EXPECT_EQ(Reload(), EDescriptionSource::Built); // and replaced by alice's own
    EXPECT_EQ(Reload(), EDescriptionSource::TempFolderCache);
}

TEST_F(CDXDSingletonSharedTempTest, CacheOfTheAdministratorsIsTrusted)
{
    // Differs from the test before in who writes the cache: one written by an administrator is
    // accepted for an ordinary user.
    QvEmu::SetAdministrator(true);
    EXPECT_EQ(Reload(), EDescriptionSource::Built);
    QvEmu::SetAdministrator(false);
    QvEmu::SetUserName(u"alice");
    EXPECT_EQ(Reload(), EDescriptionSource::TempFolderCache);
}

TEST_F(CDXDSingletonSharedTempTest, LinkToATrustedCacheIsNotFollowed)
{
    EXPECT_EQ(Reload(), EDescriptionSource::Built);
    const std::filesystem::path real = QvTest::HostPath(TempCache());
    // The file keeps its content and owner and is reached through a link at its old name, so the
    // link itself is the one reason left to build again.
    std::filesystem::rename(real, QvTest::HostPath(u"C:\\Shared\\elsewhere.dxdc"));
    std::filesystem::create_symlink(QvTest::HostPath(u"C:\\Shared\\elsewhere.dxdc"), real);
    EXPECT_EQ(Reload(), EDescriptionSource::Built);
}

TEST_F(CDXDSingletonTest, PresetsMergeLastAndTheirFragmentIsDeleted)
{
    // The preset has to win over the description, whose own default for Duplex is None.
    WriteDriverFile(u"QVOffice.cfg", "[QV_Office_Driver]\r\nDuplex.enforced=1\r\n");
    EXPECT_EQ(Reload(), EDescriptionSource::Built);
    const auto description = CDXDSingleton::GetInstance().Get(Printer());
    DxdNodeRef duplex{};
    ASSERT_EQ(description->FindNode(nullptr, &duplex, "*Feature:", "Duplex"), S_OK);
    const char* option = nullptr;
    ASSERT_EQ(description->GetValueOf(&duplex, &option, nullptr, "*DefaultOption:", 0), S_OK);
    EXPECT_STREQ(option, "DuplexLongEdge");
    DxdNodeRef forced{};
    // Besides the default, the enforced preset adds a constraint entry named after the feature and
    // the option.
    EXPECT_EQ(description->FindNode(nullptr, &forced, "*ForcedConstraintsArray:",
                                    "PreConfig_Duplex_enforced_DuplexLongEdge"),
              S_OK);
    WCHAR temp[MAX_PATH + 1] = {};
    ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
    WIN32_FIND_DATAW found{};
    // The presets pass through a temporary file that must be gone after the build. FindFirstFileW
    // answers INVALID_HANDLE_VALUE when nothing matches the pattern.
    const HANDLE find = FindFirstFileW((std::u16string(temp) + u"DXD*.tmp").c_str(), &found);
    EXPECT_EQ(find, INVALID_HANDLE_VALUE);
    if (find != INVALID_HANDLE_VALUE)
        FindClose(find);
}

TEST_F(CDXDSingletonTest, CustomizationOfTheSameSizeChangesTheStamp)
{
    const CDxdFileInfo info(Printer());
    const std::u16string cfg = QvEmu::DriverFolder() + u"\\QVOffice.cfg";
    // Both values are three bytes long and differ in the last one, so a stamp made from the size
    // alone would not change.
    ASSERT_TRUE(SetPrinterDataBinaryTop(Printer(), u"CustomizeInfo", std::vector<BYTE>{1, 2, 3}));
    const uint32_t first = CDXDSingleton::GetInstance().ComputeStamp(info, cfg);
    ASSERT_TRUE(SetPrinterDataBinaryTop(Printer(), u"CustomizeInfo", std::vector<BYTE>{1, 2, 4}));
    EXPECT_NE(CDXDSingleton::GetInstance().ComputeStamp(info, cfg), first);
    // Touching the .cfg changes it too.
    const uint32_t before = CDXDSingleton::GetInstance().ComputeStamp(info, cfg);
    const HANDLE file =
        CreateFileW(cfg.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    const FILETIME later{0x0BADF00D, 0x01E00000};
    // Sets nothing but the last-write time; the content of the .cfg stays the same, yet the stamp
    // has to differ.
    ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &later));
    CloseHandle(file);
    EXPECT_NE(CDXDSingleton::GetInstance().ComputeStamp(info, cfg), before);
}

TEST_F(CDXDSingletonTest, PrintersWithDifferentCustomizationsGetTheirOwnDescription)
{
    HANDLE second = AddPrinter(u"QV Office 2", 0x40, PRINTER_ALL_ACCESS);
    ASSERT_NE(second, nullptr);
    auto& singleton = CDXDSingleton::GetInstance();
    const auto first = singleton.Get(Printer());
    // Compares the holders, not the contents: two printers with the same sources and no
    // customization get the very same object.
    EXPECT_EQ(singleton.Get(second), first); // same identity: shared

    const std::u16string custom = WriteDriverFile(
        u"custom.dxd", "*PDCTID: 0123abcd-0123-4567-89ab-ABCDEF012345\r\n*ModelID: 9\r\n"
                       "*Feature: Duplex\r\n{\r\n*CustomizedDefault: DuplexLongEdge\r\n}\r\n");
    std::map<std::string, std::string> defaults;
    // Stored for the second printer alone. The *CustomizedDefault line comes back in the map as
    // feature and option, here Duplex and DuplexLongEdge.
    ASSERT_EQ(singleton.ImportCustomization(second, custom, defaults), kImportStored);
    EXPECT_EQ(defaults, (std::map<std::string, std::string>{{"Duplex", "DuplexLongEdge"}}));
    const auto customized = singleton.Get(second);
    EXPECT_NE(customized, first);
    const char* model = nullptr;
    ASSERT_EQ(customized->GetValueOf(nullptr, &model, nullptr, "*ModelID:", 0), S_OK);
    EXPECT_STREQ(model, "9");
    // The import must not reach the first printer, which still gets the object it had.
    EXPECT_EQ(singleton.Get(Printer()), first);
    // Reload replaces the held one; the holder's object stays usable.
    ASSERT_TRUE(singleton.Reload(Printer()));
    EXPECT_NE(singleton.Get(Printer()), first);
    // E_INVALIDARG is the answer for a keyword that the description lacks. That the replaced
    // object gives it shows that it can still be queried.
    EXPECT_EQ(first->GetValueOf(nullptr, &model, nullptr, "*ModelID:", 0), E_INVALIDARG);
}

TEST_F(CDXDSingletonTest, ImportCustomizationAnswersItsStatusCodes)
{
    // A valid id has 36 characters in groups of 8-4-4-4-12, with hexadecimal digits in either
    // case. The misplaced '-' case keeps both the length and the number of hyphens, so it fails on
    // position alone.
    const struct
    {
        const char* pdctId;
        int32_t result;
    } cases[] = {
        {"0123abcd-0123-4567-89ab-ABCDEF012345", kImportStored},
        {"0123abcd-0123-4567-89ab-ABCDEF01234", kImportBadPdctId},   // 35 characters
        {"0123abcd-0123-4567-89ab-ABCDEF0123456", kImportBadPdctId}, // 37
        {"0123abcd0-123-4567-89ab-ABCDEF012345", kImportBadPdctId},  // misplaced '-'
        {"0123abcd-0123-4567-89ab-ABCDEF01234g", kImportBadPdctId},  // not hexadecimal
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pdctId);
        // Each case overwrites the same file, so the id is all that differs between them.
        const std::u16string path =
            WriteDriverFile(u"custom.dxd", std::string("*PDCTID: ") + c.pdctId + "\r\n");
        std::map<std::string, std::string> defaults;
        EXPECT_EQ(CDXDSingleton::GetInstance().ImportCustomization(Printer(), path, defaults),
                  c.result);
    }
    std::map<std::string, std::string> defaults;
    // The file is missing in both calls. With a null printer the answer is still kImportFailed, so
    // that check takes precedence over the missing file.
    EXPECT_EQ(CDXDSingleton::GetInstance().ImportCustomization(nullptr, u"C:\\x.dxd", defaults),
              kImportFailed);
    EXPECT_EQ(CDXDSingleton::GetInstance().ImportCustomization(Printer(), u"C:\\x.dxd", defaults),
              kImportFileMissing);
}

TEST_F(CDXDSingletonTest, RegistryKeyComesFromRegSubKey)
{
    // The *RegSubKey value is appended to "Software\".
    EXPECT_EQ(GetDriverRegistryKey(Printer()), u"Software\\Halden\\QVOffice");
    WriteDriverFile(u"QVOFFICE.DXD", "*Feature: Duplex\r\n{\r\n*Option: None\r\n}\r\n");
    // Without *RegSubKey a fixed fallback key is used. The edited file takes effect without an
    // explicit Reload.
    EXPECT_EQ(GetDriverRegistryKey(Printer()), u"Software\\Undefined\\Print Driver Data");
}

TEST_F(CDXDSingletonTest, DriverWithoutDescriptionRaisesAndBuildsAgainLater)
{
    // Leaves the .cfg as the driver's one file, and that does not count as a description source.
    RedeclareDriver({u"QVOffice.cfg"});
    try {
        (void)CDXDSingleton::GetInstance().Get(Printer());
        FAIL() << "no error";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), " is not found");
    }
    // The failure must not be remembered: once the source is declared again, the next Get builds
    // from it.
    RedeclareDriver({u"QVOFFICE.DXD", u"QVOffice.cfg"});
    EXPECT_EQ(Value("*RegSubKey:"), "Halden\\QVOffice");
}

TEST_F(CDXDSingletonTest, TextThatLooksCompiledRaisesAndIsNotCached)
{
    // Two NULs in front make a text file pass for an image; it must not load as an empty one.
    WriteDriverFile(u"QVOFFICE.DXD", std::string(2, '\0') + kDescription);
    try {
        (void)CDXDSingleton::GetInstance().Get(Printer());
        FAIL() << "no error";
    } catch (const std::invalid_argument& error) {
        // Compares the end of the message alone, which leaves the text in front of the file name
        // open.
        EXPECT_TRUE(std::string_view(error.what())
                        .ends_with("QVOFFICE.DXD is not a valid compiled description"))
            << error.what();
    }
    // A cache written for the rejected text could be served by a later load in place of the error.
    EXPECT_TRUE(QvTest::ReadHostFile(DriverCache()).empty());
    WriteDriverFile(u"QVOFFICE.DXD", kDescription);
    EXPECT_EQ(Value("*RegSubKey:"), "Halden\\QVOffice");
}

TEST_F(CDXDSingletonTest, FeatureDataCacheIdentifierAndValues)
{
    // Nothing is stored yet. A missing identifier matches 0 and no other stamp, and it needs no
    // check.
    EXPECT_TRUE(IsFeatureDataCacheIdCurrent(Printer(), 0));
    EXPECT_FALSE(IsFeatureDataCacheIdCurrent(Printer(), 5));
    EXPECT_TRUE(IsFeatureDataCacheIdChecked(Printer()));

    const BYTE record[12] = {3, 0, 0, 0, 1, 0, 32, 0, 2, 0, 1, 0x89}; // node 3, count 1, offset 32
    ASSERT_TRUE(WriteFeatureDataCacheValue(Printer(), u"FeatureDataCache_Devmode", record));
    ASSERT_TRUE(
        SetPrinterDataBinaryTop(Printer(), u"FeatureDataCache_ID", std::vector<BYTE>{5, 0, 0, 0}));
    EXPECT_TRUE(IsFeatureDataCacheIdCurrent(Printer(), 5));
    // Identifier 5 is now stored without a matching FeatureDataCache_ID_Check, so it counts as
    // current but not yet as checked.
    EXPECT_FALSE(IsFeatureDataCacheIdChecked(Printer()));
    DWORD size = 0;
    // The reader passes the stamp it expects. 4 differs from the stored 5, so the value is
    // withheld although it exists.
    EXPECT_EQ(ReadFeatureDataCacheValue(Printer(), u"FeatureDataCache_Devmode", size, 4), nullptr);
    const auto value = ReadFeatureDataCacheValue(Printer(), u"FeatureDataCache_Devmode", size, 5);
    ASSERT_NE(value, nullptr);
    // The 12 bytes of the record come back behind an 8-byte header, which makes 20.
    ASSERT_EQ(size, 20u);
    const BYTE expected[20] = {0, 0, 0, 0,                              // reserved
                               1, 0,                                    // format 1
                               8, 0,                                    // header size 8, reserved
                               3, 0, 0, 0, 1, 0, 32, 0, 2, 0, 1, 0x89}; // the record
    EXPECT_EQ(std::vector<BYTE>(value.get(), value.get() + size),
              std::vector<BYTE>(std::begin(expected), std::end(expected)));

    ASSERT_TRUE(SetPrinterDataBinaryTop(Printer(), u"FeatureDataCache_ID_Check",
                                        std::vector<BYTE>{5, 0, 0, 0}));
    // The check value now equals the identifier, which is what marks it as checked.
    EXPECT_TRUE(IsFeatureDataCacheIdChecked(Printer()));
    // A short identifier equals no stamp, and is not read beyond its end.
    ASSERT_TRUE(SetPrinterDataBinaryTop(Printer(), u"FeatureDataCache_ID", std::vector<BYTE>{5}));
    EXPECT_FALSE(IsFeatureDataCacheIdCurrent(Printer(), 5));
    // A one-byte identifier must not pass for a missing one, which would match 0.
    EXPECT_FALSE(IsFeatureDataCacheIdCurrent(Printer(), 0));
}

} // namespace
