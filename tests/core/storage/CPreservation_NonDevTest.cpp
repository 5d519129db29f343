// Tests of the "NonDev" storage class: the "PrinterPreference" rule and its per-user value cache,
// the special-pages setting in binary form and its one-time conversion, favorites and the
// document-property INI file.
#include "core/storage/CPreservation_NonDev.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/description/CDeviceDescription_PlugIn_bin.h"
#include "core/storage/PerPrinterUserKey.h"
#include "core/util/HexText.h"
#include "core/util/PrinterData.h"
#include "platform/WinIni.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuSpooler.h"
#include "tests/core/storage/StorageTestSupport.h"
#include "tests/core/util/PrinterFixture.h"

namespace {

using namespace Qvpf;
using Bytes = std::vector<BYTE>;
using Description = std::shared_ptr<CDeviceDescription_PlugIn_bin>;

// Runs CPreservation_NonDev against an emulated printer: the tests seed printer data, per-user
// values or an INI file, then compare what the object returns or stores. Context values such as
// "PrinterPreference", "SettingName" and "DocPropFileName" decide which store answers. Load only
// prepares a mode; a value is fetched at its first Get, so the order of seeding, Load and Get
// matters. Most tests go through CSettings, whose constructor already runs Initialize and with it
// the special-pages conversion, so text meant to be converted must be in place before the object
// is built.
constexpr char16_t kNonDev[] = u"NonDev";
constexpr char16_t kBinary[] = u"SpecialPagesSummary_Ex";
constexpr char16_t kText[] = u"SpecialPagesSummary";
// Stored as four little-endian bytes, 0x1234 is 34 12 00 00, the form the conversion test writes
// to "FeatureDataCache_ID" to make the description count as unchanged.
constexpr int32_t kStamp = 0x1234;

// Each default differs from the values the tests store, so a result shows which source answered:
// "Off" or "1" can only be a default. BYTE(4) takes eight hexadecimal digits as text.
constexpr char kFeatures[] =
    "*Feature: Stapling\n{\n*OEMDataType: OEMDM\n*InputType: PickOne\n*DataType: BYTE\n"
    "*DefaultOption: Off\n*Option: Off\n*Option: Left\n*Option: Right\n}\n"
    "*Feature: Copies\n{\n*OEMDataType: OEMDM\n*DataType: DWORD\n*DefaultOption: 1\n}\n"
    "*Feature: Sort\n{\n*OEMDataType: OEMDM\n*DataType: DWORD\n*DefaultOption: 0\n}\n"
    "*Feature: SpecialPagesSummary\n{\n*OEMDataType: OEMDM\n*DataType: BYTE(4)\n"
    "*DefaultOption: 00000000\n}\n";

// A storage object set up as the settings container does it: initialised, the layout
// identifier confirmed in printer data, a blob of the layout size attached.
class CSettings : public QvTest::CStorageObject<CPreservation_NonDev>
{
public:
    // The order matters: Initialize must still see the old identifier to notice a changed
    // description, and the identifier is confirmed only afterwards.
    CSettings(const Description& description, HANDLE printer) : CStorageObject(description)
    {
        EXPECT_TRUE(
            m_object.Initialize(m_description.get(), printer, "OEMDM", nullptr, nullptr, true));
        // The result is dropped on purpose, because a handle opened only for use cannot write the
        // identifier and the tests build objects with such a handle too.
        static_cast<void>(
            QvTest::ConfirmLayoutId(printer, static_cast<uint32_t>(m_description->GetStamp())));
        EXPECT_TRUE(AttachLayoutBlob());
    }
};

class CPreservation_NonDevTest : public QvTest::CStoragePrinterTest
{
protected:
    void SetUp() override
    {
        CStoragePrinterTest::SetUp();
        m_description = QvTest::MakeTextDescription(kFeatures);
        m_description->SetStamp(kStamp);
    }

    // Printer data of section "NonDev".
    void SetPrinterText(const std::u16string& name, const std::u16string& text)
    {
        // The qualified call is needed: this two-argument function hides the base's three-argument
        // one, so an unqualified call would not compile.
        CStoragePrinterTest::SetPrinterText(kNonDev, name, text);
    }
    std::u16string PrinterText(const std::u16string& name)
    {
        return CStoragePrinterTest::PrinterText(kNonDev, name);
    }
    Bytes PrinterBinary(const std::u16string& name)
    {
        return CStoragePrinterTest::PrinterBinary(kNonDev, name);
    }

    Description m_description;
};

TEST_F(CPreservation_NonDevTest, PerUserValuesApplyOnlyWhenPrinterPreferenceIsTrue)
{
    SetPrinterText(u"Stapling", u"Left");
    SetPrinterText(u"Copies", u"3");
    SetUserText(kNonDev, u"Stapling", u"Right");

    // "true" in lower case must behave like "False": the comparison is exact, and only "True" lets
    // the per-user "Right" win over the printer's "Left".
    const struct
    {
        const char16_t* preference; // null: no context value
        const char* stapling;
    } cases[] = {{nullptr, "Left"}, {u"False", "Left"}, {u"true", "Left"}, {u"True", "Right"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stapling);
        // A new object for each case, so that no value or context value is left from the previous
        // one.
        CSettings settings(m_description, Printer());
        if (c.preference != nullptr)
            settings.Object().SetContextValue(u"PrinterPreference", c.preference);
        settings.Load(Printer(), StoreMode::PerUser);
        EXPECT_EQ(settings.Get("Stapling"), c.stapling);
        // The outcome belongs to the latest fetch, so it is checked right after a Get: Loaded
        // here, and LoadedDefault below once "Sort", which has no stored value, was read.
        EXPECT_EQ(settings.Object().GetLoadOutcome(), ValueState::Loaded);
        // No per-user value: printer data answers, and without either the default.
        EXPECT_EQ(settings.Get("Copies"), "3");
        EXPECT_EQ(settings.Get("Sort"), "0");
        EXPECT_EQ(settings.Object().GetLoadOutcome(), ValueState::LoadedDefault);
    }
}

TEST_F(CPreservation_NonDevTest, PerUserCacheHoldsTheKeyAsReadUntilTheNextLoad)
{
    SetUserText(kNonDev, u"Stapling", u"Right");
    SetUserText(kNonDev, u"Copies", u"7");
    CSettings settings(m_description, Printer());
    settings.Object().SetContextValue(u"PrinterPreference", u"True");
    settings.Load(Printer(), StoreMode::PerUser);
    // This first per-user read takes in the whole key, "Copies" included, so the cache now holds
    // 7.
    EXPECT_EQ(settings.Get("Stapling"), "Right");

    // Written behind the object's back. Get must go on answering 7, since neither the loaded value
    // nor the cached key is refreshed by a read.
    SetUserText(kNonDev, u"Copies", u"9");
    EXPECT_EQ(settings.Get("Copies"), "7");

    // Store kind 8 drops the loaded values and the cached key, although the mode is the same as
    // before; the next Get finds 9.
    settings.Load(Printer(), StoreMode::PerUser, 8);
    EXPECT_EQ(settings.Get("Copies"), "9");
}

TEST_F(CPreservation_NonDevTest, StoreKindSixReloadsEveryValue)
{
    SetPrinterText(u"Copies", u"3");
    CSettings settings(m_description, Printer());
    settings.Load(Printer(), StoreMode::PrinterData);
    settings.Set("Copies", "5");
    // Kind 0 with an unchanged mode keeps what is in memory, so the unsaved 5 survives this Load.
    settings.Load(Printer(), StoreMode::PrinterData, 0);
    EXPECT_EQ(settings.Object().GetValueState("Copies"), ValueState::Changed);
    EXPECT_EQ(settings.Get("Copies"), "5");

    // Kind 6 throws the unsaved 5 away. Load itself fetches nothing, hence NotLoaded twice; the
    // Get below then reads 3, which printer data has held all along.
    settings.Load(Printer(), StoreMode::PrinterData, 6);
    EXPECT_EQ(settings.Object().GetValueState("Copies"), ValueState::NotLoaded);
    EXPECT_EQ(settings.Object().GetLoadOutcome(), ValueState::NotLoaded);
    EXPECT_EQ(settings.Get("Copies"), "3");
}

TEST_F(CPreservation_NonDevTest, SpecialPagesAreBytesInPrinterDataAndHexTextPerUser)
{
    {
        CSettings settings(m_description, Printer());
        settings.Load(Printer(), StoreMode::PrinterData);
        // Mixed case on purpose: the value passes through bytes, so it comes back in lower case as
        // "0a0b10ff".
        settings.Set("SpecialPagesSummary", "0A0b10FF");
        settings.Object().SaveAll(Printer(), StoreMode::PrinterData);
        settings.Object().SaveAll(Printer(), StoreMode::PerUser);
    }
    EXPECT_EQ(PrinterBinary(kBinary), (Bytes{0x0A, 0x0B, 0x10, 0xFF})) << "stored unmasked";
    // The text name must stay absent in printer data, or a later read or conversion could meet two
    // versions of the setting.
    EXPECT_EQ(PrinterText(kText), u"<none>");
    EXPECT_EQ(UserText(kNonDev, kText), u"0a0b10ff");

    // A second object has nothing in memory, so its answer must come from the stored bytes.
    CSettings reader(m_description, Printer());
    reader.Load(Printer(), StoreMode::PrinterData);
    EXPECT_EQ(reader.Get("SpecialPagesSummary"), "0a0b10ff");
    EXPECT_EQ(reader.Object().GetValueState("SpecialPagesSummary"), ValueState::Loaded);
}

TEST_F(CPreservation_NonDevTest, SpecialPagesReadFallsBackToTextThenDefault)
{
    CSettings settings(m_description, Printer());
    settings.Load(Printer(), StoreMode::PrinterData);
    EXPECT_EQ(settings.Get("SpecialPagesSummary"), "00000000");

    SetPrinterText(kText, u"01020304");
    // Without kind 8 the default fetched above would stay in memory and the new text would not be
    // looked at.
    settings.Load(Printer(), StoreMode::PrinterData, 8);
    EXPECT_EQ(settings.Get("SpecialPagesSummary"), "01020304");

    // An empty binary value counts as missing.
    ASSERT_TRUE(SetPrinterDataBinaryVector(Printer(), kNonDev, kBinary, {}));
    settings.Load(Printer(), StoreMode::PrinterData, 8);
    EXPECT_EQ(settings.Get("SpecialPagesSummary"), "01020304");
}

TEST_F(CPreservation_NonDevTest, SpecialPagesTextThatDoesNotDecodeWritesNothing)
{
    CSettings settings(m_description, Printer());
    // "12zz" starts with a valid byte, 0x12; the write must still be refused as a whole and not
    // store that one byte.
    for (const char* text : {"", "zz", "12zz"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(settings.Object().WritePrinterDataValue(kNonDev, "SpecialPagesSummary", text));
        EXPECT_TRUE(PrinterBinary(kBinary).empty());
        EXPECT_EQ(PrinterText(kText), u"<none>");
    }
    // Other keywords are plain text, even hexadecimal-looking ones.
    EXPECT_TRUE(settings.Object().WritePrinterDataValue(kNonDev, "Copies", "zz"));
    EXPECT_EQ(PrinterText(u"Copies"), u"zz");
}

TEST_F(CPreservation_NonDevTest, OlderSpecialPagesTextMovesToBinaryAfterADescriptionChange)
{
    const struct
    {
        const char* name;
        bool cacheCurrent;  // "FeatureDataCache_ID" already holds the stamp
        Bytes binaryBefore; // "SpecialPagesSummary_Ex" before Initialize
        Bytes binaryAfter;
        bool textKept;
    } cases[] = {
        {"converted", false, {}, {1, 2, 3, 4}, false},
        {"binary wins", false, {9, 9}, {9, 9}, false},
        {"same description", true, {}, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one printer, so the identifier and the binary value are cleared first;
        // otherwise the bytes written by "converted" would decide the next case.
        static_cast<void>(DeletePrinterDataValue(Printer(), u"", u"FeatureDataCache_ID"));
        if (c.cacheCurrent) {
            ASSERT_TRUE(SetPrinterDataBinaryTop(Printer(), u"FeatureDataCache_ID",
                                                Bytes{0x34, 0x12, 0, 0}));
        }
        static_cast<void>(DeletePrinterDataValue(Printer(), kNonDev, kBinary));
        if (!c.binaryBefore.empty()) {
            ASSERT_TRUE(SetPrinterDataBinary(Printer(), kNonDev, kBinary, c.binaryBefore));
        }
        SetPrinterText(kText, u"01020304");

        // A bare object instead of CSettings, because the conversion happens within Initialize and
        // nothing after it should affect the result.
        CPreservation_NonDev object;
        EXPECT_TRUE(
            object.Initialize(m_description.get(), Printer(), "OEMDM", nullptr, nullptr, true));
        // In "binary wins" the two bytes 9, 9 stay as they are, though the setting is four bytes
        // long, and the text is still deleted.
        EXPECT_EQ(PrinterBinary(kBinary), c.binaryAfter);
        EXPECT_EQ(PrinterText(kText) == u"01020304", c.textKept);
    }
}

TEST_F(CPreservation_NonDevTest, OlderSpecialPagesTextStaysWhenItCannotBeConverted)
{
    SetPrinterText(kText, u"01020304");
    // An administrator's handle without the right to write printer data: deleting through a
    // handle opened anew would work, but the text must not go before its bytes are stored.
    const HANDLE use = OpenHandle(PRINTER_ACCESS_USE);
    // Building the object runs Initialize and so tries the conversion. Storing the bytes fails
    // through this handle, so the text has to survive.
    CSettings administrator(m_description, use);
    EXPECT_TRUE(PrinterBinary(kBinary).empty());
    EXPECT_EQ(PrinterText(kText), u"01020304");

    // A normal user can neither convert nor delete; the text still reads. (The use-only handle
    // could not confirm the layout identifier, so the description still counts as changed.)
    QvEmu::SetAdministrator(false);
    CSettings user(m_description, use);
    user.Load(use, StoreMode::PrinterData);
    EXPECT_EQ(user.Get("SpecialPagesSummary"), "01020304");
    QvEmu::SetAdministrator(true);
    EXPECT_TRUE(PrinterBinary(kBinary).empty());
    EXPECT_EQ(PrinterText(kText), u"01020304");
}

TEST_F(CPreservation_NonDevTest, FavoriteNeedsSettingNameAndFallsBackOnlyToDefaults)
{
    SetPrinterText(u"Stapling", u"Left");
    // Favorites are per-user values under a subkey built from the favorite's name; the test uses
    // it to look into the store directly.
    const std::u16string favorite = BuildFavoriteSubKey(u"Mine");
    {
        CSettings settings(m_description, Printer());
        settings.Load(Printer(), StoreMode::Favorite);
        settings.Set("Copies", "4");
        settings.Object().SaveAll(Printer(), StoreMode::Favorite);
        EXPECT_EQ(settings.Object().GetValueState("Stapling"), ValueState::NotLoaded)
            << "no favorite to load from";
        EXPECT_EQ(UserText(u"Favorite", u"Copies"), u"<none>");

        // The name is set without a new Load: "Copies" 4 is still held as a change, and the same
        // SaveAll that wrote nothing before now stores it.
        settings.Object().SetContextValue(u"SettingName", u"Mine");
        settings.Object().SaveAll(Printer(), StoreMode::Favorite);
    }
    EXPECT_EQ(UserText(favorite, u"Copies"), u"4");
    // Leaves the favorite without "Stapling" while printer data still says "Left", so the "Off"
    // expected below can only be the default.
    ASSERT_TRUE(DeletePerPrinterUserValue(Printer(), favorite, u"Stapling"));

    CSettings reader(m_description, Printer());
    reader.Object().SetContextValue(u"SettingName", u"Mine");
    // Even with the per-user rule switched on, a value missing from the favorite must not be
    // looked up in printer data.
    reader.Object().SetContextValue(u"PrinterPreference", u"True");
    reader.Load(Printer(), StoreMode::Favorite);
    EXPECT_EQ(reader.Get("Copies"), "4");
    EXPECT_EQ(reader.Get("Stapling"), "Off") << "printer data is not asked";
}

TEST_F(CPreservation_NonDevTest, DocumentPropertiesUseSectionNonDevThenThePerUserRule)
{
    const std::u16string file = u"C:\\drv\\doc.ini";
    {
        CSettings settings(m_description, Printer());
        settings.Object().SetContextValue(u"DocPropFileName", file);
        ASSERT_TRUE(settings.Object().SaveValue(StoreMode::DocPropIni, "Stapling", "Right"));
    }
    // "Right" has five units, and five times four digits gives the expected length of 20; its
    // first unit, R, is 0x52 and appears as 0052.
    WCHAR value[64] = {};
    // "Stapling" and "Right" as four hexadecimal digits per unit.
    EXPECT_EQ(GetPrivateProfileStringW(u"NonDev", u"0053007400610070006c0069006e0067", u"", value,
                                       64, file.c_str()),
              20u);
    EXPECT_EQ(std::u16string(value), u"00520069006700680074");

    // "Copies" is not in the INI file, so the fallback decides: "True" gives the per-user 7,
    // "False" the printer's 3.
    SetUserText(kNonDev, u"Copies", u"7");
    SetPrinterText(u"Copies", u"3");
    const struct
    {
        const char16_t* preference;
        const char* copies;
    } cases[] = {{u"True", "7"}, {u"False", "3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.copies);
        CSettings reader(m_description, Printer());
        reader.Object().SetContextValue(u"DocPropFileName", file);
        reader.Object().SetContextValue(u"PrinterPreference", c.preference);
        reader.Load(Printer(), StoreMode::DocPropIni);
        EXPECT_EQ(reader.Get("Stapling"), "Right");
        EXPECT_EQ(reader.Get("Copies"), c.copies);
    }
}

TEST_F(CPreservation_NonDevTest, ModesTheClassDoesNotServeLoadAndSaveNothing)
{
    SetPrinterText(u"Copies", u"3");
    CSettings settings(m_description, Printer());
    settings.Object().SetContextValue(u"SettingName", u"Mine");
    for (StoreMode mode : {StoreMode::PrinterDataMirrored, StoreMode::None, StoreMode::Keep}) {
        SCOPED_TRACE(static_cast<int>(mode));
        // A marker that shows a refused load leaves the caller's text untouched instead of
        // clearing it.
        std::string text = "keep";
        EXPECT_FALSE(settings.Object().LoadValue(mode, "Copies", text));
        EXPECT_EQ(text, "keep");
        EXPECT_FALSE(settings.Object().SaveValue(mode, "Copies", "5"));
    }
    EXPECT_EQ(PrinterText(u"Copies"), u"3");

    // The defaults mode ignores every store.
    std::string text;
    // Printer data holds 3, yet the answer is 1, the description's default.
    EXPECT_TRUE(settings.Object().LoadValue(StoreMode::Defaults, "Copies", text));
    EXPECT_EQ(text, "1");
    EXPECT_FALSE(settings.Object().SaveValue(StoreMode::Defaults, "Copies", "5"));
}

} // namespace
