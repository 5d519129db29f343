// Tests of the printer-wide storage class: the stored blob and its fallbacks, the accounting
// portal, and values carried over when the description changes.
#include "core/storage/CPreservation_PrinterData_PS.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/description/FeatureDataCacheValues.h"
#include "core/util/CByteWriter.h"
#include "core/util/HexText.h"
#include "core/util/PrinterData.h"
#include "core/util/TextConvert.h"
#include "platform/emu/EmuSpooler.h"
#include "tests/core/storage/StorageTestSupport.h"
#include "tests/core/util/PrinterFixture.h"

namespace {

using namespace Qvpf;
using Bytes = std::vector<BYTE>;

constexpr char16_t kSection[] = u"DriverSettings";
constexpr char16_t kBlobName[] = u"PackageData_DriverSettings_Ex";

// Copies LONG, Mode BYTE pick-one, Name STR(8), JobOwnerNamePassword_Admin CHAR(16) encrypted,
// AccountMode and PDLKind BYTE pick-one: 4 + 1 + 16 + 16 + 1 + 1 = 39 bytes; with `added` a WORD
// in front of them all (41 bytes), so that every offset moves.
std::string DescriptionText(const char* pdlKind, bool added)
{
    std::string text;
    if (added)
        text += "*Feature: Added\n{\n*OEMDataType: PRINTERDATA\n*DataType: WORD\n"
                "*DefaultOption: 7\n}\n";
    text += "*Feature: Copies\n{\n*OEMDataType: PRINTERDATA\n*DataType: LONG\n"
            "*DefaultOption: 1\n}\n"
            "*Feature: Mode\n{\n*OEMDataType: PRINTERDATA\n*InputType: PickOne\n*DataType: BYTE\n"
            "*DefaultOption: Off\n*Option: Off\n*Option: On\n}\n"
            "*Feature: Name\n{\n*OEMDataType: PRINTERDATA\n*DataType: STR(8)\n"
            "*DefaultOption: none\n}\n"
            "*Feature: JobOwnerNamePassword_Admin\n{\n*OEMDataType: PRINTERDATA\n"
            "*Security: Encrypt\n*DataType: CHAR(16)\n*DefaultOption: 0000\n}\n"
            "*Feature: AccountMode\n{\n*OEMDataType: PRINTERDATA\n*InputType: PickOne\n"
            "*DataType: BYTE\n*DefaultOption: Administrator\n*Option: Administrator\n"
            "*Option: User\n}\n"
            "*Feature: PDLKind\n{\n*OEMDataType: PRINTERDATA\n*InputType: PickOne\n"
            "*DataType: BYTE\n*DefaultOption: ";
    text += pdlKind;
    text += "\n*Option: PCL\n*Option: PS\n}\n"
            "*Feature: Elsewhere\n{\n*OEMDataType: OEMDM\n*DefaultOption: 0\n}\n";
    return text;
}

std::shared_ptr<CDeviceDescription_PlugIn_bin>
MakeDescription(int32_t stamp, const char* pdlKind = "PCL", bool added = false)
{
    auto description = QvTest::MakeTextDescription(DescriptionText(pdlKind, added));
    description->SetStamp(stamp);
    return description;
}

Bytes Masked(Bytes bytes)
{
    ApplyStoredBlobMask(bytes);
    return bytes;
}

// A storage object with its blob, set up as the settings container sets it up.
struct CInstance
{
    CPreservation_PrinterData_PS object;
    Bytes blob;
};

class CPreservationPrinterDataTest : public QvTest::CPrinterTest
{
protected:
    // Initialise, attach a zeroed blob of the layout size, make the layout caches current and,
    // when that worked, apply the carried-over values.
    // `printer` defaults to the fixture's printer, opened to administer.
    std::unique_ptr<CInstance> Open(const CDeviceDescription_PlugIn& description,
                                    HANDLE printer = nullptr)
    {
        if (printer == nullptr)
            printer = Printer();
        auto instance = std::make_unique<CInstance>();
        EXPECT_TRUE(instance->object.Initialize(&description, printer, "PRINTERDATA", nullptr,
                                                nullptr, true));
        EXPECT_TRUE(QvTest::AttachLayoutBlob(instance->object, instance->blob));
        const auto stamp = static_cast<uint32_t>(description.GetStamp());
        if (IsFeatureDataCacheIdCurrent(printer, stamp) || QvTest::ConfirmLayoutId(printer, stamp))
            instance->object.ApplyMigratedValues();
        return instance;
    }

    static std::string Get(CPreservation& object, const char* keyword)
    {
        return QvTest::GetText(object, keyword);
    }
    static void Set(CPreservation& object, const char* keyword, const char* text)
    {
        QvTest::SetText(object, keyword, text);
    }

    // The unmasked "PackageData_DriverSettings_Ex"; empty when there is none.
    Bytes StoredBlob() const
    {
        Bytes stored;
        if (GetPrinterDataBinaryVector(Printer(), kSection, kBlobName, stored))
            ApplyStoredBlobMask(stored);
        return stored;
    }

    bool HasValue(const char16_t* sub, const char16_t* name) const
    {
        Bytes value;
        std::vector<std::u16string> list;
        return GetPrinterDataBinaryVector(Printer(), sub, name, value) ||
               GetPrinterDataMultiString(Printer(), sub, name, list);
    }

    // Saves Copies 5, Mode On, Name abc, the password "secret" and AccountMode Administrator to
    // printer data.
    void SaveSample(const CDeviceDescription_PlugIn& description)
    {
        const auto first = Open(description);
        first->object.Load(Printer(), StoreMode::PrinterData, 0);
        Set(first->object, "Copies", "5");
        Set(first->object, "Mode", "On");
        Set(first->object, "Name", "abc");
        Set(first->object, "JobOwnerNamePassword_Admin", "secret");
        Set(first->object, "AccountMode", "Administrator");
        first->object.SaveAll(Printer(), StoreMode::PrinterData);
    }

    // The older generation of a layout of Copies LONG at 0 and Mode BYTE pick-one at 4, with
    // Copies 5 and Mode On stored, and no layout-cache identifier.
    void WriteOlderGeneration(size_t extraKeywords = 0, size_t extraBlobBytes = 0)
    {
        CByteWriter cache;
        const struct
        {
            uint32_t type, elementSize, count, offset;
            uint8_t pickOne;
        } records[] = {{2, 4, 1, 0, 0}, {7, 1, 1, 4, 1}};
        for (const auto& record : records) {
            for (int i = 0; i < 3; ++i)
                cache.WriteU32LE(0xDEADBEEF); // not read
            cache.WriteU32LE(record.type);
            cache.WriteU32LE(record.elementSize);
            cache.WriteU32LE(record.count);
            cache.WriteU32LE(record.offset);
            cache.WriteU8(record.pickOne);
            cache.WriteU8(0);
            cache.WriteU16LE(0);
        }
        const auto& bytes = cache.Bytes();
        ASSERT_TRUE(SetPrinterDataBinaryTop(
            Printer(), u"FeatureDataCache_PrinterData",
            std::span<const BYTE>(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size())));
        std::vector<std::u16string> keywords = {Utf8ToWide(ScrambleToBase64("Copies")),
                                                Utf8ToWide(ScrambleToBase64("Mode"))};
        for (size_t i = 0; i < extraKeywords; ++i)
            keywords.push_back(keywords[0]);
        ASSERT_TRUE(SetPrinterDataMultiString(Printer(), u"", u"DriverSettingsFeatureKeywordCache",
                                              keywords));
        Bytes blob = {5, 0, 0, 0, 2};
        blob.resize(blob.size() + extraBlobBytes, 0);
        ASSERT_TRUE(
            SetPrinterDataBinary(Printer(), kSection, u"PackageData_DriverSettings", Masked(blob)));
    }

    bool HasOlderGeneration() const
    {
        return HasValue(kSection, u"PackageData_DriverSettings") ||
               HasValue(u"", u"FeatureDataCache_PrinterData") ||
               HasValue(u"", u"DriverSettingsFeatureKeywordCache");
    }
};

TEST_F(CPreservationPrinterDataTest, SavedValuesComeBackFromTheStoredBlob)
{
    const auto description = MakeDescription(1);
    SaveSample(*description);
    EXPECT_EQ(StoredBlob().size(), 39u);

    const auto second = Open(*description);
    second->object.Load(Printer(), StoreMode::PrinterData, 0);
    // A change before the first read is not overwritten by the stored blob read for it.
    Set(second->object, "Copies", "9");
    EXPECT_EQ(Get(second->object, "Name"), "abc");
    EXPECT_EQ(second->object.GetValueState("Name"), ValueState::Loaded);
    EXPECT_EQ(Get(second->object, "Mode"), "On");
    EXPECT_EQ(Get(second->object, "JobOwnerNamePassword_Admin"), "secret");
    EXPECT_EQ(Get(second->object, "Copies"), "9");
    EXPECT_EQ(second->object.GetValueState("Copies"), ValueState::Changed);

    // Store kind 8 discards the change: the stored blob is read again.
    second->object.Load(Printer(), StoreMode::PrinterData, 8);
    EXPECT_EQ(Get(second->object, "Copies"), "5");
    EXPECT_EQ(second->object.GetValueState("Copies"), ValueState::Loaded);
}

TEST_F(CPreservationPrinterDataTest, BlobOfAnotherSizeFallsBackToSingleValuesAndDefaults)
{
    const auto description = MakeDescription(1);
    SaveSample(*description);
    const Bytes good = StoredBlob();
    ASSERT_TRUE(SetPrinterDataString(Printer(), kSection, u"Copies", u"7"));

    const Bytes shorter(good.begin(), good.end() - 1);
    Bytes longer = good;
    longer.push_back(0);
    for (const Bytes& stored : {shorter, longer}) {
        SCOPED_TRACE(stored.size());
        ASSERT_TRUE(SetPrinterDataBinary(Printer(), kSection, kBlobName, Masked(stored)));
        const auto instance = Open(*description);
        instance->object.Load(Printer(), StoreMode::PrinterData, 0);
        EXPECT_EQ(Get(instance->object, "Copies"), "7");
        EXPECT_EQ(instance->object.GetValueState("Copies"), ValueState::Loaded);
        EXPECT_EQ(Get(instance->object, "Name"), "none");
        EXPECT_EQ(instance->object.GetValueState("Name"), ValueState::LoadedDefault);
    }
}

TEST_F(CPreservationPrinterDataTest, OnlyPrinterDataReadsAndWritesTheStoredBlob)
{
    const auto description = MakeDescription(1);
    SaveSample(*description);
    const struct
    {
        StoreMode mode;
        const char* copies; // what a first read gives
    } cases[] = {
        {StoreMode::Defaults, "1"},
        {StoreMode::PerUser, "0"}, // no store: the zeroed blob
        {StoreMode::None, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        const auto instance = Open(*description);
        instance->object.Load(Printer(), c.mode, 0);
        EXPECT_EQ(Get(instance->object, "Copies"), c.copies);
        Set(instance->object, "Copies", "9");
        instance->object.SaveAll(Printer(), c.mode);
        EXPECT_EQ(StoredBlob()[0], 5);
    }
}

TEST_F(CPreservationPrinterDataTest, PostScriptModelsReadAccountValuesThroughThePortal)
{
    const struct
    {
        const char* pdlKind;
        const char* accountMode;
        int32_t stamp;
    } cases[] = {{"PS", "User", 1}, {"PCL", "Administrator", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pdlKind);
        const auto description = MakeDescription(c.stamp, c.pdlKind);
        SaveSample(*description);
        // The save committed the portal: "Administrator" publishes mode 0.
        DWORD published = 9;
        ASSERT_TRUE(GetPrinterDataDword(Printer(), u"", u"OEMJobAccountMode", published));
        EXPECT_EQ(published, 0u);

        // Another component switches accounting to users.
        ASSERT_TRUE(SetPrinterDataDword(Printer(), u"", u"OEMJobAccountMode", 1));
        const auto instance = Open(*description);
        instance->object.Load(Printer(), StoreMode::PrinterData, 0);
        EXPECT_EQ(Get(instance->object, "AccountMode"), c.accountMode);
        // The password is never published, so the portal does not hold it: the stored blob's
        // value stays.
        EXPECT_EQ(Get(instance->object, "JobOwnerNamePassword_Admin"), "secret");
        EXPECT_EQ(instance->object.GetValueState("JobOwnerNamePassword_Admin"), ValueState::Loaded);
        EXPECT_EQ(Get(instance->object, "Copies"), "5");
    }
}

TEST_F(CPreservationPrinterDataTest, DescriptionChangeCarriesValuesOverToTheNewLayout)
{
    SaveSample(*MakeDescription(1));

    // The new description adds a feature in front and so moves every value.
    const auto changed = MakeDescription(2, "PCL", true);
    const auto migrated = Open(*changed);
    EXPECT_EQ(migrated->object.GetLayoutSize(), 41u);
    EXPECT_EQ(StoredBlob().size(), 41u);

    const auto reopened = Open(*changed);
    reopened->object.Load(Printer(), StoreMode::PrinterData, 0);
    EXPECT_EQ(Get(reopened->object, "Added"), "7");
    EXPECT_EQ(Get(reopened->object, "Copies"), "5");
    EXPECT_EQ(Get(reopened->object, "Mode"), "On");
    EXPECT_EQ(Get(reopened->object, "Name"), "abc");
    EXPECT_EQ(Get(reopened->object, "JobOwnerNamePassword_Admin"), "secret");
}

TEST_F(CPreservationPrinterDataTest, OlderGenerationIsCarriedOverAndDeletedOnlyWithFullAccess)
{
    WriteOlderGeneration();
    const auto description = MakeDescription(2);

    // A normal user can neither delete it nor store the new layout; it stays for the next start.
    QvEmu::SetAdministrator(false);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    HANDLE user = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinterName), &user, &defaults));
    {
        const auto pending = Open(*description, user);
        EXPECT_TRUE(HasValue(kSection, u"PackageData_DriverSettings"));
        EXPECT_TRUE(HasValue(u"", u"FeatureDataCache_PrinterData"));
        EXPECT_TRUE(HasValue(u"", u"DriverSettingsFeatureKeywordCache"));
        EXPECT_TRUE(StoredBlob().empty());
        // The values were collected all the same; the container only holds them back.
        pending->object.ApplyMigratedValues();
        EXPECT_EQ(Get(pending->object, "Copies"), "5");
    }
    ClosePrinter(user);

    QvEmu::SetAdministrator(true);
    const auto migrated = Open(*description);
    EXPECT_FALSE(HasOlderGeneration());
    EXPECT_EQ(StoredBlob().size(), migrated->object.GetLayoutSize());

    const auto reopened = Open(*description);
    reopened->object.Load(Printer(), StoreMode::PrinterData, 0);
    EXPECT_EQ(Get(reopened->object, "Copies"), "5");
    EXPECT_EQ(Get(reopened->object, "Mode"), "On");
    EXPECT_EQ(Get(reopened->object, "Name"), "none");
}

TEST_F(CPreservationPrinterDataTest, InconsistentStoredLayoutCarriesNothingOver)
{
    const struct
    {
        const char* what;
        size_t extraKeywords;
        size_t extraBlobBytes;
        bool checkDisagrees;
    } cases[] = {
        {"a keyword more than records", 1, 0, false},
        {"a blob longer than the layout", 0, 1, false},
        {"identifier not confirmed by its check", 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a printer that has only the older generation.
        for (const char16_t* name :
             {u"FeatureDataCache_ID", u"FeatureDataCache_ID_Check",
              u"FeatureDataCache_PrinterData_Ex", u"DriverSettingsFeatureKeywordCache_Ex"})
            static_cast<void>(DeletePrinterDataValue(Printer(), u"", name));
        static_cast<void>(DeletePrinterDataValue(Printer(), kSection, kBlobName));
        WriteOlderGeneration(c.extraKeywords, c.extraBlobBytes);
        if (c.checkDisagrees) {
            ASSERT_TRUE(SetPrinterDataBinaryTop(Printer(), u"FeatureDataCache_ID_Check",
                                                Bytes{9, 0, 0, 0}));
        }

        const auto description = MakeDescription(2);
        const auto instance = Open(*description);
        EXPECT_TRUE(StoredBlob().empty());
        instance->object.Load(Printer(), StoreMode::PrinterData, 0);
        EXPECT_EQ(Get(instance->object, "Copies"), "1");
        EXPECT_EQ(Get(instance->object, "Mode"), "Off");
    }
}

} // namespace

namespace {

TEST_F(CPreservationPrinterDataTest, BlobSavedByAnotherProcessLaterDoesNotOverwriteAChange)
{
    const auto description = MakeDescription(1);
    const auto mine = Open(*description);
    mine->object.Load(Printer(), StoreMode::PrinterData, 0);
    EXPECT_EQ(Get(mine->object, "Copies"), "1"); // no stored blob yet: the default
    Set(mine->object, "Copies", "3");
    SaveSample(*description); // another process stores Copies 5
    EXPECT_EQ(Get(mine->object, "Copies"), "3");
    EXPECT_EQ(Get(mine->object, "Name"), "none");            // loaded one by one from now on
    mine->object.Load(Printer(), StoreMode::PrinterData, 8); // a reset looks again
    EXPECT_EQ(Get(mine->object, "Copies"), "5");
}

} // namespace
