// Tests of the storage class base's values: lazy loading by store mode, saving, carried-over
// values, the INI, per-user and printer-data reads and writes, and masked blobs.
#include "core/storage/CPreservation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/storage/PerPrinterUserKey.h"
#include "core/util/HexText.h"
#include "core/util/PrinterData.h"
#include "platform/WinIni.h"
#include "tests/core/storage/StorageTestSupport.h"
#include "tests/core/util/PrinterFixture.h"
#include "tests/support/TestFiles.h"

namespace {

using namespace Qvpf;
using Bytes = std::vector<BYTE>;

// Copies LONG at 0, Pin CHAR(8) (encrypted) at 4, Title STR(8) at 12, Bytes BYTE(4) at 28: 32
// bytes. Other belongs to another class.
const char kDescription[] =
    "*Feature: Copies\n{\n*OEMDataType: OEMDM\n*DataType: LONG\n*DefaultOption: 1\n}\n"
    "*Feature: Pin\n{\n*OEMDataType: OEMDM\n*Security: Encrypt\n*DataType: CHAR(8)\n"
    "*DefaultOption: 0000\n}\n"
    "*Feature: Title\n{\n*OEMDataType: OEMDM\n*DataType: STR(8)\n*DefaultOption: none\n}\n"
    "*Feature: Bytes\n{\n*OEMDataType: OEMDM\n*DataType: BYTE(4)\n*DefaultOption: 00000000\n}\n"
    "*Feature: Other\n{\n*OEMDataType: PRINTERDATA\n*DefaultOption: 0\n}\n";

// A storage class whose store is a map: printer-data and favorite modes read it (a missing value
// falls back to the default), Defaults gives the default, every other mode has no store.
class CMapPreservation : public CPreservation
{
public:
    bool SaveValue(StoreMode mode, const char* keyword, const std::string& text) override
    {
        if (mode != StoreMode::PrinterData)
            return false;
        stored[keyword] = text;
        return true;
    }
    bool LoadValue(StoreMode mode, const char* keyword, std::string& text) override
    {
        if (mode == StoreMode::Defaults)
            return GetDefaultText(keyword, text);
        if (mode != StoreMode::PrinterData && mode != StoreMode::Favorite)
            return false;
        const auto found = stored.find(keyword);
        if (found == stored.end())
            return GetDefaultText(keyword, text);
        text = found->second;
        return true;
    }

    std::map<std::string, std::string> stored;
};

class CPreservationTest : public QvTest::CPrinterTest
{
protected:
    void SetUp() override
    {
        CPrinterTest::SetUp();
        m_description = QvTest::MakeTextDescription(kDescription);
        ASSERT_TRUE(
            m_object.Initialize(m_description.get(), Printer(), "OEMDM", nullptr, nullptr, false));
        ASSERT_EQ(m_object.GetLayoutSize(), 32u);
        ASSERT_TRUE(QvTest::AttachLayoutBlob(m_object, m_blob));
    }

    std::string Get(const char* keyword) { return QvTest::GetText(m_object, keyword); }

    std::shared_ptr<CDeviceDescription_PlugIn_bin> m_description;
    CMapPreservation m_object;
    Bytes m_blob;
};

TEST_F(CPreservationTest, ValuesLoadOnFirstReadWithTheLoadOutcome)
{
    m_object.stored["Copies"] = "5";
    m_object.Load(Printer(), StoreMode::PrinterData, 0);
    EXPECT_EQ(m_object.GetValueState("Copies"), ValueState::NotLoaded);
    EXPECT_EQ(Get("Copies"), "5");
    EXPECT_EQ(m_blob[0], 5);
    EXPECT_EQ(m_object.GetValueState("Copies"), ValueState::Loaded);
    EXPECT_EQ(m_object.GetLoadOutcome(), ValueState::Loaded);

    // A default marks the outcome, and every later load, as "default" until a reset.
    EXPECT_EQ(Get("Title"), "none");
    EXPECT_EQ(m_object.GetValueState("Title"), ValueState::LoadedDefault);
    m_object.stored["Copies"] = "6";
    m_object.ResetValues();
    EXPECT_EQ(Get("Copies"), "6");
    EXPECT_EQ(m_object.GetValueState("Copies"), ValueState::LoadedDefault);
    m_object.Load(Printer(), StoreMode::PrinterData, 8);
    EXPECT_EQ(m_object.GetLoadOutcome(), ValueState::NotLoaded);
    EXPECT_EQ(Get("Copies"), "6");
    EXPECT_EQ(m_object.GetValueState("Copies"), ValueState::Loaded);

    // A mode without a store leaves the value not loaded and the blob as it is.
    m_object.Load(Printer(), StoreMode::PerUser, 0);
    m_blob[0] = 42;
    EXPECT_EQ(Get("Copies"), "42");
    EXPECT_EQ(m_object.GetValueState("Copies"), ValueState::NotLoaded);
}

TEST_F(CPreservationTest, StoreModeChangesAndFavoritesResetValues)
{
    // Each step starts with Copies changed; a reset marks it not loaded.
    const struct
    {
        StoreMode mode;
        int32_t storeKind;
        bool reset;
    } steps[] = {
        {StoreMode::PrinterData, 0, true}, // from None
        {StoreMode::PrinterData, 0, false}, {StoreMode::Keep, 0, false},
        {StoreMode::Favorite, 5, true},     {StoreMode::Favorite, 5, true}, // a favorite again
        {StoreMode::Keep, 5, false},        {StoreMode::PerUser, 0, true},
        {StoreMode::PerUser, 8, true}, // store kind 8
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(m_object.SetValue({}, "Copies", "9"), S_OK);
        ASSERT_EQ(m_object.GetValueState("Copies"), ValueState::Changed);
        m_object.Load(Printer(), steps[i].mode, steps[i].storeKind);
        EXPECT_EQ(m_object.GetValueState("Copies"),
                  steps[i].reset ? ValueState::NotLoaded : ValueState::Changed);
    }
}

TEST_F(CPreservationTest, UnknownKeywordsRefusedTextsAndMissingBlobsFail)
{
    std::string text = "kept";
    EXPECT_EQ(m_object.GetValue({}, "Other", text), E_FAIL);
    EXPECT_EQ(m_object.GetValue({}, nullptr, text), E_FAIL);
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(m_object.GetValueState("Other"), ValueState::NotLoaded);
    EXPECT_EQ(m_object.SetValue({}, "Other", "1"), E_FAIL);

    ASSERT_EQ(m_object.SetValue({}, "Copies", "3"), S_OK);
    EXPECT_EQ(m_object.SetValue({}, "Copies", "x"), E_FAIL);
    EXPECT_EQ(m_blob[0], 3);

    // A caller's blob is used instead of the attached one.
    Bytes own(32, 0);
    ASSERT_EQ(m_object.SetValue(own, "Copies", "7"), S_OK);
    EXPECT_EQ(own[0], 7);
    EXPECT_EQ(m_blob[0], 3);
    ASSERT_EQ(m_object.GetValue(own, "Copies", text), S_OK);
    EXPECT_EQ(text, "7");

    // A read at a slot the caller found answers as the keyword; a slot out of the table fails.
    const int32_t copies = m_object.SettingTable()->Find("Copies");
    ASSERT_GE(copies, 0);
    ASSERT_EQ(m_object.GetSlotValue(own, copies, "Copies", text), S_OK);
    EXPECT_EQ(text, "7");
    text = "kept";
    const auto slots = static_cast<int32_t>(m_object.SettingTable()->Slots().size());
    for (const int32_t slot : {-1, slots, INT32_MAX})
        EXPECT_EQ(m_object.GetSlotValue(own, slot, "Copies", text), E_FAIL) << slot;
    EXPECT_EQ(text, "kept");

    // A blob smaller than the layout is refused and the previous one kept.
    Bytes small(31, 0);
    EXPECT_FALSE(m_object.AttachBlob(small));
    EXPECT_FALSE(m_object.AttachBlob({}));
    EXPECT_EQ(Get("Copies"), "3");

    CMapPreservation unattached;
    ASSERT_TRUE(
        unattached.Initialize(m_description.get(), nullptr, "OEMDM", nullptr, nullptr, false));
    EXPECT_EQ(unattached.GetValue({}, "Copies", text), E_FAIL);
    EXPECT_EQ(unattached.SetValue({}, "Copies", "1"), E_FAIL);
}

TEST_F(CPreservationTest, EncryptedValuesAreStoredScrambledAndLoadedPlain)
{
    m_object.Load(Printer(), StoreMode::PrinterData, 0);
    ASSERT_EQ(m_object.SetValue({}, "Pin", "4711"), S_OK);
    ASSERT_EQ(m_object.SetValue({}, "Copies", "3"), S_OK);
    m_object.SaveAll(Printer(), StoreMode::PrinterData);
    EXPECT_EQ(m_object.stored["Pin"], ScrambleToBase64("4711"));
    EXPECT_NE(m_object.stored["Pin"], "4711");
    EXPECT_EQ(m_object.stored["Copies"], "3");
    // Into the store they came from only changed values go, and they count as stored then.
    EXPECT_EQ(m_object.stored.count("Title"), 0u);
    EXPECT_EQ(m_object.GetValueState("Pin"), ValueState::Loaded);

    std::fill(m_blob.begin(), m_blob.end(), 0);
    m_object.Load(Printer(), StoreMode::PrinterData, 8);
    EXPECT_EQ(Get("Pin"), "4711");
    EXPECT_EQ(std::string(m_blob.begin() + 4, m_blob.begin() + 8), "4711");

    // Values of another store (here the defaults) go whole, those not loaded yet loaded first.
    m_object.Load(Printer(), StoreMode::Defaults, 0);
    m_object.SaveAll(Printer(), StoreMode::PrinterData);
    EXPECT_EQ(m_object.stored["Title"], "none");
    EXPECT_EQ(m_object.stored["Pin"], ScrambleToBase64("0000"));
}

TEST_F(CPreservationTest, EncryptedFeatureWithoutStoredValueTakesItsPlainDefault)
{
    m_object.Load(Printer(), StoreMode::PrinterData, 0);
    EXPECT_EQ(Get("Pin"), "0000"); // the description holds defaults as plain text
    MigratedValues none;
    m_object.ApplyValues(none);
    EXPECT_EQ(Get("Pin"), "0000");
    m_object.stored["Pin"] = ScrambleToBase64("4711");
    m_object.Load(Printer(), StoreMode::PrinterData, 8);
    EXPECT_EQ(Get("Pin"), "4711");
}

TEST_F(CPreservationTest, ApplyValuesTakesGivenTextsOrDefaults)
{
    MigratedValues values = {{"Copies", "8"}, {"Pin", ScrambleToBase64("12")}, {"Gone", "1"}};
    m_object.ApplyValues(values);
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(m_blob[0], 8);
    EXPECT_EQ(std::string(m_blob.begin() + 4, m_blob.begin() + 7), std::string("12\0", 3));
    // No store in mode None: the reads give the blob's texts.
    EXPECT_EQ(Get("Title"), "none");
    EXPECT_EQ(Get("Pin"), "12");
}

TEST_F(CPreservationTest, IniValuesAreHexadecimalAndPipePathsRefused)
{
    const std::u16string path = u"C:\\drv\\doc.ini";
    m_object.SetContextValue(u"DocPropFileName", path);
    ASSERT_TRUE(m_object.WriteIniValue(u"NonDev", "Ab", "xy"));
    ASSERT_TRUE(m_object.WriteIniValue(u"NonDev", "Bytes", "0a0b0000"));
    char16_t buffer[64] = {};
    GetPrivateProfileStringW(u"NonDev", u"00410062", u"", buffer, 64, path.c_str());
    EXPECT_EQ(std::u16string(buffer), u"00780079");
    GetPrivateProfileStringW(u"NonDev", WideToHex4(u"Bytes").c_str(), u"", buffer, 64,
                             path.c_str());
    EXPECT_EQ(std::u16string(buffer), u"0a0b0000") << "a byte array is written as it is";

    std::string text;
    ASSERT_TRUE(m_object.ReadIniValue(u"NonDev", "Ab", text));
    EXPECT_EQ(text, "xy");
    ASSERT_TRUE(m_object.ReadIniValue(u"NonDev", "Bytes", text));
    EXPECT_EQ(text, "0a0b0000");

    // A missing key (also in a file shorter than "NoData"), a missing path and a pipe path go to
    // the per-user chain, which here ends at printer data.
    ASSERT_TRUE(SetPrinterDataString(Printer(), u"NonDev", u"Copies", u"6"));
    const std::u16string tiny = u"C:\\drv\\tiny.ini";
    QvTest::WriteHostFile(tiny, "[N]\r\n");
    for (const std::u16string& file : {path, tiny, std::u16string(u"\\\\.\\pipe\\doc"),
                                       std::u16string(u"\\\\.\\PIPE\\doc"), std::u16string()}) {
        SCOPED_TRACE(std::string(file.begin(), file.end()));
        m_object.SetContextValue(u"DocPropFileName", file);
        text.clear();
        ASSERT_TRUE(m_object.ReadIniValue(u"NonDev", "Copies", text));
        EXPECT_EQ(text, "6");
        EXPECT_EQ(m_object.WriteIniValue(u"NonDev", "Copies", "1"), file == path || file == tiny);
    }
}

TEST_F(CPreservationTest, UserAndPrinterDataReadsFallBackInOrder)
{
    std::string text;
    ASSERT_TRUE(m_object.ReadUserValue(u"NonDev", "Copies", text));
    EXPECT_EQ(text, "1") << "the default at the end of the chain";
    EXPECT_EQ(m_object.GetLoadOutcome(), ValueState::LoadedDefault);

    ASSERT_TRUE(m_object.WritePrinterDataValue(u"NonDev", "Copies", "2"));
    ASSERT_TRUE(m_object.ReadUserValue(u"NonDev", "Copies", text));
    EXPECT_EQ(text, "2");
    ASSERT_TRUE(m_object.ReadUserValueOrDefault(u"NonDev", "Copies", text));
    EXPECT_EQ(text, "1") << "printer data is not part of this chain";

    ASSERT_TRUE(m_object.WriteUserValue(u"NonDev", "Copies", "3"));
    ASSERT_TRUE(m_object.ReadUserValue(u"NonDev", "Copies", text));
    EXPECT_EQ(text, "3");
    ASSERT_TRUE(m_object.ReadUserValueOrDefault(u"NonDev", "Copies", text));
    EXPECT_EQ(text, "3");
    std::u16string stored;
    ASSERT_TRUE(ReadPerPrinterUserString(Printer(), u"NonDev", u"Copies", stored));
    EXPECT_EQ(stored, u"3");

    EXPECT_FALSE(m_object.ReadPrinterDataValue(u"NonDev", "Other", text)) << "no default";
}

TEST_F(CPreservationTest, MaskedBlobsAreReadOnlyAtTheirExactSize)
{
    const Bytes data = {0x00, 0x5A, 0xFF};
    ASSERT_TRUE(m_object.WritePrinterDataBlob(u"DriverSettings", u"Blob", data));
    Bytes raw;
    ASSERT_TRUE(GetPrinterDataBinaryVector(Printer(), u"DriverSettings", u"Blob", raw));
    EXPECT_EQ(raw, (Bytes{kStoredBlobMask, 0x5A ^ kStoredBlobMask, 0xFF ^ kStoredBlobMask}));
    EXPECT_NE(raw, data);

    for (const size_t size : {2u, 4u}) {
        SCOPED_TRACE(size);
        Bytes buffer(size, 0xEE);
        EXPECT_FALSE(m_object.ReadPrinterDataBlob(u"DriverSettings", u"Blob", buffer));
        EXPECT_EQ(buffer, Bytes(size, 0xEE));
    }
    Bytes buffer(3, 0xEE);
    ASSERT_TRUE(m_object.ReadPrinterDataBlob(u"DriverSettings", u"Blob", buffer));
    EXPECT_EQ(buffer, data);
    EXPECT_FALSE(m_object.ReadPrinterDataBlob(u"DriverSettings", u"Missing", buffer));
    EXPECT_FALSE(m_object.WritePrinterDataBlob(u"DriverSettings", u"Empty", {}));
}

} // namespace
