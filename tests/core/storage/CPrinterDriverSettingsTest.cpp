// The settings container: store-mode tables, routing by row, the DEVMODE part, the layout identity.
#include "core/storage/CPrinterDriverSettings.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/description/FeatureDataCacheValues.h"
#include "core/storage/PerPrinterUserKey.h"
#include "core/util/CHandleOwner.h"
#include "core/util/CoreDriverKind.h"
#include "core/util/PrinterData.h"
#include "core/util/TextConvert.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuSpooler.h"
#include "tests/core/storage/StorageTestSupport.h"
#include "tests/core/util/PrinterFixture.h"

namespace {

using namespace Qvpf;

// One feature per row, in row order.
const char kDescription[] =
    "*Feature: Copies\n{\n*OEMDataType: OEMDM_MUST\n*DataType: WORD\n*DMOrder: 1\n"
    "*DefaultOption: 1\n}\n"
    "*Feature: PrinterPreference\n{\n*OEMDataType: OEMDM_MUST\n*DataType: BOOL\n*DMOrder: 2\n"
    "*DefaultOption: False\n}\n"
    "*Feature: DocPropFileName\n{\n*OEMDataType: OEMDM_MUST\n*DataType: STR(40)\n*DMOrder: 3\n"
    "*DefaultOption: \"\"\n}\n"
    "*Feature: StatusMonitor\n{\n*OEMDataType: PRINTERDATA\n*InputType: PickOne\n"
    "*DataType: BYTE\n*DefaultOption: On\n*Option: Off\n*Option: On\n}\n"
    "*Feature: MailNotify\n{\n*OEMDataType: EXTERNAL\n*Featuretype: DOC_PROPERTY\n"
    "*InputType: PickOne\n*DataType: BYTE\n*DefaultOption: Off\n*Option: Off\n*Option: On\n}\n"
    "*Feature: JobOwnerName\n{\n*OEMDataType: EXTERNAL\n*Featuretype: PRINTER_PROPERTY\n"
    "*DataType: STR(16)\n*DefaultOption: nobody\n}\n"
    "*Feature: JobOwnerPrompt\n{\n*OEMDataType: EXTERNAL\n*Featuretype: POPUP\n"
    "*DataType: BOOL\n*DefaultOption: True\n}\n"
    "*Feature: Watermark\n{\n*OEMDataType: OEMDM\n*DataType: STR(16)\n*DefaultOption: none\n}\n"
    "*Feature: SettingName\n{\n*OEMDataType: TEMPORARY\n*DataType: STR(16)\n"
    "*DefaultOption: \"\"\n}\n"
    "*Feature: FinisherUnit\n{\n*OEMDataType: EXTERNAL_PRINTERDATA\n"
    "*FeatureProperty: DEVICE_OPTIONS\n*InputType: PickOne\n*DataType: BYTE\n"
    "*DefaultOption: NotInstalled\n*Option: NotInstalled\n*Option: Installed\n}\n"
    "*Feature: SnmpCommunity\n{\n*OEMDataType: EXTERNAL_PRINTERDATA\n"
    "*FeatureProperty: DEVICE_COMMUNICATION\n*DataType: STR(16)\n*DefaultOption: public\n}\n";

// Layout of row 0: Copies (2 bytes), PrinterPreference (1), DocPropFileName (80).
constexpr uint32_t kDevmodeLayoutSize = 83;

// Gives each test a printer, a stamped description and a private part in memory. Containers from
// Make work directly on that part, so they share its bytes: what one writes to the DEVMODE row
// another can read. Tests that go through a real DEVMODE build a CDevmodeImage instead.
class CPrinterDriverSettingsTest : public QvTest::CPrinterTest
{
protected:
    // The base class comes first, as it provides the printer the containers are made for.
    void SetUp() override
    {
        CPrinterTest::SetUp();
        m_description = QvTest::MakeTextDescription(kDescription);
        // The stamp is the layout identity that a container records in printer data; the tests
        // look for this number there.
        m_description->SetStamp(0x1234);
        // Header plus the 83 bytes of row 0, all zero, so the byte right behind the header is the
        // low byte of Copies.
        m_part.assign(kPrivatePartHeaderSize + kDevmodeLayoutSize, 0);
    }
    void TearDown() override
    {
        // Some tests choose a core driver kind through this free function; the choice is not part
        // of the fixture and has to be put back for the next test.
        SetIsPostScriptCore(kCoreNotKnown);
        CPrinterTest::TearDown();
    }

    std::unique_ptr<CPrinterDriverSettings> Make()
    {
        // The container gets a bare pointer to the description, so m_description must stay in
        // place for as long as the container is used.
        return std::make_unique<CPrinterDriverSettings>(m_description.get(), Printer(), m_part);
    }

    // Reads without a DEVMODE, so row 0 answers from the attached private part. A failed read is
    // reported under its keyword and the test goes on with the text as it is.
    static std::string Get(CPrinterDriverSettings& settings, const char* keyword)
    {
        std::string text;
        EXPECT_EQ(settings.GetValue(nullptr, 0, keyword, text), S_OK) << keyword;
        return text;
    }

    // A container of the printer loads, changes the values and saves them as store kind 0.
    void SaveChanges(std::initializer_list<std::pair<const char*, const char*>> values)
    {
        // A refused value ends the helper before Save, because ASSERT returns from this function;
        // the calling test still goes on. The container is gone when the helper returns, so later
        // reads rely on what was stored.
        auto settings = Make();
        settings->Load(Printer(), 0);
        for (const auto& [keyword, text] : values)
            ASSERT_EQ(settings->SetValue(nullptr, 0, keyword, text), S_OK) << keyword;
        settings->Save(Printer(), 0);
    }

    // Tells just whether the value can be read; its bytes are dropped. The sub key is given
    // without the "PrinterDriverData" prefix that the raw spooler calls need.
    bool HasPrinterData(const std::u16string& sub, const std::u16string& name)
    {
        std::vector<BYTE> value;
        return GetPrinterDataBinaryVector(Printer(), sub, name, value);
    }

    // Replacing it frees the old description, so no container made over the old one may be in use
    // then.
    std::shared_ptr<CDeviceDescription_PlugIn_bin> m_description;
    // Stands in for the plug-in's part of a DEVMODE: the header, then the values of row 0.
    std::vector<BYTE> m_part;
};

// Pins the whole load and save tables. The position of a digit is the row and the digit is the
// mode as a number: under kind 9 the save string "777777700" gives rows 7 and 8 mode 0, printer
// data, and the other rows mode 7, which stores nothing. Kinds 10 and -1 stand for numbers outside
// the tables and must give mode 7 everywhere.
TEST(StoreModeTablesTest, EveryStoreKindGivesEachRowItsMode)
{
    // Rows 0 to 8 as digits; kinds without a line of their own give 7 everywhere.
    const struct
    {
        int32_t kind;
        const char* load;
        const char* save;
    } cases[] = {
        {0, "701117766", "707177766"},  {1, "700110766", "770770766"},
        {2, "701111766", "771771766"},  {3, "701114766", "771774766"},
        {4, "701114766", "777717766"},  {5, "277772777", "277772777"},
        {6, "999994999", "777774777"},  {7, "788888788", "700000700"},
        {8, "700000700", "700000700"},  {9, "777777777", "777777700"},
        {10, "777777777", "777777777"}, {-1, "777777777", "777777777"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        std::string load, save;
        for (int32_t row = 0; row < kStorageRowCount; ++row) {
            // The modes in the tables run from 0 to 9, so each becomes one character. Load kind 6
            // in row 5 is mode 4 and adds '4'.
            load += static_cast<char>('0' + static_cast<int>(LoadModeOf(c.kind, row)));
            save += static_cast<char>('0' + static_cast<int>(SaveModeOf(c.kind, row)));
        }
        EXPECT_EQ(load, c.load);
        EXPECT_EQ(save, c.save);
    }
}

// Checks the routing from keyword to row by state as well as by value: after the load a keyword
// counts as loaded in its own row and as NotLoaded in all others. Row 0 is tested apart because
// its values lie in the private part.
TEST_F(CPrinterDriverSettingsTest, EachFeatureAnswersFromTheRowOfItsClass)
{
    auto settings = Make();
    settings->Load(Printer(), 1);
    const struct
    {
        const char* keyword;
        int32_t row;
        const char* value;
    } cases[] = {
        {"StatusMonitor", 1, "On"},
        {"MailNotify", 2, "Off"},
        {"JobOwnerName", 3, "nobody"},
        {"JobOwnerPrompt", 4, "True"},
        {"Watermark", 5, "none"},
        {"SettingName", 6, ""},
        {"FinisherUnit", 7, "NotInstalled"},
        {"SnmpCommunity", 8, "public"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyword);
        EXPECT_EQ(Get(*settings, c.keyword), c.value);
        // Runs one past the last row on purpose: a row number outside the table must answer
        // NotLoaded too.
        for (int32_t row = 0; row <= kStorageRowCount; ++row)
            EXPECT_EQ(settings->GetValueState(row, c.keyword) != ValueState::NotLoaded,
                      row == c.row)
                << row;
    }
    // The DEVMODE row loads from nowhere outside favorites: its values are the private part's.
    m_part[kPrivatePartHeaderSize] = 5;
    // The byte was changed after the container was made and is still seen, so the container reads
    // the fixture's bytes and keeps no copy. Copies is a WORD with its low byte first, so the
    // single byte 5 reads as "5".
    EXPECT_EQ(Get(*settings, "Copies"), "5");
    // Reading the part does not mark the value as loaded; the state speaks of loads from a store.
    EXPECT_EQ(settings->GetValueState(0, "Copies"), ValueState::NotLoaded);
    EXPECT_EQ(settings->SetValue(nullptr, 0, "Copies", "3"), S_OK);
    // A write goes straight into the part, without a Save.
    EXPECT_EQ(m_part[kPrivatePartHeaderSize], 3);

    std::string text;
    EXPECT_EQ(settings->GetValue(nullptr, 0, "Unknown", text), E_FAIL);
    EXPECT_EQ(settings->SetValue(nullptr, 0, "Unknown", "1"), E_FAIL);
}

// A binary value is kept as text, two lower-case digits for each byte, in an ordinary string
// feature. Two bytes need four characters, so 0x0A and 0xB0 become "0ab0". The text interface can
// therefore see and change the same value.
TEST_F(CPrinterDriverSettingsTest, BinaryValuesTravelAsHexadecimalText)
{
    auto settings = Make();
    const BYTE bytes[] = {0x0A, 0xB0};
    ASSERT_EQ(settings->SetBinaryValue("Watermark", bytes, 2), S_OK);
    EXPECT_EQ(Get(*settings, "Watermark"), "0ab0");
    BYTE buffer[2] = {};
    // The size goes in as the room in the buffer and comes out as the room needed: 1 is refused
    // and becomes 2, and the next call succeeds with that.
    DWORD size = 1;
    EXPECT_EQ(settings->GetBinaryValue("Watermark", buffer, size), E_OUTOFMEMORY);
    EXPECT_EQ(size, 2u);
    ASSERT_EQ(settings->GetBinaryValue("Watermark", buffer, size), S_OK);
    EXPECT_EQ(std::memcmp(buffer, bytes, 2), 0);
    // Any text may be stored in the feature; it is the binary read that fails when the text is not
    // hexadecimal.
    ASSERT_EQ(settings->SetValue(nullptr, 0, "Watermark", "zz"), S_OK);
    EXPECT_EQ(settings->GetBinaryValue("Watermark", buffer, size), E_FAIL);
    EXPECT_EQ(settings->GetBinaryValue("Unknown", buffer, size), E_FAIL);
}

// The count lets a caller notice that values may have changed. It must stay put on reads and grow
// on each operation in the table, and two containers must not show the same count, or a caller
// could mistake one for the other.
TEST_F(CPrinterDriverSettingsTest, ChangeCountMovesWithWritesLoadsSavesAndNewPartsNotReads)
{
    auto settings = Make();
    auto other = Make();
    EXPECT_NE(settings->ChangeCount(), other->ChangeCount());

    // The count is kept across a text read and a binary read, one from the private part and one
    // from a storage row.
    uint64_t before = settings->ChangeCount();
    (void)Get(*settings, "Copies");
    BYTE buffer[8] = {};
    DWORD size = sizeof(buffer);
    (void)settings->GetBinaryValue("Watermark", buffer, size);
    EXPECT_EQ(settings->ChangeCount(), before) << "reads";

    const BYTE bytes[] = {0x0A};
    const struct
    {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"SetValue", [&] { (void)settings->SetValue(nullptr, 0, "Watermark", "x"); }},
        {"SetBinaryValue", [&] { (void)settings->SetBinaryValue("Watermark", bytes, 1); }},
        {"Load", [&] { (void)settings->Load(Printer(), 1); }},
        {"Save", [&] { (void)settings->Save(Printer(), 1); }},
        {"AttachPrivatePart", [&] { (void)settings->AttachPrivatePart(m_part); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        // Taken anew for each operation, so each has to move the count by itself and cannot pass
        // on the step of the one before.
        before = settings->ChangeCount();
        c.change();
        EXPECT_GT(settings->ChangeCount(), before);
        // One count for the process: a count never comes back on another container.
        EXPECT_NE(settings->ChangeCount(), other->ChangeCount());
    }
}

// A DEVMODE of the public fields, the core driver's block and our part.
struct CDevmodeImage
{
    // Owns the whole image. The pointer from Devmode() leads into this vector and is valid until
    // the vector is resized.
    std::vector<BYTE> bytes;
    DEVMODEW* Devmode() { return reinterpret_cast<DEVMODEW*>(bytes.data()); }
    DWORD Size() const { return static_cast<DWORD>(bytes.size()); }
};

// Lays out the public fields, the core block, our header and the 83 value bytes in that order. The
// core block carries its own size as a 16-bit word at sizeWordOffset, by which our part is found;
// the signature in our header then confirms the find.
CDevmodeImage MakeDevmode(uint16_t coreBlock, uint16_t sizeWordOffset, uint32_t signature)
{
    CDevmodeImage image;
    const uint16_t extra =
        static_cast<uint16_t>(coreBlock + kPrivatePartHeaderSize + kDevmodeLayoutSize);
    image.bytes.assign(sizeof(DEVMODEW) + extra, 0);
    image.Devmode()->dmSize = sizeof(DEVMODEW);
    image.Devmode()->dmDriverExtra = extra;
    // The word is written only if it lies inside the block: for a block of 24 and offset 8 it ends
    // at byte 10 and fits, for a block of 0 it is left out. The copy by memcpy needs no alignment.
    if (sizeWordOffset + 2u <= coreBlock)
        std::memcpy(&image.bytes[sizeof(DEVMODEW) + sizeWordOffset], &coreBlock, 2);
    std::memcpy(&image.bytes[sizeof(DEVMODEW) + coreBlock + kPrivatePartSignatureOffset],
                &signature, 4);
    return image;
}

// The core driver kind decides where the block's size word is read: at offset 8 for Unidrv and at
// 114 for PostScript. With the kind not known the part is not found, even in an image that is
// right for Unidrv, and a foreign signature is refused as well.
TEST_F(CPrinterDriverSettingsTest, DevmodePartIsFoundBehindTheCoreDriversBlock)
{
    auto settings = Make();
    const struct
    {
        int32_t core;
        uint16_t coreBlock;
        uint16_t sizeWordOffset;
        uint32_t signature;
        bool found;
    } cases[] = {
        {kUnidrvCore, 24, 8, kPrivatePartSignature, true},
        {kUnidrvCore, 0, 8, kPrivatePartSignature, true}, // no block: the part follows at once
        {kPostScriptCore, 120, 114, kPrivatePartSignature, true},
        {kUnidrvCore, 24, 8, 0x12345678, false}, // another plug-in's part
        {kCoreNotKnown, 24, 8, kPrivatePartSignature, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.coreBlock);
        // Must be set before the calls below, which depend on it to find the part.
        SetIsPostScriptCore(c.core);
        CDevmodeImage image = MakeDevmode(c.coreBlock, c.sizeWordOffset, c.signature);
        // With a DEVMODE given, row 0 is written to and read from that DEVMODE and not the
        // fixture's private part.
        const HRESULT set = settings->SetValue(image.Devmode(), image.Size(), "Copies", "7");
        std::string text;
        const HRESULT get = settings->GetValue(image.Devmode(), image.Size(), "Copies", text);
        // A found part needs both calls to succeed; for the other cases it is enough that one of
        // them fails.
        EXPECT_EQ(set == S_OK && get == S_OK, c.found);
        if (c.found) {
            EXPECT_EQ(text, "7");
            // Looks into the raw image, so a write to a wrong place could not hide behind a read
            // from the same wrong place. Copies comes first in the layout, right behind the
            // header.
            EXPECT_EQ(image.bytes[sizeof(DEVMODEW) + c.coreBlock + kPrivatePartHeaderSize], 7);
        }
        // Other rows do not depend on the DEVMODE.
        EXPECT_EQ(settings->GetValue(image.Devmode(), image.Size(), "Watermark", text), S_OK);
    }
}

// Three numbers in a DEVMODE can contradict the buffer: the driver extra, the core block's size
// word and the size the caller passes. Each is bent in turn, and the part must be found within the
// buffer or not at all.
TEST_F(CPrinterDriverSettingsTest, DevmodeSizesThatDoNotFitTheBufferAreRefused)
{
    SetIsPostScriptCore(kUnidrvCore);
    auto settings = Make();
    CDevmodeImage image = MakeDevmode(24, 8, kPrivatePartSignature);
    size_t offset = 0;
    EXPECT_TRUE(settings->LocateDevmodeBlob(image.Devmode(), image.Size(), 0, offset));
    // The image fits its buffer exactly, so a buffer one byte shorter must already be refused.
    EXPECT_FALSE(settings->LocateDevmodeBlob(image.Devmode(), image.Size() - 1, 0, offset));
    // A driver extra too small for the core block's size word: the part follows the public
    // fields.
    CDevmodeImage bare = MakeDevmode(0, 8, kPrivatePartSignature);
    bare.Devmode()->dmDriverExtra = 10;
    ASSERT_TRUE(settings->LocateDevmodeBlob(bare.Devmode(), bare.Size(), 0, offset));
    // The offset leads to the first value byte behind the header, not to the header itself.
    EXPECT_EQ(offset, sizeof(DEVMODEW) + kPrivatePartHeaderSize);
    image.Devmode()->dmDriverExtra = 10; // and there our part is not
    EXPECT_FALSE(settings->LocateDevmodeBlob(image.Devmode(), image.Size(), 0, offset));
    CDevmodeImage huge = MakeDevmode(24, 8, kPrivatePartSignature);
    // 0xFF00 is 65280, while the image holds the public fields, 24 bytes of core block and our
    // small part.
    const uint16_t bigBlock = 0xFF00; // a size word pointing far past the buffer
    std::memcpy(&huge.bytes[sizeof(DEVMODEW) + 8], &bigBlock, 2);
    EXPECT_FALSE(settings->LocateDevmodeBlob(huge.Devmode(), huge.Size(), 0, offset));
    // 40 bytes do not even cover the public fields of a DEVMODEW.
    EXPECT_FALSE(settings->LocateDevmodeBlob(image.Devmode(), 40, 0, offset));
    // A marker to show that the two calls below succeed without setting an offset.
    offset = 99;
    // No DEVMODE is not an error; reads and writes then use the attached private part, as the Get
    // helper does.
    EXPECT_TRUE(settings->LocateDevmodeBlob(nullptr, 0, 0, offset));
    // Row 1 does not live in the DEVMODE, so the size that was refused for row 0 does not matter
    // here.
    EXPECT_TRUE(settings->LocateDevmodeBlob(image.Devmode(), 40, 1, offset));
    EXPECT_EQ(offset, 99u);
}

// Each image is consistent in itself apart from its small dmSize, so the minimum is what separates
// the cases. One byte below it is refused and the minimum itself is accepted.
TEST_F(CPrinterDriverSettingsTest, PublicSizesBelowTheSpoolersMinimumAreRefusedUntouched)
{
    // A core block of 32 bytes and our part laid right behind dmSize bytes: with a tiny dmSize
    // the part would lie over dmDriverExtra and the other public fields.
    SetIsPostScriptCore(kUnidrvCore);
    auto settings = Make();
    constexpr uint16_t kCoreBlock = 32;
    const struct
    {
        uint16_t publicSize;
        bool found;
    } cases[] = {
        {0, false},
        {2, false},
        {kMinimumPublicDevmodeSize - 1, false},
        {kMinimumPublicDevmodeSize, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.publicSize);
        CDevmodeImage image;
        // Sized for a full DEVMODEW, so the part also lies inside the buffer when it is placed
        // behind a smaller dmSize, and the bounds checks alone would let it pass.
        image.bytes.assign(
            sizeof(DEVMODEW) + kCoreBlock + kPrivatePartHeaderSize + kDevmodeLayoutSize, 0);
        image.Devmode()->dmSize = c.publicSize;
        image.Devmode()->dmDriverExtra = static_cast<WORD>(image.bytes.size() - sizeof(DEVMODEW));
        // For a small dmSize the size word and the signature are written over the public fields,
        // just where a search that believed dmSize would look for them.
        std::memcpy(&image.bytes[c.publicSize + 8], &kCoreBlock, 2);
        std::memcpy(&image.bytes[c.publicSize + kCoreBlock + kPrivatePartSignatureOffset],
                    &kPrivatePartSignature, 4);
        // Taken once the image is complete, so the comparison covers every byte, public fields
        // included.
        const std::vector<BYTE> before = image.bytes;
        EXPECT_EQ(settings->SetValue(image.Devmode(), image.Size(), "Copies", "7") == S_OK,
                  c.found);
        if (c.found)
            EXPECT_EQ(image.bytes[c.publicSize + kCoreBlock + kPrivatePartHeaderSize], 7);
        else
            EXPECT_EQ(image.bytes, before);
    }
}

// Making a container is what records the description's stamp in printer data. With a handle opened
// for use only the container can still be made, but the stamp must not appear; with full rights it
// must.
TEST_F(CPrinterDriverSettingsTest, LayoutIdentityIsRecordedOnlyWithRightsToPrinterData)
{
    QvEmu::SetAdministrator(false);
    // OpenPrinterW takes a pointer to writable text, so the name is copied out of the constant
    // first.
    std::u16string name = kPrinterName;
    PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
    HANDLE user = nullptr;
    ASSERT_TRUE(OpenPrinterW(name.data(), &user, &use));
    {
        // The inner block ends the container before its printer handle is closed.
        CPrinterDriverSettings settings(m_description.get(), user, m_part);
    }
    ClosePrinter(user);
    // Asked through the fixture's own handle, so the missing stamp is not a matter of the limited
    // handle being unable to read it.
    EXPECT_FALSE(IsFeatureDataCacheIdCurrent(Printer(), 0x1234));

    QvEmu::SetAdministrator(true);
    {
        auto settings = Make();
    }
    EXPECT_TRUE(IsFeatureDataCacheIdCurrent(Printer(), 0x1234));
    EXPECT_TRUE(IsFeatureDataCacheIdChecked(Printer()));
}

// The layout caches are read once for all rows when a container is made: each container lays its
// rows out by the caches as they are then, whatever another program wrote since the last, in a
// key that fits the first read and in one that does not.
TEST_F(CPrinterDriverSettingsTest, EachContainerLaysItsRowsOutByTheCachesStoredWhenItIsMade)
{
    // The row of OEMDM features, with Watermark as its single one.
    constexpr int32_t kOemdmRow = 5;
    const std::u16string cacheName = u"FeatureDataCache_NonDev";
    std::vector<BYTE> built;
    {
        // The first container finds no cache yet and stores the one it builds; those bytes are the
        // model for the altered copies below.
        auto settings = Make();
        // 16 characters of 2 bytes each.
        EXPECT_EQ(settings->Storage(kOemdmRow).GetLayoutSize(), 32u); // Watermark, STR(16)
        ASSERT_TRUE(GetPrinterDataBinaryVector(Printer(), u"", cacheName, built));
        // 8 bytes in front and one record of 12 bytes, for the row's one feature.
        ASSERT_EQ(built.size(), 8u + 12u);
    }
    // The same record with half the elements: a layout the description would not give.
    std::vector<BYTE> halved = built;
    // Byte 4 of the record, behind the 8 bytes in front, is the low byte of the element count: 16
    // becomes 8, and 8 characters of 2 bytes give a row of 16 bytes.
    halved[8 + 4] = 8;
    // One byte short, so the value no longer holds a whole record.
    const std::vector<BYTE> damaged(built.begin(), built.end() - 1);
    for (const bool large : {false, true}) {
        SCOPED_TRACE(large ? "large key" : "small key");
        if (large) {
            // 64 KiB in the same key make it too large for the first read, so the second pass goes
            // the longer way.
            ASSERT_TRUE(
                SetPrinterDataBinaryTop(Printer(), u"Padding", std::vector<BYTE>(64 * 1024, 0x5A)));
        }
        ASSERT_TRUE(SetPrinterDataBinaryTop(Printer(), cacheName.c_str(), halved));
        // A well-formed cache is taken at its word: 16 bytes, where the description would give 32.
        // That is how the test can tell that the stored cache was used.
        EXPECT_EQ(Make()->Storage(kOemdmRow).GetLayoutSize(), 16u);
        ASSERT_TRUE(SetPrinterDataBinaryTop(Printer(), cacheName.c_str(), damaged));
        auto rebuilt = Make();
        // The damaged cache is dropped and the row laid out from the description again; the check
        // below sees that the good cache was also stored back, byte for byte.
        EXPECT_EQ(rebuilt->Storage(kOemdmRow).GetLayoutSize(), 32u);
        std::vector<BYTE> stored;
        ASSERT_TRUE(GetPrinterDataBinaryVector(Printer(), u"", cacheName, stored));
        EXPECT_EQ(stored, built);
        // Values must load over the rebuilt layout as well, in this row and in another one.
        rebuilt->Load(Printer(), 1);
        EXPECT_EQ(Get(*rebuilt, "Watermark"), "none");
        EXPECT_EQ(Get(*rebuilt, "StatusMonitor"), "On");
    }
}

// The container finds a keyword's row and slot in the tables its storage objects have now: one
// laid out again over another description is asked by its new slots.
TEST_F(CPrinterDriverSettingsTest, AStorageObjectLaidOutAgainIsAskedByItsNewSlots)
{
    constexpr int32_t kOemdmRow = 5;
    auto settings = Make();
    settings->Load(Printer(), 1);
    EXPECT_EQ(Get(*settings, "Watermark"), "none");
    // Banner sorts first but lies behind Watermark, outside the row's 32 bytes.
    const auto other = QvTest::MakeTextDescription(
        "*Feature: Watermark\n{\n*OEMDataType: OEMDM\n*DataType: STR(16)\n"
        "*DefaultOption: fresh\n}\n"
        "*Feature: Banner\n{\n*OEMDataType: OEMDM\n*DataType: STR(8)\n*DefaultOption: top\n}\n");
    other->SetStamp(0x4321);
    // A reference to the container's own object, so the changes below happen behind the
    // container's back.
    CPreservation& storage = settings->Storage(kOemdmRow);
    ASSERT_TRUE(storage.Clear());
    // The row now has a new table, but its blob still has the 32 bytes attached for the old
    // layout.
    ASSERT_TRUE(storage.Initialize(other.get(), Printer(), "OEMDM", nullptr, nullptr, false));
    // The new table's default shows that the container did not answer from a slot it had
    // remembered.
    EXPECT_EQ(Get(*settings, "Watermark"), "fresh");
    std::string text;
    // Watermark fills bytes 0 to 31 and Banner would take 32 to 47, so Banner is in the table but
    // has no room in the blob. It has to fail and not read past the end.
    EXPECT_EQ(settings->GetValue(nullptr, 0, "Banner", text), E_FAIL);
    ASSERT_TRUE(storage.Clear());
    // After Clear the row has no slots, so even a keyword known a moment ago is refused.
    EXPECT_EQ(settings->GetValue(nullptr, 0, "Watermark", text), E_FAIL);
}

// A new description adds a feature to row 1, so the stored values were saved under another layout.
// They must still reach their features, and the added feature must get its default.
TEST_F(CPrinterDriverSettingsTest, PrinterWideValuesCarryOverANewDescription)
{
    SaveChanges({{"StatusMonitor", "Off"}, {"FinisherUnit", "Installed"}});
    // The helper's container is already gone, so the old description can be released here.
    m_description = QvTest::MakeTextDescription(
        std::string(kDescription) +
        "*Feature: TrayCount\n{\n*OEMDataType: PRINTERDATA\n*DataType: DWORD\n"
        "*DefaultOption: 2\n}\n");
    m_description->SetStamp(0x5678);
    auto settings = Make();
    settings->Load(Printer(), 0);
    EXPECT_EQ(Get(*settings, "StatusMonitor"), "Off");
    EXPECT_EQ(Get(*settings, "TrayCount"), "2");
    EXPECT_EQ(Get(*settings, "FinisherUnit"), "Installed");
    // Making the second container replaced the recorded stamp with that of the new description.
    EXPECT_TRUE(IsFeatureDataCacheIdCurrent(Printer(), 0x5678));
}

// In the save table kind 9 gives mode 0 to rows 7 and 8 and mode 7 to the rest, so the change in
// row 1 has to stay unsaved.
TEST_F(CPrinterDriverSettingsTest, StoreKindNineSavesOnlyTheDeviceSettings)
{
    auto settings = Make();
    settings->Load(Printer(), 0);
    ASSERT_EQ(settings->SetValue(nullptr, 0, "StatusMonitor", "Off"), S_OK);
    ASSERT_EQ(settings->SetValue(nullptr, 0, "FinisherUnit", "Installed"), S_OK);
    settings->Save(Printer(), 10); // no such kind: nothing anywhere
    // Checked before the real save, as that one creates the value.
    EXPECT_FALSE(HasPrinterData(u"DriverSettings\\DeviceOptions", u"PackageData_DeviceOptions_Ex"));
    settings->Save(Printer(), 9);
    EXPECT_TRUE(HasPrinterData(u"DriverSettings\\DeviceOptions", u"PackageData_DeviceOptions_Ex"));
    // SnmpCommunity was not changed, yet its row is written: it was loaded in mode 6 and is saved
    // in mode 0, so this is not a save back into the same store.
    EXPECT_TRUE(HasPrinterData(u"DriverSettings\\DeviceCommunication",
                               u"PackageData_DeviceCommunication_Ex"));
    // StatusMonitor was set to "Off" but belongs to row 1, which this kind does not save.
    EXPECT_FALSE(HasPrinterData(u"DriverSettings", u"PackageData_DriverSettings_Ex"));
}

// A save into the store the values came from writes only the rows it changed: rows removed from
// printer data since (as another manager or an administrator may) are not written back.
TEST_F(CPrinterDriverSettingsTest, SaveWritesOnlyTheRowsItChanged)
{
    // Puts stored blobs in place for rows 7 and 8, so there is something to delete later.
    SaveChanges({{"FinisherUnit", "Installed"}, {"SnmpCommunity", "office"}});
    auto settings = Make();
    settings->Load(Printer(), 0);
    // Rows are loaded by reading them, so each of the three is read while its stored value still
    // exists.
    for (const char* keyword : {"StatusMonitor", "FinisherUnit", "SnmpCommunity"})
        (void)Get(*settings, keyword);
    const struct
    {
        std::u16string_view sub, name;
    } untouched[] = {
        {u"DriverSettings\\DeviceOptions", u"PackageData_DeviceOptions_Ex"},
        {u"DriverSettings\\DeviceCommunication", u"PackageData_DeviceCommunication_Ex"},
    };
    for (const auto& value : untouched) {
        // The raw spooler call needs the full key and terminated strings, and a string view does
        // not promise a terminator; hence the copies.
        const std::u16string key = u"PrinterDriverData\\" + std::u16string(value.sub);
        ASSERT_EQ(DeletePrinterDataExW(Printer(), key.c_str(), std::u16string(value.name).c_str()),
                  static_cast<DWORD>(ERROR_SUCCESS));
    }
    ASSERT_EQ(settings->SetValue(nullptr, 0, "StatusMonitor", "Off"), S_OK);
    settings->Save(Printer(), 0);
    for (const auto& value : untouched)
        EXPECT_FALSE(HasPrinterData(std::u16string(value.sub), std::u16string(value.name)))
            << "an unchanged row was written";
    // Shows that the save did happen, since the checks above would also pass if nothing had been
    // written.
    auto fresh = Make();
    fresh->Load(Printer(), 0);
    EXPECT_EQ(Get(*fresh, "StatusMonitor"), "Off");
}

// Kind 5 moves rows 0 and 5 to and from a favorite, here Copies and Watermark. The favorite's name
// is the value of SettingName in row 6, so it must be set before both Save and Load.
TEST_F(CPrinterDriverSettingsTest, FavoriteTakesItsNameFromTheTemporaryRow)
{
    auto settings = Make();
    settings->Load(Printer(), 0);
    ASSERT_EQ(settings->SetValue(nullptr, 0, "SettingName", "ab"), S_OK);
    ASSERT_EQ(settings->SetValue(nullptr, 0, "Watermark", "draft"), S_OK);
    ASSERT_EQ(settings->SetValue(nullptr, 0, "Copies", "4"), S_OK);
    settings->Save(Printer(), 5);
    std::u16string stored;
    // Each feature is stored as a string of its own under the favorite's sub key, whichever row it
    // comes from.
    ASSERT_TRUE(
        ReadPerPrinterUserString(Printer(), BuildFavoriteSubKey(u"ab"), u"Watermark", stored));
    EXPECT_EQ(stored, u"draft");
    ASSERT_TRUE(ReadPerPrinterUserString(Printer(), BuildFavoriteSubKey(u"ab"), u"Copies", stored));
    EXPECT_EQ(stored, u"4");

    auto other = Make();
    // The table gives row 6 mode 7 for this kind, so the name is not read from the favorite and
    // the new container has to be told it.
    ASSERT_EQ(other->SetValue(nullptr, 0, "SettingName", "ab"), S_OK);
    other->Load(Printer(), 5);
    EXPECT_EQ(Get(*other, "Watermark"), "draft");
    EXPECT_EQ(Get(*other, "Copies"), "4");
}

// For kind 6 the tables give row 5 mode 4, the document file. The load table gives the other rows
// mode 9, which leaves them alone, so unsaved changes there must outlive the load.
TEST_F(CPrinterDriverSettingsTest, StoreKindSixMovesOnlyTheNonDevRowToTheDocumentFile)
{
    auto settings = Make();
    settings->Load(Printer(), 0);
    // Names the file that the save and the load below use. The value belongs to row 0 and so lies
    // in the private part.
    ASSERT_EQ(settings->SetValue(nullptr, 0, "DocPropFileName", "C:\\doc.ini"), S_OK);
    ASSERT_EQ(settings->SetValue(nullptr, 0, "JobOwnerName", "carol"), S_OK);
    ASSERT_EQ(settings->SetValue(nullptr, 0, "Watermark", "copy"), S_OK);
    settings->Save(Printer(), 6);
    // Replaces the saved text in memory, so that "copy" can come back from the file alone.
    ASSERT_EQ(settings->SetValue(nullptr, 0, "Watermark", "other"), S_OK);
    settings->Load(Printer(), 6);
    EXPECT_EQ(Get(*settings, "Watermark"), "copy");     // read back from the file
    EXPECT_EQ(Get(*settings, "JobOwnerName"), "carol"); // kept: its mode did not change
    // Neither the save nor the load handled row 3, so its change is still waiting to be saved.
    EXPECT_EQ(settings->GetValueState(3, "JobOwnerName"), ValueState::Changed);
}

// Two containers of one printer, each changing a setting of its own in every shared row: the
// printer-wide blobs (rows 1, 7, 8) and a per-user row (3).
constexpr const char* kSharedRows[][3] = {
    {"PRINTERDATA", nullptr, nullptr},
    {"EXTERNAL", "PRINTER_PROPERTY", nullptr},
    {"EXTERNAL_PRINTERDATA", nullptr, "DEVICE_OPTIONS"},
    {"EXTERNAL_PRINTERDATA", nullptr, "DEVICE_COMMUNICATION"},
};

// Gives each owner one feature in each shared row, named by the owner and the index in
// kSharedRows, which is not the storage row: "A2" is owner A in DEVICE_OPTIONS, storage row 7. The
// owners' settings thus lie side by side in the same rows.
std::string SharedDescription(const std::vector<std::string>& owners)
{
    std::string text;
    for (size_t row = 0; row < std::size(kSharedRows); ++row) {
        for (const std::string& owner : owners) {
            text += "*Feature: " + owner + std::to_string(row) +
                    "\n{\n*OEMDataType: " + kSharedRows[row][0] + "\n";
            // A null entry means that the line is left out of the description, as not every class
            // needs it.
            if (kSharedRows[row][1] != nullptr)
                text += std::string("*Featuretype: ") + kSharedRows[row][1] + "\n";
            if (kSharedRows[row][2] != nullptr)
                text += std::string("*FeatureProperty: ") + kSharedRows[row][2] + "\n";
            // A lost change would read "unset", which no test writes as a value.
            text += "*DataType: STR(16)\n*DefaultOption: unset\n}\n";
        }
    }
    return text;
}

// A save writes only what its container changed, over the rows as stored when it saves: in every
// order of two containers' reads, changes and saves, both changes are kept.
// Values load from one read of each stored key; what another program stores meanwhile is seen
// by the next load and by every container opened after it.
TEST_F(CPrinterDriverSettingsTest, ValuesAnotherProgramStoresAreSeenAtTheNextLoad)
{
    auto settings = Make();
    settings->Load(Printer(), 1);
    const struct
    {
        const char* keyword;
        const char16_t* sub;
        const char* before;
        const char* after;
    } cases[] = {
        {"Watermark", u"NonDev", "none", "Draft"},
        {"FinisherUnit", u"DriverSettings\\DeviceOptions", "NotInstalled", "Installed"},
        {"SnmpCommunity", u"DriverSettings\\DeviceCommunication", "public", "private"},
    };
    // These reads make the container load the rows before the other handle writes to them.
    for (const auto& c : cases)
        EXPECT_EQ(Get(*settings, c.keyword), c.before) << c.keyword;

    std::u16string name = kPrinterName;
    // A second handle to the same printer plays the other program; its owner object closes it at
    // the end of the test.
    CPrinterHandle other;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), other.Out(), &defaults));
    for (const auto& c : cases)
        ASSERT_TRUE(
            SetPrinterDataString(other.Get(), c.sub, Utf8ToWide(c.keyword), Utf8ToWide(c.after)));

    // Loaded values stay what this load read until the next load reads them again.
    for (const auto& c : cases)
        EXPECT_EQ(Get(*settings, c.keyword), c.before) << c.keyword;
    // Kind 8 loads the three rows in mode 0. Row 5 had that mode under kind 1 already and rows 7
    // and 8 had mode 6, so a load must read again whether or not the mode of a row changes.
    settings->Load(Printer(), 8);
    for (const auto& c : cases)
        EXPECT_EQ(Get(*settings, c.keyword), c.after) << c.keyword << " after a reload";
    // Goes back to kind 1, so the new values must also be found in mode 6 for rows 7 and 8.
    auto fresh = Make();
    fresh->Load(Printer(), 1);
    for (const auto& c : cases)
        EXPECT_EQ(Get(*fresh, c.keyword), c.after) << c.keyword << " in a new container";
}

// Both containers load before either saves in many of these orders, so one that wrote back its
// whole row as it had read it would undo the other's change. All orders are run, since a loss may
// show in some of them only.
TEST_F(CPrinterDriverSettingsTest, SavesOfTwoContainersKeepEachOthersChangesInEveryOrder)
{
    const auto description = QvTest::MakeTextDescription(SharedDescription({"A", "B"}));
    // Needs no private part, as the shared description has no feature in row 0.
    const auto make = [&] {
        auto settings = std::make_unique<CPrinterDriverSettings>(description.get(), Printer());
        settings->Load(Printer(), 0);
        return settings;
    };
    // Every order of A's and B's three steps: 'r' reads its settings (which loads the rows),
    // 's' changes them, 'w' saves.
    std::vector<std::string> orders;
    // Bit i of the mask says whose turn step i is. Three of the six must be A's, which leaves 20
    // masks.
    for (unsigned mask = 0; mask < 64; ++mask) {
        if (std::popcount(mask) != 3)
            continue;
        std::string order;
        // Each counter walks through "rsw", so both owners keep their own order of read, set and
        // save. Mask 21, binary 010101, gives "ArBrAsBsAwBw".
        int a = 0;
        int b = 0;
        for (int i = 0; i < 6; ++i)
            order +=
                (mask >> i & 1) ? std::string("A") + "rsw"[a++] : std::string("B") + "rsw"[b++];
        orders.push_back(order);
    }
    ASSERT_EQ(orders.size(), 20u);
    for (size_t i = 0; i < orders.size(); ++i) {
        SCOPED_TRACE(orders[i]);
        // The printer keeps its data from one order to the next; with the tag a leftover such as
        // "A6" cannot pass for this order's "A7".
        const std::string tag = std::to_string(i);
        auto a = make();
        auto b = make();
        // An order is a string of pairs, owner and action, hence steps of two characters.
        for (size_t step = 0; step < orders[i].size(); step += 2) {
            const std::string owner(1, orders[i][step]);
            CPrinterDriverSettings& settings = owner == "A" ? *a : *b;
            for (size_t row = 0; row < std::size(kSharedRows); ++row) {
                const std::string keyword = owner + std::to_string(row);
                if (orders[i][step + 1] == 'r') {
                    (void)Get(settings, keyword.c_str());
                } else if (orders[i][step + 1] == 's') {
                    EXPECT_EQ(settings.SetValue(nullptr, 0, keyword.c_str(), owner + tag), S_OK);
                }
            }
            // Stands behind the loop over the rows: one save has to carry the changes of all four.
            if (orders[i][step + 1] == 'w')
                settings.Save(Printer(), 0);
        }
        // A new container reads what is stored, not what A or B still hold in memory.
        auto fresh = make();
        for (size_t row = 0; row < std::size(kSharedRows); ++row) {
            SCOPED_TRACE(row);
            for (const std::string owner : {"A", "B"})
                EXPECT_EQ(Get(*fresh, (owner + std::to_string(row)).c_str()), owner + tag);
        }
    }
}

// Seven containers on seven threads load the same rows, then each changes its own settings and
// saves at once: all seven changes are kept.
TEST_F(CPrinterDriverSettingsTest, ConcurrentSavesOfSevenContainersKeepEveryChange)
{
    // Seven owners in four rows make 28 settings that share the same stored values.
    const std::vector<std::string> owners = {"P", "Q", "R", "S", "T", "U", "V"};
    const auto description = QvTest::MakeTextDescription(SharedDescription(owners));
    std::vector<std::unique_ptr<CPrinterDriverSettings>> containers;
    // All containers load and read before the first thread starts, so each of them holds the rows
    // as they were before any change.
    for (size_t i = 0; i < owners.size(); ++i) {
        containers.push_back(
            std::make_unique<CPrinterDriverSettings>(description.get(), Printer()));
        containers.back()->Load(Printer(), 0);
        for (size_t row = 0; row < std::size(kSharedRows); ++row)
            (void)Get(*containers.back(), (owners[i] + std::to_string(row)).c_str());
    }
    std::vector<std::thread> threads;
    for (size_t i = 0; i < owners.size(); ++i) {
        // The index is captured by value because the loop moves on while the thread runs. Each
        // thread works on its own container, and the vector is not changed any more, so what the
        // threads share is the stored data.
        threads.emplace_back([&, i] {
            for (size_t row = 0; row < std::size(kSharedRows); ++row)
                (void)containers[i]->SetValue(nullptr, 0, (owners[i] + std::to_string(row)).c_str(),
                                              "set");
            containers[i]->Save(Printer(), 0);
        });
    }
    // All threads must end before the stored values are checked and before the containers they use
    // are destroyed; a std::thread destroyed without a join would end the program.
    for (std::thread& thread : threads)
        thread.join();
    CPrinterDriverSettings fresh(description.get(), Printer());
    fresh.Load(Printer(), 0);
    for (size_t row = 0; row < std::size(kSharedRows); ++row) {
        // Any owner whose save was overwritten by another shows up here as "unset", with its name
        // and row in the message.
        for (const std::string& owner : owners)
            EXPECT_EQ(Get(fresh, (owner + std::to_string(row)).c_str()), "set") << owner << row;
    }
}

} // namespace
