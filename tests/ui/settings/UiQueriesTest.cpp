// The user interface's query helpers: unit and text conversions, driver switches, paper ids and
// booklet signature papers over fixed settings.
#include "ui/settings/UiQueries.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "core/config/CPreConfigInfo.h"
#include "core/datamgr/CDataMgr.h"
#include "core/model/CCustomizeInfo.h"
#include "platform/WinNls.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuNls.h"
#include "tests/core/model/ModelTestSupport.h"
#include "tests/core/util/FakeSettingsQuery.h"

namespace {

using namespace Qvpf;

// A manager of fixed current options and description values; the rest as the model tests' one.
class CFixedManager : public QvTest::CTestModelMgr
{
public:
    // Tests change these maps between calls to play a user's choice or another printer
    // description.
    std::map<std::string, std::string> options;
    std::map<std::string, std::string> values;
    std::map<std::pair<std::string, std::string>, std::vector<std::string>> attributes;

    // A missing keyword fails without touching `option`, so a caller's earlier text stays visible.
    HRESULT GetCurrentOptionString(const std::string& keyword, std::string& option) override
    {
        const auto found = options.find(keyword);
        if (found == options.end())
            return E_FAIL;
        option = found->second;
        return S_OK;
    }
    HRESULT GetDescriptionValue(const std::string& keyword, std::string& value) override
    {
        const auto found = values.find(keyword);
        if (found == values.end())
            return E_FAIL;
        value = found->second;
        return S_OK;
    }
    HRESULT GetFeatureAttribute(const std::string& feature, const std::string& attribute,
                                std::vector<std::string>& result) override
    {
        const auto found = attributes.find({feature, attribute});
        if (found == attributes.end())
            return E_FAIL;
        // Values are added behind what the caller's vector already holds; nothing is cleared.
        result.insert(result.end(), found->second.begin(), found->second.end());
        return S_OK;
    }
};

// A customised edition whose Duplex is locked at NONE.
void MakeLockedEdition(CFixedManager& manager)
{
    // The edition id, the "NotChange" flag and the default option work together to lock Duplex.
    // Staple gets a default but no flag, so it stays free.
    manager.values["*PDCTID:"] = "{01234567-89ab-cdef-0123-456789abcdef}";
    manager.attributes[{"Duplex", "*CustomizeFlag:"}] = {"NotChange"};
    manager.attributes[{"Duplex", "DefaultOption"}] = {"NONE"};
    manager.attributes[{"Staple", "DefaultOption"}] = {"On"};
    manager.options["Duplex"] = "NONE";
    // Differs from Staple's default on purpose, so that being current and being the default can be
    // told apart.
    manager.options["Staple"] = "Off";
}

TEST(UiQueriesTest, TenthMmToPointsDividesInTheWrittenOrder)
{
    // 254 tenths of a millimetre are one inch, or 72 points. The results are the nearest whole
    // number: 10 gives 2.83 and so 3, 5 gives 1.42 and so 1. For the two extreme inputs the
    // product with 72 would not fit in 32 bits.
    const struct
    {
        int32_t tenthMm, points;
    } cases[] = {{0, 0},
                 {1, 0},
                 {5, 1},
                 {10, 3},
                 {100, 28},
                 {254, 72},
                 {-254, -72},
                 {2970, 842},
                 {-1, 0},
                 {2100, 595},
                 {INT32_MAX, 608735522},
                 {INT32_MIN, -608735522}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tenthMm);
        EXPECT_EQ(TenthMmToPoints(c.tenthMm), c.points);
    }
}

TEST(UiQueriesTest, TextHelpers)
{
    // The unit is matched with its case, and "g/m" needs its square, written as 2 or as the single
    // character U+33A1.
    EXPECT_TRUE(ContainsPaperWeightUnit(u"80 gsm"));
    EXPECT_TRUE(ContainsPaperWeightUnit(u"80g/m2"));
    EXPECT_TRUE(ContainsPaperWeightUnit(u"80 g/\u33A1"));
    EXPECT_FALSE(ContainsPaperWeightUnit(u"80 GSM"));
    EXPECT_FALSE(ContainsPaperWeightUnit(u"80 g/m"));
    // Only the line feeds go; the carriage return stays.
    EXPECT_EQ(RemoveNewlines(u"a\r\nb\n\nc"), u"a\rbc");
    // The smallest int is written as a subtraction because 2147483648 by itself does not fit an
    // int.
    EXPECT_EQ(IntToWString(-2147483647 - 1), u"-2147483648");
    EXPECT_EQ(IntToWString(42), u"42");
}

TEST(UiQueriesTest, TruncateToByteLimitCutsWholeUnitsAndStopsWhenEmpty)
{
    const struct
    {
        std::u16string text;
        UINT codePage;
        uint32_t limit;
        std::u16string left;
        bool cut;
    } cases[] = {
        {u"abc", CP_UTF8, 3, u"abc", false},   {u"abc", CP_UTF8, 2, u"ab", true},
        {u"a\u00e9b", CP_UTF8, 2, u"a", true}, // the two-byte letter goes whole
        {u"abc", CP_UTF8, 0, u"", true},       {u"", CP_UTF8, 0, u"", false},
        {u"abc", 54321, 100, u"", true}, // no such code page: every size is too large
    };
    for (const auto& c : cases) {
        // The expected texts are plain ASCII, so narrowing them unit by unit loses nothing.
        SCOPED_TRACE(std::string(c.left.begin(), c.left.end()));
        std::u16string text = c.text;
        EXPECT_EQ(TruncateToByteLimit(text, c.codePage, c.limit), c.cut);
        EXPECT_EQ(text, c.left);
    }
}

TEST(UiQueriesTest, ListedUiLanguagesGoByTheirSuffix)
{
    // The low ten bits of a LANGID cannot decide here: 2052, 4100, 1028 and 5124 share the value 4
    // there, yet fall into two groups. Unlisted languages give 0.
    const struct
    {
        LANGID language, listed;
    } cases[] = {{1033, 0}, {2052, 2052}, {4100, 2052}, {1028, 1028}, {5124, 1028},
                 {1041, 0}, {2066, 1042}, {1057, 1057}, {3082, 0},    {1031, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        EXPECT_EQ(GetListedUiLanguageId(c.language), c.listed);
    }
}

TEST(UiQueriesTest, DriverSwitchesAndTrayComposition)
{
    CFixedManager manager;
    CDataMgr data;
    // The data manager is given a pointer to a local, which is declared first and so outlives it.
    // Later changes to `manager.options` are seen by the calls below.
    data.SetDeviceModelMgr(&manager);
    // A marker text, to show that a failing call leaves the caller's string as it was.
    std::string feature = "untouched";
    EXPECT_EQ(GetBidiCommandFeature(data, feature), E_FAIL);
    EXPECT_EQ(feature, "untouched");
    const struct
    {
        const char* featureSet;
        HRESULT result;
        const char* feature;
    } sets[] = {{"QV", S_OK, "GetTrayInfomation"},
                {"IBG", S_OK, "GetTrayInfomation"},
                {"MN", S_OK, "BiDirectionalCommunication"},
                {"qv", E_FAIL, "untouched"}};
    for (const auto& s : sets) {
        SCOPED_TRACE(s.featureSet);
        manager.options["pfsst_FeatureSet"] = s.featureSet;
        // Set back for each case, or the name found by an earlier one would hide a failure that
        // writes nothing.
        feature = "untouched";
        EXPECT_EQ(GetBidiCommandFeature(data, feature), s.result);
        EXPECT_EQ(feature, s.feature);
    }

    // A device counts as A3 unless the switch reads exactly "False": no manager, no switch and
    // "false" all give true.
    EXPECT_TRUE(IsA3Device(nullptr));
    EXPECT_TRUE(IsA3Device(&manager)); // no switch
    manager.options["pfsst_A3Device"] = "False";
    EXPECT_FALSE(IsA3Device(&manager));
    manager.options["pfsst_A3Device"] = "false";
    EXPECT_TRUE(IsA3Device(&manager));

    // The opposite default to the A3 switch: a missing setting counts as off.
    EXPECT_FALSE(IsPjlUtf8OnUi(data));
    manager.options["pfsst_PJLUTF8"] = "On";
    EXPECT_TRUE(IsPjlUtf8OnUi(data));
    EXPECT_TRUE(SettingEquals(data, "pfsst_PJLUTF8", "On"));
    EXPECT_FALSE(SettingEquals(data, "pfsst_PJLUTF8", "on"));

    EXPECT_EQ(MapTrayNumberByComposition(data, 5), 5u); // no composition: unchanged
    manager.options["TrayComposition"] = "4TrayHC";
    // With this composition the number is mapped rather than passed on: 0 becomes 1 and 3 becomes
    // 5.
    EXPECT_EQ(MapTrayNumberByComposition(data, 0), 1u);
    EXPECT_EQ(MapTrayNumberByComposition(data, 3), 5u);
}

TEST(UiQueriesTest, PaperSizeNameFromIdReadsDecimalIdsOnly)
{
    QvTest::CFakeSettingsQuery manager;
    // Three lists serve three ranges of ids. Small ids are looked up in the papers' maps, ids from
    // 10000 count into the second list and ids from 20000 into the third: 10001 is position 1,
    // "FormTwo".
    manager.lists[{"PaperSize", 1}] = {"A4", "Letter", "Postcard"};
    manager.lists[{"PaperSize", 8}] = {"FormOne", "FormTwo"};
    manager.lists[{"PaperSize", 20}] = {"UserOne"};
    manager.attributes[{"PaperSize", "A4", "*DdmMap:"}] = {"9"};
    // A paper may have several map values, and they may be hexadecimal: 0x10 is found by the id
    // "16". The id itself must be decimal digits alone, so "0x10" and "9 " find nothing, while the
    // leading zero of "020000" does no harm.
    manager.attributes[{"PaperSize", "Letter", "*DdmMap:"}] = {"0x10", "1"};
    const struct
    {
        const char* id;
        const char* name;
    } cases[] = {
        {"9", "A4"},
        {"16", "Letter"}, // its map is written in hexadecimal
        {"0x10", "NotDefined"},
        {"10000", "FormOne"},
        {"10001", "FormTwo"},
        {"10002", "NotDefined"}, // beyond the list, and no map gives it
        {"020000", "UserOne"},
        {"0", "NotDefined"},
        {"", "NotDefined"},
        {"9 ", "NotDefined"},
        {"4294967296", "NotDefined"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        std::string name;
        // The name comes back both as the return value and in the first argument, and the two must
        // agree.
        EXPECT_EQ(GetPaperSizeNameFromId(name, manager, c.id), c.name);
        EXPECT_EQ(name, c.name);
    }
    // Without lists even position 0 lies past the end, so the first id of a range must not be read
    // blindly.
    QvTest::CFakeSettingsQuery empty;
    std::string name;
    EXPECT_EQ(GetPaperSizeNameFromId(name, empty, "10000"), "NotDefined");
}

TEST(UiQueriesTest, BookletSignaturePaperFollowsTheTableOfTheDeviceKind)
{
    // The fallback paper depends on the machine's country, so it is fixed here to keep the
    // expected names the same on any test machine.
    ASSERT_TRUE(QvEmu::SetLocaleOverride(LOCALE_ICOUNTRY, u"49")); // an A4 country
    CFixedManager manager;
    const struct
    {
        const char* a3Device;
        const char* fit;
        const char* document;
        const char* output;
        const char* result;
    } cases[] = {
        {"True", "On", "B5", "B4", "B5"},             // row 8
        {"True", "On", "B5", "A4", "A4"},             // no such row: the output paper
        {"False", "On", "B5", "B4", "B4"},            // row 8 is for A3 devices only
        {"True", "On", "A4", "PaperFromTray1", "A4"}, // A4 leads a row
        {"True", "Off", "Legal", "A4", "A3"},         // the region's default on an A3 device
        {"False", "Off", "Legal", "A4", "A4"},
        {"False", "Off", "Statement", "A4", "Statement"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.document) + "/" + c.output + "/" + c.a3Device);
        manager.options["pfsst_A3Device"] = c.a3Device;
        // With fitting "On" the document and output papers are looked up in the table, and a pair
        // without a row gives the output paper. With "Off" the document paper, the device kind and
        // the country decide.
        manager.options["BookletFitToNewPage"] = c.fit;
        std::string result;
        EXPECT_TRUE(GetBookletSignaturePaperSize(manager, c.document, c.output, result));
        EXPECT_EQ(result, c.result);
    }

    // A Letter country, and a description that cannot lay signatures out on Tabloid or Letter.
    ASSERT_TRUE(QvEmu::SetLocaleOverride(LOCALE_ICOUNTRY, u"1"));
    manager.options["BookletFitToNewPage"] = "Off";
    manager.options["pfsst_A3Device"] = "True";
    std::string result;
    EXPECT_TRUE(GetBookletSignaturePaperSize(manager, "Legal", "A4", result));
    EXPECT_EQ(result, "Tabloid");
    // No capability value is set yet, and Tabloid is kept: a missing value does not count as
    // "False".
    EXPECT_TRUE(AdjustSignaturePaperSize(manager, "Legal", "A4", result));
    EXPECT_EQ(result, "Tabloid");
    // Tabloid being ruled out sends Legal to the output paper, A4, but leaves Statement alone;
    // Statement changes only once Letter is ruled out too.
    manager.values["*CapSupport_PSSignatureSizeTabloid:"] = "False";
    EXPECT_TRUE(AdjustSignaturePaperSize(manager, "Legal", "A4", result));
    EXPECT_EQ(result, "A4");
    EXPECT_TRUE(AdjustSignaturePaperSize(manager, "Statement", "A4", result));
    EXPECT_EQ(result, "Statement");
    manager.values["*CapSupport_PSSignatureSizeLetter:"] = "False";
    EXPECT_TRUE(AdjustSignaturePaperSize(manager, "Statement", "A4", result));
    EXPECT_EQ(result, "A4");
}

TEST(UiQueriesTest, AStandardEditionAppliesAnyValue)
{
    CFixedManager manager;
    CDataMgr data;
    data.SetDeviceModelMgr(&manager);
    // The manager holds nothing at all, neither edition id nor flag, so the value passes without
    // Duplex being known to it.
    EXPECT_TRUE(CanApplySettingValue(data, "Duplex", "VERTICAL"));
}

TEST(UiQueriesTest, ACustomisedEditionKeepsLockedFeaturesAtTheirOption)
{
    CFixedManager manager;
    MakeLockedEdition(manager);
    CDataMgr data;
    data.SetDeviceModelMgr(&manager);
    // VERTICAL is neither Duplex's current option nor its default, so the lock refuses it; NONE is
    // both.
    EXPECT_FALSE(CanApplySettingValue(data, "Duplex", "VERTICAL"));
    EXPECT_TRUE(CanApplySettingValue(data, "Duplex", "NONE"));
    EXPECT_TRUE(CanApplySettingValue(data, "Staple", "On"));
    manager.options["Duplex"] = "VERTICAL"; // already there: may stay
    EXPECT_TRUE(CanApplySettingValue(data, "Duplex", "VERTICAL"));

    CCustomizeInfo customize(&manager);
    // Both conditions must hold. "Off" is Staple's current option but its default is "On"; the
    // reverse gap is shown by Duplex, now at VERTICAL with the default NONE.
    EXPECT_FALSE(IsCurrentAndDefaultOption(customize, manager, "Staple", "Off"))
        << "not its default";
    manager.options["Staple"] = "On";
    EXPECT_TRUE(IsCurrentAndDefaultOption(customize, manager, "Staple", "On"));
    EXPECT_FALSE(IsCurrentAndDefaultOption(customize, manager, "Duplex", "VERTICAL"));
    // A feature with no current option and no default must give false, not count as a match.
    EXPECT_FALSE(IsCurrentAndDefaultOption(customize, manager, "Unknown", ""));
}

TEST(UiQueriesTest, CurrentValuesAgainstTheAdministratorsPresets)
{
    const std::u16string path = u"C:\\Presets\\QVOffice.cfg";
    const auto host = QvEmu::HostPathOf(path);
    ASSERT_TRUE(host);
    // An output stream does not create missing directories, so these must exist before the file is
    // written.
    std::filesystem::create_directories(host->parent_path());
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the presets are read from it.
    std::ofstream(*host)
        << "[DEFAULT]\r\nColorMode.enforced=gray\r\nOption_HardDisk.default=on\r\n";
    const CPreConfigInfo presets(nullptr, &path);
    CFixedManager manager;
    CDataMgr data;
    data.SetDeviceModelMgr(&manager);
    // The preset already fits, but the manager has no OutputColor yet, and an unreadable current
    // value is no match.
    EXPECT_FALSE(IsCurrentAndPreConfigEnforced(presets, "OutputColor", "Gray", data)) << "unread";
    manager.options["OutputColor"] = "Gray";
    manager.options["HardDisk"] = "True";
    // Preset names and values differ from the settings': "ColorMode" with "gray" answers for
    // OutputColor "Gray", and "Option_HardDisk" with "on" for HardDisk "True".
    EXPECT_TRUE(IsCurrentAndPreConfigEnforced(presets, "OutputColor", "Gray", data));
    // An enforced entry does not count as a default one, though feature and value are the same.
    EXPECT_FALSE(IsCurrentAndPreConfigDefault(presets, "OutputColor", "Gray", data));
    EXPECT_TRUE(IsCurrentAndPreConfigDefault(presets, "HardDisk", "True", data));
    EXPECT_FALSE(IsCurrentAndPreConfigDefault(presets, "HardDisk", "False", data));
    // The preset still says "on"; only the current value has moved away from it, and that alone
    // makes the answer false.
    manager.options["HardDisk"] = "False";
    EXPECT_FALSE(IsCurrentAndPreConfigDefault(presets, "HardDisk", "True", data));
}

} // namespace
