// The light settings access against DEVMODEs and printer data written by the settings container
// and the device model manager: layouts from current, stale and damaged caches, values from each
// source, and private parts and public DEVMODEs too short for what they claim.
#include "core/model/CDMLiteAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/description/FeatureDataCacheValues.h"
#include "core/manager/CDeviceModelMgr.h"
#include "core/storage/CPrinterDriverSettings.h"
#include "core/storage/FeatureLayoutRecord.h"
#include "core/util/CByteWriter.h"
#include "core/util/CoreDriverKind.h"
#include "core/util/PrinterData.h"
#include "platform/emu/EmuPrintCore.h"
#include "tests/core/model/CorePrinterTest.h"
#include "tests/core/storage/StorageTestSupport.h"

namespace {

using namespace Qvpf;
using Strings = std::vector<std::string>;

// The description carries this stamp, and caches count as current only while the layout id
// confirmed for the printer equals it.
constexpr uint32_t kStamp = 0x1234;

// MediaSize is kept by the core driver (so the storage classes leave it out of the private
// part); Mystery has a data type without a size, which the storage classes leave out and which
// takes no room here. The private part's layout is Trays (no order, 6 bytes), Punch ("10"),
// Staple ("2"), Width ("3").
constexpr char kDescription[] =
    "*RegSubKey: Halden\\QVOffice\n"
    "*Feature: MediaSize\n{\n*OEMDataType: OEMDM_MUST\n*DataType: WORD\n*InputType: PickOne\n"
    "*DMOrder: 1\n*GPDKeywordMap: PaperSize\n*DefaultOption: A4\n"
    "*Option: A4\n{\n*Value: 1\n*GPDKeywordMap: A4\n}\n"
    "*Option: Letter\n{\n*Value: 2\n*GPDKeywordMap: LETTER\n}\n}\n"
    "*Feature: Staple\n{\n*OEMDataType: OEMDM_MUST\n*DataType: BYTE\n*InputType: PickOne\n"
    "*DMOrder: 2\n*DefaultOption: None\n*Option: None\n{\n*Value: 0\n}\n"
    "*Option: Corner\n{\n*Value: 1\n}\n*Option: Dual\n{\n*Value: 2\n}\n}\n"
    "*Feature: Punch\n{\n*OEMDataType: OEMDM_MUST\n*DataType: BYTE\n*InputType: PickOne\n"
    "*DMOrder: 10\n*DefaultOption: Off\n*Option: Off\n{\n*Value: 0\n}\n"
    "*Option: On\n{\n*Value: 1\n}\n*Option: Minus\n{\n*Value: -1\n}\n}\n"
    "*Feature: Trays\n{\n*OEMDataType: OEMDM_MUST\n*DataType: WORD(3)\n*InputType: PickOne\n"
    "*DefaultOption: Upper\n*Option: Lower\n{\n*Value: 1\n}\n*Option: Upper\n{\n*Value: 0\n}\n}\n"
    "*Feature: Width\n{\n*OEMDataType: OEMDM_MUST\n*DataType: DWORD\n*InputType: Integer\n"
    "*DMOrder: 3\n*DefaultOption: 2100\n}\n"
    "*Feature: Mystery\n{\n*OEMDataType: OEMDM_MUST\n*DataType: QUAD\n*DMOrder: 0\n"
    "*DefaultOption: X\n*Option: X\n{\n*Value: 0\n}\n}\n"
    "*Feature: StatusMonitor\n{\n*OEMDataType: PRINTERDATA\n*DataType: BYTE\n*InputType: PickOne\n"
    "*DefaultOption: On\n*Option: On\n{\n*Value: 1\n}\n*Option: Off\n{\n*Value: 0\n}\n}\n"
    "*Feature: PaperSize\n{\n*OEMDataType: PRINTERDATA\n*DataType: BYTE\n*InputType: PickOne\n"
    "*Option: Small\n{\n*Value: 1\n}\n*Option: Large\n{\n*Value: 2\n}\n}\n"
    "*Feature: FinisherUnit\n{\n*OEMDataType: EXTERNAL_PRINTERDATA\n*DataType: BYTE\n"
    "*InputType: PickOne\n*DefaultOption: None\n*Option: None\n{\n*Value: 0\n}\n"
    "*Option: Saddle\n{\n*Value: 1\n}\n}\n"
    "*Feature: Watermark\n{\n*OEMDataType: PUBDM\n*DataType: BYTE\n*InputType: PickOne\n"
    "*DefaultOption: Off\n*Option: Off\n{\n}\n*Option: Draft\n{\n}\n}\n";

// The core's default is LETTER while MediaSize in the description defaults to A4. Reading Letter
// for MediaSize therefore proves that the value came from the core and was mapped back.
constexpr char kGpd[] = "*GPDSpecVersion: \"1.0\"\n"
                        "*Feature: PaperSize\n{\n*DefaultOption: LETTER\n"
                        "*Option: A4\n{\n}\n*Option: LETTER\n{\n}\n}\n";

// Holds just the parts of a layout that must be equal whichever source it came from. The order
// text is left out, since layouts from a cache have none.
struct LayoutRow
{
    std::string keyword;
    uint32_t offset;
    uint32_t size;
    // The defaulted comparison goes member by member and lets whole vectors of rows be compared in
    // one check.
    friend bool operator==(const LayoutRow&, const LayoutRow&) = default;
};

std::vector<LayoutRow> Rows(const std::vector<FeatureLayout>& layouts)
{
    std::vector<LayoutRow> rows;
    for (const FeatureLayout& layout : layouts)
        rows.push_back({layout.keyword, layout.offset, layout.size});
    return rows;
}

// Keeps the sequence of the layouts, so comparing the result checks order and duplicates as well
// as presence.
Strings Keywords(const std::vector<FeatureLayout>& layouts)
{
    Strings keywords;
    for (const FeatureLayout& layout : layouts)
        keywords.push_back(layout.keyword);
    return keywords;
}

// True when every layout with a size came from a cache value (those carry no order text); no
// cache holds a feature without a size.
bool FromCache(const std::vector<FeatureLayout>& layouts)
{
    // An empty list passes too, so a true result says little unless the test also checks the
    // layouts or the values read through them.
    return std::all_of(layouts.begin(), layouts.end(), [](const FeatureLayout& layout) {
        return layout.size == 0 || layout.order.empty();
    });
}

// Offsets count from the end of the header. Trays takes three WORDs, bytes 0 to 5, Punch byte 6,
// Staple byte 7 and Width bytes 8 to 11. Orders compare as text, which puts "10" before "2".
// Mystery comes last with no room of its own.
const std::vector<LayoutRow> kStorageLayout = {
    {"Trays", 0, 6}, {"Punch", 6, 1}, {"Staple", 7, 1}, {"Width", 8, 4}, {"Mystery", 0, 0}};

class CDMLiteAccessTest : public QvTest::CCorePrinterTest
{
protected:
    void SetUp() override
    {
        CCorePrinterTest::SetUp();
        m_description = QvTest::MakeTextDescription(kDescription);
        // Set before any test creates a container, a manager or a light access, so that they all
        // see the same stamp.
        m_description->SetStamp(static_cast<int32_t>(kStamp));
        StartCore(kGpd);
    }

    void TearDown() override
    {
        StopCore();
        CCorePrinterTest::TearDown();
    }
    // Layout offsets count from here, so Area()[7] is Staple when the layout comes from the
    // description.
    BYTE* Area() { return PrivatePart().data() + kPrivatePartHeaderSize; }

    // Every call loads afresh and so reflects the caches and the confirmed layout id as they are
    // at that moment. EXPECT is used because ASSERT cannot stand in a function that returns a
    // value.
    std::unique_ptr<CDMLiteAccess> MakeLite(bool withUserExternal = false)
    {
        auto lite = std::make_unique<CDMLiteAccess>(m_description.get(), Printer(), Devmode(),
                                                    PrivatePart(), m_helper.get());
        EXPECT_TRUE(lite->Load(withUserExternal));
        return lite;
    }

    // Folds status and option into one string so that a single comparison covers both. A failure
    // reads as its number in angle brackets, E_FAIL for example as <-2147467259>, and a success
    // that writes nothing shows as <unchanged>.
    std::string Setting(CDMLiteAccess& lite, const char* feature)
    {
        std::string option = "<unchanged>";
        const HRESULT status = lite.GetSetting(feature, option);
        return status == S_OK ? option : "<" + std::to_string(status) + ">";
    }

    void WriteDevmodeCache(const std::vector<BYTE>& value)
    {
        ASSERT_TRUE(SetPrinterDataBinaryTop(Printer(), u"FeatureDataCache_Devmode", value));
    }

    std::shared_ptr<CDeviceDescription_PlugIn_bin> m_description;
};

// A cache value: the header, then one 12-byte record per (node, count, offset, element size).
std::vector<BYTE> CacheValue(const std::vector<FeatureLayoutRecord>& records,
                             uint8_t headerSize = 8)
{
    // With no records the result is the bare header, which is a well-formed cache without
    // features.
    std::vector<BYTE> value(std::begin(kFeatureDataCacheHeader), std::end(kFeatureDataCacheHeader));
    // Only the size that the header claims changes here; the bytes written stay the same. A claim
    // of 7 or 200 thus describes a value that does not match its real shape.
    value[6] = headerSize;
    CByteWriter out;
    for (const FeatureLayoutRecord& record : records)
        WriteLayoutRecord(out, record);
    // The writer yields std::byte and printer data takes BYTE, so each byte is converted on its
    // own.
    for (const std::byte b : out.Bytes())
        value.push_back(static_cast<BYTE>(b));
    return value;
}

// Stale keeps the cache values but confirms another layout id; Missing keeps the id and deletes
// the private part's cache. Both must lead to the description.
enum class ECaches
{
    Current,
    Stale,
    Missing,
};

TEST_F(CDMLiteAccessTest, ReadsWhatTheSettingsContainerWroteWhateverTheCaches)
{
    for (const ECaches caches : {ECaches::Current, ECaches::Stale, ECaches::Missing}) {
        SCOPED_TRACE(static_cast<int>(caches));
        // Clears what the previous round wrote, so that Dual and On have to come from this round's
        // container.
        std::fill(PrivatePart().begin(), PrivatePart().end(), BYTE{0});
        {
            // The inner scope ends the container before the light access loads, so only the
            // private part and the printer data pass between them.
            CPrinterDriverSettings settings(m_description.get(), Printer(), PrivatePart());
            ASSERT_EQ(settings.SetValue(nullptr, 0, "Staple", "Dual"), S_OK);
            ASSERT_EQ(settings.SetValue(nullptr, 0, "Punch", "On"), S_OK);
            ASSERT_EQ(settings.SetValue(nullptr, 0, "Width", "2970"), S_OK);
        }
        if (caches == ECaches::Stale) {
            // One more than the description's stamp is enough for a mismatch, although the cached
            // layout itself is still right.
            ASSERT_TRUE(QvTest::ConfirmLayoutId(Printer(), kStamp + 1));
        }
        if (caches == ECaches::Missing) {
            ASSERT_TRUE(DeletePrinterDataValue(Printer(), u"", u"FeatureDataCache_Devmode"));
        }

        const auto lite = MakeLite();
        // The layout must be the same from all three states; only the next check tells whether the
        // cache or the description supplied it.
        EXPECT_EQ(Rows(lite->DevmodeLayouts()), kStorageLayout);
        EXPECT_EQ(FromCache(lite->DevmodeLayouts()), caches == ECaches::Current);
        EXPECT_EQ(Setting(*lite, "Staple"), "Dual");
        EXPECT_EQ(Setting(*lite, "Punch"), "On");
        // Six bytes are no number of 1, 2 or 4 bytes, and no bytes at all: both read as 0.
        EXPECT_EQ(Setting(*lite, "Trays"), "Upper");
        EXPECT_EQ(Setting(*lite, "Mystery"), "X");
        uint32_t width = 0;
        // Width is checked in the raw bytes at its offset 8. The copy avoids reading a DWORD
        // through a byte pointer that may not be aligned for it.
        std::memcpy(&width, Area() + 8, sizeof(width));
        EXPECT_EQ(width, 2970u);
        // The next container's caches start from a clean slate.
        ASSERT_TRUE(QvTest::ConfirmLayoutId(Printer(), 0));
    }
}

TEST_F(CDMLiteAccessTest, ReadsWhatTheManagerWrote)
{
    {
        CDeviceModelMgr manager;
        manager.SetPublicDevmode(Devmode());
        manager.SetPrivateDevmode(PrivatePart());
        manager.SetDeviceDescription(m_description.get());
        manager.SetCoreHelperUni(m_helper.get());
        manager.SetPrinter(Printer());
        ASSERT_EQ(manager.Initialize(kInitModeUserInterface), S_OK);
        manager.LoadSettings(Printer(), 4, true, false);
        // The three values go to different places: Staple to its private byte, MediaSize through
        // its keyword map to the core's PaperSize, and Copies, which the description does not
        // list, to the public DEVMODE.
        ASSERT_EQ(manager.SetCurrentOptionString("Staple", "Corner"), S_OK);
        ASSERT_EQ(manager.SetCurrentOptionString("MediaSize", "A4"), S_OK);
        ASSERT_EQ(manager.SetCurrentOptionString("Copies", "4"), S_OK);
    }
    const auto lite = MakeLite();
    // The manager leaves usable caches behind as well, so the light access does not need the
    // description for the layout here.
    EXPECT_TRUE(FromCache(lite->DevmodeLayouts()));
    EXPECT_EQ(Setting(*lite, "Staple"), "Corner");
    EXPECT_EQ(Setting(*lite, "MediaSize"), "A4");
    int32_t copies = 0;
    EXPECT_EQ(lite->GetSettingInt("Copies", copies), S_OK);
    EXPECT_EQ(copies, 4);
}

TEST_F(CDMLiteAccessTest, PerUserCachesCountOnlyWhenAsked)
{
    {
        // Creating and destroying the container is enough to leave all the caches behind; no
        // setting has to be written.
        CPrinterDriverSettings settings(m_description.get(), Printer(), PrivatePart());
    }
    const Strings all = {"StatusMonitor", "PaperSize", "FinisherUnit"};
    EXPECT_EQ(Keywords(MakeLite(true)->PrinterDataLayouts()), all);
    EXPECT_TRUE(FromCache(MakeLite(true)->DevmodeLayouts()));

    ASSERT_TRUE(DeletePrinterDataValue(Printer(), u"", u"FeatureDataCache_UserDeviceOptions_Ex"));
    const auto without = MakeLite(false);
    // When per-user features are not asked for, the deleted cache is not missed and the remaining
    // ones are still used. FinisherUnit then drops out of the list.
    EXPECT_TRUE(FromCache(without->DevmodeLayouts()));
    EXPECT_EQ(Keywords(without->PrinterDataLayouts()), (Strings{"StatusMonitor", "PaperSize"}));
    // One missing per-user cache sends everything back to the description, each feature once.
    const auto with = MakeLite(true);
    // The caches are taken together or not at all: the private part's own cache is intact, yet its
    // layout is rebuilt from the description too.
    EXPECT_FALSE(FromCache(with->DevmodeLayouts()));
    EXPECT_EQ(Rows(with->DevmodeLayouts()), kStorageLayout);
    EXPECT_EQ(Keywords(with->PrinterDataLayouts()), all);
    EXPECT_EQ(Keywords(with->PublicLayouts()), Strings{"Watermark"});
}

TEST_F(CDMLiteAccessTest, DamagedCacheValuesFallBackToTheDescription)
{
    // No container has run in this test, so the id is confirmed by hand; otherwise the caches
    // would count as stale and no row could show a cache in use.
    ASSERT_TRUE(QvTest::ConfirmLayoutId(Printer(), kStamp));
    // A well-formed cache without records keeps the printer data side from causing a fallback, so
    // the outcome depends only on the private part's value.
    ASSERT_TRUE(
        SetPrinterDataBinaryTop(Printer(), u"FeatureDataCache_PrinterData_Ex", CacheValue({})));
    const uint32_t staple = QvTest::FeatureNodeOf(*m_description, "Staple");
    DxdNodeRef stapleNode{0, staple};
    DxdNodeRef option;
    // Finds Staple's first option: a node that exists in the description but is not a feature,
    // which an index range check alone would let through.
    ASSERT_EQ(m_description->FindNthNode(&stapleNode, &option, "*Option:", 0), S_OK);
    // Places Staple at byte 11, one element of one byte, away from its real place at byte 7, so
    // that the value read reveals which layout was used.
    const FeatureLayoutRecord moved{staple, 1, 11, 0, 0, 1, 0};

    std::vector<BYTE> partial = CacheValue({moved});
    // Five bytes are less than a 12-byte record. They are ignored, and the whole record before
    // them still counts.
    partial.insert(partial.end(), {1, 2, 3, 4, 5});
    const struct
    {
        const char* name;
        std::vector<BYTE> value;
        bool used;
    } cases[] = {
        {"header shorter than 8", CacheValue({moved}, 7), false},
        {"header beyond the value", CacheValue({moved}, 200), false},
        {"node outside the description", CacheValue({{999999, 1, 11, 0, 0, 1, 0}}), false},
        {"node of an option entry", CacheValue({{option.index, 1, 11, 0, 0, 1, 0}}), false},
        {"bytes after the last whole record", partial, true},
        {"well formed", CacheValue({moved}), true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        WriteDevmodeCache(test.value);
        // Clears the 12 bytes the described layout covers, so that only the two markers below
        // differ from 0.
        std::fill(Area(), Area() + 12, BYTE{0});
        Area()[7] = 2;  // where the description places Staple
        Area()[11] = 1; // where the cache places it
        const auto lite = MakeLite();
        EXPECT_EQ(FromCache(lite->DevmodeLayouts()), test.used);
        // The markers hold different options: byte 11 gives 1, Corner, through the cache, and byte
        // 7 gives 2, Dual, through the description.
        EXPECT_EQ(Setting(*lite, "Staple"), test.used ? "Corner" : "Dual");
    }
}

TEST_F(CDMLiteAccessTest, LayoutsBeyondThePrivatePartAreRefused)
{
    ASSERT_TRUE(QvTest::ConfirmLayoutId(Printer(), kStamp));
    ASSERT_TRUE(
        SetPrinterDataBinaryTop(Printer(), u"FeatureDataCache_PrinterData_Ex", CacheValue({})));
    const uint32_t staple = QvTest::FeatureNodeOf(*m_description, "Staple");
    const uint32_t width = QvTest::FeatureNodeOf(*m_description, "Width");
    // A cache that lies: offsets past any real part, and one that ends a byte too late.
    WriteDevmodeCache(
        CacheValue({{staple, 1, 0xFFF0, 0, 0, 1, 0},
                    {width, 1, kPrivateSize - kPrivatePartHeaderSize - 3, 0, 0, 4, 0}}));
    // Taken before the light access is made, so the last check covers loading as well as the
    // refused writes.
    const std::vector<BYTE> before = m_devmode;
    const auto lite = MakeLite();
    // Offsets that do not fit are still listed; the refusal comes when a value is read or written.
    // Mystery is added from the description because the cache has no record for it.
    EXPECT_EQ(Keywords(lite->DevmodeLayouts()), (Strings{"Staple", "Width", "Mystery"}));
    EXPECT_EQ(Setting(*lite, "Staple"), "<" + std::to_string(E_FAIL) + ">");
    EXPECT_EQ(lite->SetSettingInt("Staple", 1), E_FAIL);
    // Width starts three bytes before the end and needs four. One byte too many refuses the whole
    // write, so the three that would fit stay unchanged too.
    EXPECT_EQ(lite->SetSettingInt("Width", 7), E_FAIL);
    EXPECT_EQ(m_devmode, before);
}

TEST_F(CDMLiteAccessTest, ShortPrivatePartsAreNeverReadOrWrittenPast)
{
    // The layout from the description: Punch is byte 6 and Staple byte 7 of the settings area.
    const struct
    {
        // The size includes the header. With 7 bytes after it the settings area ends at byte 6, so
        // Punch just fits and Staple does not; with 8 both fit.
        size_t size;
        bool punchFits;
        bool stapleFits;
    } cases[] = {
        {0, false, false},
        {20, false, false},
        {kPrivatePartHeaderSize, false, false},
        {kPrivatePartHeaderSize + 7, true, false},
        {kPrivatePartHeaderSize + 8, true, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.size);
        // A part of exactly that size on the heap, so that a byte past it is caught.
        std::vector<BYTE> part(test.size, 0x5A);
        CDMLiteAccess lite(m_description.get(), Printer(), Devmode(),
                           SettingsBlob(part.data(), part.size()), nullptr);
        // Loading succeeds even for an empty part, since the layout does not depend on its size.
        // The size is checked for each setting.
        ASSERT_TRUE(lite.Load(false));
        const std::vector<BYTE> before = part;
        EXPECT_EQ(lite.SetSettingInt("Punch", 1), test.punchFits ? S_OK : E_FAIL);
        EXPECT_EQ(lite.SetSettingInt("Staple", 2), test.stapleFits ? S_OK : E_FAIL);
        EXPECT_EQ(Setting(lite, "Punch"),
                  test.punchFits ? "On" : "<" + std::to_string(E_FAIL) + ">");
        EXPECT_EQ(Setting(lite, "Staple"),
                  test.stapleFits ? "Dual" : "<" + std::to_string(E_FAIL) + ">");
        // Starts from the filled part and changes only the bytes that fit, so a write into the
        // header or a neighbouring byte would show up in the comparison.
        std::vector<BYTE> expected = before;
        if (test.punchFits)
            expected[kPrivatePartHeaderSize + 6] = 1;
        if (test.stapleFits)
            expected[kPrivatePartHeaderSize + 7] = 2;
        EXPECT_EQ(part, expected);
    }
}

TEST_F(CDMLiteAccessTest, ShortPublicDevmodeKeepsItsFields)
{
    const auto lite = MakeLite();
    // Written straight into the DEVMODE after loading: the next read must see it, so public fields
    // are not copied when the access is made.
    Devmode()->dmCopies = 2;
    int32_t copies = 0;
    EXPECT_EQ(lite->GetSettingInt("Copies", copies), S_OK);
    EXPECT_EQ(copies, 2);

    // A dmSize below the Windows 3.1 fields claims none of them.
    Devmode()->dmSize = 60;
    // The access already existed when dmSize was lowered, so the size has to be checked on each
    // call.
    EXPECT_EQ(lite->GetSettingInt("Copies", copies), E_FAIL);
    EXPECT_EQ(lite->SetSettingInt("Copies", 5), E_FAIL);
    // The field is still in memory, so it can be inspected here to show that the refused write of
    // 5 did not reach it.
    EXPECT_EQ(Devmode()->dmCopies, 2);
}

TEST_F(CDMLiteAccessTest, ValuesComeFromEachSourceInTurn)
{
    ASSERT_TRUE(SetPrinterDataString(Printer(), u"DriverSettings", u"FinisherUnit", u"Saddle"));
    // FinisherUnit is external printer data, so the per-user layouts have to be loaded for its
    // stored string to be found.
    const auto lite = MakeLite(true);
    EXPECT_EQ(lite->SetSettingInt("Staple", 2), S_OK);
    // Stored bytes are unsigned: 255 is no `*Value:` of -1.
    EXPECT_EQ(lite->SetSettingInt("Punch", 255), S_OK);
    // A number is stored as given, without being checked against the options. The mismatch appears
    // only when Punch is read back as an option name.
    EXPECT_EQ(Area()[6], 255);

    const std::string failed = "<" + std::to_string(E_FAIL) + ">";
    const struct
    {
        const char* feature;
        std::string option;
    } cases[] = {
        {"Staple", "Dual"},          {"Punch", failed},
        {"StatusMonitor", "On"},     // nothing stored: its default
        {"FinisherUnit", "Saddle"},  // the stored string
        {"PaperSize", failed},       // neither a stored value nor a default
        {"Orientation", "Portrait"}, // a public DEVMODE field
        {"MediaSize", "Letter"},     // the core driver's option, mapped back
        {"Unknown", failed},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.feature);
        EXPECT_EQ(Setting(*lite, test.feature), test.option);
    }

    EXPECT_EQ(lite->SetSetting("MediaSize", "A4"), S_OK);
    const char* coreOption = nullptr;
    // Asks the core directly, so that a light access which merely returned its own last value
    // would not pass.
    ASSERT_EQ(m_helper->GetOption(nullptr, 0, "PaperSize", &coreOption), S_OK);
    EXPECT_STREQ(coreOption, "A4");
    EXPECT_EQ(Setting(*lite, "MediaSize"), "A4");
    // The description has no such option, so there is nothing to map onto the core, and the call
    // fails.
    EXPECT_EQ(lite->SetSetting("MediaSize", "Tabloid"), E_FAIL);
    EXPECT_EQ(lite->SetSettingInt("Copies", 3), S_OK);
    EXPECT_EQ(Devmode()->dmCopies, 3);
    int32_t number = 0;
    // The numeric calls are not symmetric for private settings: Staple accepts a number above, but
    // reading it back as one fails.
    EXPECT_EQ(lite->GetSettingInt("Staple", number), E_FAIL);

    // A fault inside the core driver is a plain failure.
    m_core->FailCalls(QvEmu::EPrintCoreMethod::GetOption, PRINTCORE_E_ACCESS_VIOLATION);
    EXPECT_EQ(Setting(*lite, "MediaSize"), failed);
    // Cleared so that the failure expected below comes from the absent helper and not from this
    // forced one.
    m_core->ClearFailures();
    // Loading works without a core helper; only features kept by the core, such as MediaSize, then
    // fail to read.
    CDMLiteAccess withoutCore(m_description.get(), Printer(), Devmode(), PrivatePart(), nullptr);
    ASSERT_TRUE(withoutCore.Load(false));
    EXPECT_EQ(Setting(withoutCore, "MediaSize"), failed);
}

TEST_F(CDMLiteAccessTest, OptionNamesAndAttributes)
{
    const auto lite = MakeLite();
    const struct
    {
        const char* feature;
        HRESULT status;
        Strings names;
    } cases[] = {
        // The feature mapped onto the core's PaperSize, not the one of that name.
        {"PaperSize", S_OK, {"A4", "Letter"}}, {"Staple", S_OK, {"None", "Corner", "Dual"}},
        {"Watermark", S_OK, {"Off", "Draft"}}, {"Orientation", S_OK, {"Portrait", "Landscape"}},
        {"Copies", E_FAIL, {"kept"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.feature);
        // The initial entry shows both rules: success replaces the caller's list, while failure,
        // as for Copies, leaves it as it was.
        Strings names{"kept"};
        EXPECT_EQ(lite->GetOptionNames(test.feature, names), test.status);
        EXPECT_EQ(names, test.names);
    }

    Strings values;
    // Here PaperSize means the feature of that very name. It has no *DefaultOption, and the answer
    // is its first option, Small, although reading its setting fails for want of a default.
    EXPECT_EQ(lite->GetFeatureAttributeRaw("PaperSize", "*DefaultOption:", values), S_OK);
    EXPECT_EQ(lite->GetFeatureAttributeRaw("Staple", "*InputType:", values), E_FAIL);
    EXPECT_EQ(lite->GetOptionAttribute("MediaSize", "Letter", "*GPDKeywordMap:", values), S_OK);
    // The attribute stands in the description but is not offered through this call. The failure
    // adds nothing, so values keeps just the two entries from the successful calls.
    EXPECT_EQ(lite->GetOptionAttribute("MediaSize", "Letter", "*Value:", values), E_FAIL);
    EXPECT_EQ(values, (Strings{"Small", "LETTER"}));
    std::string value;
    EXPECT_EQ(lite->GetDescriptionValue("", value), E_INVALIDARG);
    EXPECT_EQ(lite->GetDescriptionValue("*RegSubKey:", value), S_OK);
    // The doubled backslash is C++ escaping, here as in the description literal; the value itself
    // contains one.
    EXPECT_EQ(value, "Halden\\QVOffice");
}

} // namespace
