// The marking settings block: stored forms, round trips per location, fallbacks and bad stores.
#include "core/storage/CGmbInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/storage/PerPrinterUserKey.h"
#include "core/util/HexText.h"
#include "core/util/PrinterData.h"
#include "platform/WinIni.h"
#include "platform/emu/EmuSpooler.h"
#include "tests/core/util/PrinterFixture.h"
#include "tests/support/TestFiles.h"

namespace {

using namespace Qvpf;
using QvTest::WriteHostFile;

using Bytes = std::vector<BYTE>;

constexpr char16_t kIniPath[] = u"C:\\Users\\qv\\docprop.ini";
// Contains a zero byte, at which a text copy would stop, and bytes of 0x80 and above. The sum is 1
// + 0 + 254 + 61 + 128 = 444, and 444 - 256 = 188 = 0xBC is the checksum expected in the INI file.
const Bytes kBlock = {0x01, 0x00, 0xFE, 0x3D, 0x80};
// The per-user and printer blocks differ in content and length, so a loaded block tells which
// store it came from.
const Bytes kUserBlock = {0x0A, 0x0B};
const Bytes kPrinterBlock = {0x0C};
const Bytes kFailed = {0xEE, 0xFF}; // stands for a failed Load

// Makes a reader that succeeds with a fixed name. The path is captured by copy, so the reader can
// outlive the argument.
CGmbInfo::DocPropFileNameReader FileName(std::u16string path)
{
    return [path](std::u16string& name) {
        name = path;
        return true;
    };
}

class CGmbInfoTest : public QvTest::CPrinterTest
{
protected:
    void SetUp() override
    {
        // Overriding SetUp replaces the base one, so it has to be called here for the printer to
        // be ready.
        CPrinterTest::SetUp();
        // The per-user key lies below the description's `*RegSubKey:`.
        WriteDriverFile(u"QVOFFICE.DXD", "*RegSubKey: Halden\\QVOffice\r\n"
                                         "*Feature: Duplex\r\n{\r\n*Option: None\r\n}\r\n");
    }

    void Store(EGmbLocation location, const Bytes& block)
    {
        // A new object each time: Save writes just a block given to SetBlock, and nothing carries
        // over from an earlier store.
        CGmbInfo info(FileName(kIniPath));
        info.SetBlock(block);
        ASSERT_TRUE(info.Save(Printer(), location));
    }

    // The block a fresh object loads, or kFailed when Load fails (the block must then be empty).
    Bytes Loaded(EGmbLocation location, CGmbInfo::DocPropFileNameReader reader = FileName(kIniPath))
    {
        CGmbInfo info(std::move(reader));
        // Puts in a block first, so that the check after a failed Load proves the block was
        // emptied and was not empty all along.
        info.SetBlock({0x55});
        const bool read = info.Load(Printer(), location);
        if (!read) {
            EXPECT_TRUE(info.GetBlock().empty());
            return kFailed;
        }
        return info.GetBlock();
    }

    std::u16string IniText(const char16_t* key)
    {
        WCHAR text[64] = {};
        (void)GetPrivateProfileStringW(u"GMBInfo", WideToHex4(key).c_str(), u"<none>", text, 64,
                                       kIniPath);
        return text;
    }
};

// Printer data and the per-user key hold the same pair, a size and the plain bytes; the INI file
// holds both as text.
TEST_F(CGmbInfoTest, StoredForms)
{
    Store(EGmbLocation::PrinterData, kBlock);
    Store(EGmbLocation::PerUser, kBlock);
    WriteHostFile(kIniPath, "");
    Store(EGmbLocation::DocPropIni, kBlock);

    DWORD size = 0;
    Bytes bytes;
    EXPECT_TRUE(GetPrinterDataDword(Printer(), u"GMBInfo", u"GMBInfoSize", size));
    EXPECT_TRUE(GetPrinterDataBinaryVector(Printer(), u"GMBInfo", u"GMBInfo", bytes));
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(bytes, kBlock);

    // Cleared so that the size just read from printer data cannot pass for the per-user one.
    size = 0;
    EXPECT_TRUE(ReadPerPrinterUserDword(Printer(), u"GMBInfo", u"GMBInfoSize", size));
    EXPECT_TRUE(ReadPerPrinterUserBinary(Printer(), u"GMBInfo", u"GMBInfo", bytes));
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(bytes, kBlock);

    // Key names and the size text are WideToHex4 digits; the section name is plain.
    EXPECT_EQ(IniText(u"GMBInfoSize"), u"0035");
    // The struct form: upper-case digits and the checksum 0xBC (sum of the bytes mod 256).
    EXPECT_EQ(IniText(u"GMBInfo"), u"0100FE3D80BC");
}

// The last row saves to the INI file and loads through the load-only location, which must read the
// same entries.
TEST_F(CGmbInfoTest, RoundTripsAtEachLocation)
{
    const struct
    {
        EGmbLocation save;
        EGmbLocation load;
    } cases[] = {
        {EGmbLocation::PrinterData, EGmbLocation::PrinterData},
        {EGmbLocation::PerUser, EGmbLocation::PerUser},
        {EGmbLocation::DocPropIni, EGmbLocation::DocPropIni},
        {EGmbLocation::DocPropIni, EGmbLocation::DocPropIniLoadOnly},
    };
    WriteHostFile(kIniPath, "");
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // Blocks of their own per case, so that a fallback to another store shows.
        const BYTE mark = static_cast<BYTE>(i);
        const Bytes first = {0x01, 0x00, 0xFE, 0x3D, 0x80, mark};
        const Bytes second = {0x42, mark}; // a shorter block replaces the first whole
        Store(cases[i].save, first);
        EXPECT_EQ(Loaded(cases[i].load), first);
        Store(cases[i].save, second);
        EXPECT_EQ(Loaded(cases[i].load), second);
    }
}

// With no block set, Save succeeds and writes nothing, so callers may call it without asking
// first. An empty store would otherwise be filled with an empty block.
TEST_F(CGmbInfoTest, SaveWritesNothingBeforeSetBlock)
{
    WriteHostFile(kIniPath, "");
    CGmbInfo fresh(FileName(kIniPath));
    EXPECT_TRUE(fresh.Save(Printer(), EGmbLocation::PrinterData));
    EXPECT_EQ(Loaded(EGmbLocation::PrinterData), kFailed);

    // A loaded block is not a block set: it goes nowhere else.
    Store(EGmbLocation::PrinterData, kPrinterBlock);
    CGmbInfo loaded(FileName(kIniPath));
    ASSERT_TRUE(loaded.Load(Printer(), EGmbLocation::PrinterData));
    // If a loaded block counted as set, these two calls would copy the printer's settings into the
    // user's own stores.
    EXPECT_TRUE(loaded.Save(Printer(), EGmbLocation::PerUser));
    EXPECT_TRUE(loaded.Save(Printer(), EGmbLocation::DocPropIni));
    DWORD size = 0;
    EXPECT_FALSE(ReadPerPrinterUserDword(Printer(), u"GMBInfo", u"GMBInfoSize", size));
    EXPECT_EQ(QvTest::ReadHostFile(kIniPath), "");
}

// A Save to one of these values reports success but changes no store; the INI file and printer
// data are checked after the loop.
TEST_F(CGmbInfoTest, LocationsThatStoreNothing)
{
    Store(EGmbLocation::PrinterData, kPrinterBlock);
    WriteHostFile(kIniPath, "");
    for (int32_t location : {0, 4, 5, -1}) {
        SCOPED_TRACE(location);
        CGmbInfo info(FileName(kIniPath));
        info.SetBlock(kBlock);
        EXPECT_TRUE(info.Save(Printer(), static_cast<EGmbLocation>(location)));
        if (location != 4) {
            // Success with an empty block: Load does not fall back to the printer's copy stored
            // above for these values.
            EXPECT_TRUE(info.Load(Printer(), static_cast<EGmbLocation>(location)));
            EXPECT_TRUE(info.GetBlock().empty());
        }
    }
    EXPECT_EQ(QvTest::ReadHostFile(kIniPath), "");
    EXPECT_EQ(Loaded(EGmbLocation::PrinterData), kPrinterBlock);
}

// Three steps: no copy anywhere fails, a printer copy alone is used, and a per-user copy is
// preferred once there is one.
TEST_F(CGmbInfoTest, LoadFallsBackFromUserToPrinterData)
{
    EXPECT_EQ(Loaded(EGmbLocation::PerUser), kFailed);
    Store(EGmbLocation::PrinterData, kPrinterBlock);
    EXPECT_EQ(Loaded(EGmbLocation::PerUser), kPrinterBlock);
    Store(EGmbLocation::PerUser, kUserBlock);
    EXPECT_EQ(Loaded(EGmbLocation::PerUser), kUserBlock);
    EXPECT_EQ(Loaded(EGmbLocation::PrinterData), kPrinterBlock); // never the other way
}

TEST_F(CGmbInfoTest, UnusableIniFileReadsThePerUserCopy)
{
    Store(EGmbLocation::PerUser, kUserBlock);
    // Both lower stores are filled, so the result also shows the order: the per-user copy comes
    // before printer data.
    Store(EGmbLocation::PrinterData, kPrinterBlock);
    WriteHostFile(u"C:\\Users\\qv\\empty.ini", "");
    const struct
    {
        const char* name;
        // May be empty, as in the first row; Load must check for that, since calling an empty
        // std::function throws.
        CGmbInfo::DocPropFileNameReader reader;
    } cases[] = {
        {"no reader", nullptr},
        {"reader fails", [](std::u16string&) { return false; }},
        {"empty name", FileName(u"")},
        {"named pipe", FileName(u"\\\\.\\PIPE\\docprop")},
        {"missing file", FileName(u"C:\\Users\\qv\\missing.ini")},
        {"empty file", FileName(u"C:\\Users\\qv\\empty.ini")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Loaded(EGmbLocation::DocPropIni, c.reader), kUserBlock);
        EXPECT_EQ(Loaded(EGmbLocation::DocPropIniLoadOnly, c.reader), kUserBlock);
    }
}

TEST_F(CGmbInfoTest, BadIniContentReadsThePerUserCopy)
{
    Store(EGmbLocation::PerUser, kUserBlock);
    // Key names as the INI file holds them, four hex digits for each character, so 'G' is 0047.
    const std::string sizeKey = "0047004d00420049006e0066006f00530069007a0065";
    const std::string blockKey = "0047004d00420049006e0066006f";
    // Sizes are hex text too: 0033 is "3", 002d0031 is "-1", and the run of 0039 is a number of
    // nines above 4294967295. The good block is the bytes 1, 2, 3 and the checksum 1 + 2 + 3 = 6,
    // so sizes 2 and 4 disagree with it and a last byte of 07 breaks the checksum.
    const struct
    {
        const char* name;
        std::string content;
    } cases[] = {
        {"other section", "[Other]\r\n" + sizeKey + "=0033\r\n" + blockKey + "=01020306\r\n"},
        {"size not hex4", "[GMBInfo]\r\n" + sizeKey + "=3\r\n" + blockKey + "=01020306\r\n"},
        {"size undecodable", "[GMBInfo]\r\n" + sizeKey + "=00zz\r\n" + blockKey + "=01020306\r\n"},
        {"size empty", "[GMBInfo]\r\n" + sizeKey + "=\r\n" + blockKey + "=01020306\r\n"},
        {"size not decimal", "[GMBInfo]\r\n" + sizeKey + "=002d0031\r\n" + blockKey + "=0102\r\n"},
        {"size over 32 bits",
         "[GMBInfo]\r\n" + sizeKey + "=0039003900390039003900390039003900390039\r\n"},
        {"no block", "[GMBInfo]\r\n" + sizeKey + "=0033\r\n"},
        {"block longer", "[GMBInfo]\r\n" + sizeKey + "=0032\r\n" + blockKey + "=01020306\r\n"},
        {"block shorter", "[GMBInfo]\r\n" + sizeKey + "=0034\r\n" + blockKey + "=01020306\r\n"},
        {"bad checksum", "[GMBInfo]\r\n" + sizeKey + "=0033\r\n" + blockKey + "=01020307\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteHostFile(kIniPath, c.content);
        EXPECT_EQ(Loaded(EGmbLocation::DocPropIni), kUserBlock);
    }
    // The same file with a sound block is read from the file.
    WriteHostFile(kIniPath, "[GMBInfo]\r\n" + sizeKey + "=0033\r\n" + blockKey + "=01020306\r\n");
    // Shows that the key names and layout used in the rows are right, so each row above fails for
    // the one thing it changes.
    EXPECT_EQ(Loaded(EGmbLocation::DocPropIni), (Bytes{1, 2, 3}));
}

TEST_F(CGmbInfoTest, SizeThatDisagreesWithTheStoredBlockFailsTheRead)
{
    Store(EGmbLocation::PrinterData, kPrinterBlock);
    // The stored block has 5 bytes: the sizes are zero, one too few, one too many and the largest
    // DWORD, which must not be taken as a length to read or allocate.
    for (DWORD size : {0u, 4u, 6u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(size);
        ASSERT_TRUE(SetPrinterDataBinary(Printer(), u"GMBInfo", u"GMBInfo", kBlock));
        ASSERT_TRUE(SetPrinterDataDword(Printer(), u"GMBInfo", u"GMBInfoSize", size));
        EXPECT_EQ(Loaded(EGmbLocation::PrinterData), kFailed);

        // A bad per-user copy gives way to printer data.
        ASSERT_TRUE(SetPrinterDataDword(Printer(), u"GMBInfo", u"GMBInfoSize", 5));
        ASSERT_TRUE(WritePerPrinterUserBinary(Printer(), u"GMBInfo", u"GMBInfo", kUserBlock));
        // None of these sizes is 2, the length of kUserBlock, so the per-user copy is bad in each
        // round. The printer's size was put back to 5 first, as the fallback needs a sound copy to
        // reach.
        ASSERT_TRUE(WritePerPrinterUserDword(Printer(), u"GMBInfo", u"GMBInfoSize", size));
        EXPECT_EQ(Loaded(EGmbLocation::PerUser), kBlock);
    }
}

TEST_F(CGmbInfoTest, LoadEmptiesTheBlockFirst)
{
    Store(EGmbLocation::PrinterData, kPrinterBlock);
    // No file name reader is needed, because printer data is read without asking for the INI file.
    CGmbInfo info(nullptr);
    ASSERT_TRUE(info.Load(Printer(), EGmbLocation::PrinterData));
    // Removes the bytes but leaves the size value, so the second Load finds half a pair. The block
    // from the first Load must not remain, or a caller could take it for current.
    ASSERT_TRUE(DeletePrinterDataValue(Printer(), u"GMBInfo", u"GMBInfo"));
    EXPECT_FALSE(info.Load(Printer(), EGmbLocation::PrinterData));
    EXPECT_TRUE(info.GetBlock().empty());
}

TEST_F(CGmbInfoTest, SaveFailures)
{
    // The pipe prefix is in lower case here and in upper case in the fallback test, so the check
    // must ignore case.
    CGmbInfo info(FileName(u"\\\\.\\pipe\\docprop"));
    info.SetBlock(kBlock);
    EXPECT_FALSE(info.Save(Printer(), EGmbLocation::DocPropIni));
    // The same unusable name does no harm here: a save to the load-only location writes nothing
    // and so cannot fail.
    EXPECT_TRUE(info.Save(Printer(), EGmbLocation::DocPropIniLoadOnly));

    CGmbInfo noName(nullptr);
    noName.SetBlock(kBlock);
    // Without a reader there is no file to write to. Save reports this and does not fall back to
    // another store as Load does.
    EXPECT_FALSE(noName.Save(Printer(), EGmbLocation::DocPropIni));

    // A folder that does not exist: the size text cannot be written.
    CGmbInfo noFolder(FileName(u"C:\\Missing\\Folder\\docprop.ini"));
    noFolder.SetBlock(kBlock);
    EXPECT_FALSE(noFolder.Save(Printer(), EGmbLocation::DocPropIni));

    // A normal user cannot change printer data.
    QvEmu::SetAdministrator(false);
    HANDLE user = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinterName), &user, &defaults));
    // The object still has its block set, so the failure comes from the user's rights and not from
    // having nothing to write.
    EXPECT_FALSE(info.Save(user, EGmbLocation::PrinterData));
    ClosePrinter(user);
    // The refused save must not leave a readable copy behind.
    EXPECT_EQ(Loaded(EGmbLocation::PrinterData), kFailed);
}

} // namespace
