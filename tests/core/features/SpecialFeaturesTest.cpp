// The special-purpose features: defaults worked out by core, country and presets, derived values
// and the changed reads, over the sample printer and over small descriptions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "core/config/CPreConfigInfo.h"
#include "core/features/CFeature_MarginShiftPosition.h"
#include "core/features/CFeature_PlugIn.h"
#include "core/features/CFeature_SpecialPageSummary.h"
#include "core/util/FileHelpers.h"
#include "core/util/HexText.h"
#include "core/util/TextConvert.h"
#include "platform/WinIni.h"
#include "platform/WinNls.h"
#include "platform/emu/EmuNls.h"
#include "tests/core/features/SpecialFeatureTestSupport.h"

namespace {

using namespace Qvpf;
using QvEmu::EPrintCoreKind;
using QvSample::ESampleCore;
using QvTest::CSpecialMgr;

// A pick-one feature kept in memory.
std::string Pick(const std::string& name, const std::vector<std::string>& options,
                 const std::string& defaultOption, const std::string& extra = "")
{
    // The extra text goes in unchanged ahead of DefaultOption, so it must be made of whole lines,
    // each with its own line end.
    std::string text = "*Feature: " + name + "\r\n{\r\n    *OEMDataType: TEMPORARY\r\n" +
                       "    *DataType: BYTE\r\n    *InputType: PickOne\r\n" + extra +
                       "    *DefaultOption: " + defaultOption + "\r\n";
    // Values count up from 1 in list order, so {"Off", "On"} gives Off 1 and On 2. The display
    // name is the option's keyword plus " name", which lets a test see from the name alone which
    // option answered.
    int value = 1;
    for (const std::string& option : options) {
        text += "    *Option: " + option +
                "\r\n    {\r\n        *Value: " + std::to_string(value++) + "\r\n" +
                "        *rcNameID: \"" + option + " name\"\r\n    }\r\n";
    }
    return text + "}\r\n";
}

// A minimal core description with a single one-option feature, for the tests that bring their own
// device description and need nothing from the core's.
constexpr char kGpd[] =
    "*GPDSpecVersion: \"1.0\"\r\n*Feature: ColorMode\r\n{\r\n"
    "    *DefaultOption: COLOR\r\n    *Option: COLOR\r\n    {\r\n    }\r\n}\r\n";

// Writes presets into the installed configuration file of the sample printer; the features read
// them at their first DefaultOption request. The next sample context reinstalls the file.
void WritePresets(CSpecialMgr& mgr, ESampleCore core, const std::vector<std::string>& entries)
{
    // The path comes from the context's printer, so the manager must be set up before presets can
    // be written. A failed ASSERT here leaves only this helper, and the calling test goes on.
    const std::u16string path = FindDependentFile(mgr.Context().Printer(), u".cfg");
    ASSERT_FALSE(path.empty());
    // The section is named after the driver of the given core, so core must be the one the manager
    // was built with.
    const std::u16string section =
        Utf8ToWide(CPreConfigInfo::SectionNameOf(std::u16string(QvSample::DriverNameOf(core))));
    for (const std::string& entry : entries) {
        // Splits at the first equals sign: "Font_subst.enforced=2" writes the key
        // "Font_subst.enforced" with the value "2".
        const size_t equals = entry.find('=');
        ASSERT_NE(equals, std::string::npos);
        ASSERT_TRUE(
            WritePrivateProfileStringW(section.c_str(), Utf8ToWide(entry.substr(0, equals)).c_str(),
                                       Utf8ToWide(entry.substr(equals + 1)).c_str(), path.c_str()));
    }
}

TEST(SpecialFeaturesTest, DefaultsFollowCoreCountryAndPresets)
{
    const ESampleCore U = ESampleCore::Unidrv;
    const ESampleCore P = ESampleCore::PostScript;
    const struct
    {
        ESampleCore core;
        const char16_t* country;
        std::vector<std::string> presets;
        const char* pdlKind; // null: the description's "PCL"
        const char* feature;
        const char* expected;
    } cases[] = {
        // TrueType handling by country; the presets name it "TrueTypeFont" for both keywords.
        {U, u"1", {}, nullptr, "TTOption", "SubDev"},
        {U, u"7", {}, nullptr, "TTOption", "Bitmap"},
        {U, u"30", {}, nullptr, "TTOption", "Bitmap"},
        {U, u"359", {}, nullptr, "TTOption", "Bitmap"},
        {U, u"49", {}, nullptr, "TrueTypeFont", "UseTrueTypeFontReplacePrinterFont"},
        {U, u"359", {}, nullptr, "TrueTypeFont", "UseTrueTypeFont"},
        {U, u"7", {}, "RDK", "TTOption", "SubDev"},
        {U,
         u"7",
         {"Font_subst.enforced=2", "Font_subst.default=1"},
         nullptr,
         "TrueTypeFont",
         "UseTrueTypeFont"},
        {U, u"7", {"Font_subst.enforced=2"}, nullptr, "TrueTypeFont", "UsePrinterFont"},
        {U, u"1", {"Font_subst.default=1"}, nullptr, "TTOption", "UseTrueTypeFont"},
        {P, u"7", {}, nullptr, "TTOption", "Bitmap"},
        // Under PostScript "TrueTypeFont" is a plain description feature.
        {P, u"7", {}, nullptr, "TrueTypeFont", "UsePrinterFont"},
        // Regional paper by country, presets first, then the fallbacks for an unlisted country.
        {U, u"1", {}, nullptr, "RegionalPaperSetting", "Inch"},
        {P, u"86", {}, nullptr, "RegionalPaperSetting", "Kai"},
        {U, u"86", {}, nullptr, "SwitchPaperSize", "GCO"},
        {U, u"999", {}, nullptr, "RegionalPaperSetting", "Legal13"},
        {U, u"999", {}, nullptr, "SwitchPaperSize", "Taiwan"},
        {U,
         u"86",
         {"Paper_Setting.enforced=2", "Paper_Setting.default=1"},
         nullptr,
         "RegionalPaperSetting",
         "Mm"},
        {P, u"1", {"Paper_Switch_8K16K.enforced=1"}, nullptr, "SwitchPaperSize", "GCO"},
        // The accounting default without the accounting component.
        {U, u"1", {}, nullptr, "AccountingSystem", "Standard"},
        // Special pages: a zero block of the declared "BYTE(8283)" (checked by its size below).
        {P, u"1", {}, nullptr, "SpecialPagesSummary", ""},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(testing::Message() << i << " " << c.feature);
        // The order matters: the country is set before the manager exists, and the presets and
        // PDLKind before the first default is requested, because a default such as
        // RegionalPaperSetting keeps its first answer. For the same reason each case gets a
        // manager of its own.
        ASSERT_TRUE(QvEmu::SetLocaleOverride(LOCALE_ICOUNTRY, c.country));
        CSpecialMgr mgr(c.core);
        ASSERT_TRUE(mgr.Ready());
        WritePresets(mgr, c.core, c.presets);
        if (c.pdlKind != nullptr)
            mgr.Set("PDLKind", c.pdlKind);
        // This default is a binary block, so it is read as raw bytes here and the expected text in
        // the table is not used.
        if (std::strcmp(c.feature, "SpecialPagesSummary") == 0) {
            DWORD type = 0;
            const BYTE* data = nullptr;
            DWORD size = 0;
            ASSERT_EQ(mgr.Feature(c.feature)->GetAttribute("DefaultOption", &type, &data, &size),
                      S_OK);
            ASSERT_NE(data, nullptr);
            // Two hex digits stand for each byte, so 8283 zero bytes must read as 16566 zeros. One
            // comparison checks both the size and the content.
            EXPECT_EQ(BytesToHex(std::as_bytes(std::span(data, size))), std::string(2 * 8283, '0'));
            continue;
        }
        EXPECT_EQ(mgr.Default(c.feature), c.expected);
    }
}

TEST(SpecialFeaturesTest, CachedDefaultsKeepTheirFirstAnswer)
{
    ASSERT_TRUE(QvEmu::SetLocaleOverride(LOCALE_ICOUNTRY, u"86"));
    ASSERT_TRUE(QvEmu::SetLocaleOverride(LOCALE_IMEASURE, u"0"));
    CSpecialMgr mgr(ESampleCore::Unidrv);
    ASSERT_TRUE(mgr.Ready());
    EXPECT_EQ(mgr.Default("Units"), "Millimeter");
    EXPECT_EQ(mgr.Default("RegionalPaperSetting"), "Kai");
    // The locale changes to values that do lead to other answers, as the second manager below
    // shows. The unchanged answers from the first manager therefore come from its cache and not
    // from a locale without effect.
    ASSERT_TRUE(QvEmu::SetLocaleOverride(LOCALE_ICOUNTRY, u"1"));
    ASSERT_TRUE(QvEmu::SetLocaleOverride(LOCALE_IMEASURE, u"1"));
    EXPECT_EQ(mgr.Default("Units"), "Millimeter");
    EXPECT_EQ(mgr.Default("RegionalPaperSetting"), "Kai");
    // A new printer context sees the new locale.
    CSpecialMgr later(ESampleCore::Unidrv);
    ASSERT_TRUE(later.Ready());
    EXPECT_EQ(later.Default("Units"), "Inches");
    EXPECT_EQ(later.Default("RegionalPaperSetting"), "Inch");
}

TEST(SpecialFeaturesTest, FormFolderDefaultsToTheSharedFormFolder)
{
    CSpecialMgr mgr(ESampleCore::PostScript);
    ASSERT_TRUE(mgr.Ready());
    const std::string folder = mgr.Default("FormFolder");
    const std::string tail = "\\QV Vantor Color 7\\Forms";
    // Only the end of the path is compared. The size check makes sure that something stands before
    // the tail and keeps the subtraction below from wrapping around.
    ASSERT_GT(folder.size(), tail.size()) << folder;
    EXPECT_EQ(folder.substr(folder.size() - tail.size()), tail);
    // The folder is only offered as the default; the current value stays empty even after the
    // default has been worked out.
    EXPECT_EQ(mgr.Current("FormFolder"), "");
}

TEST(SpecialFeaturesTest, IndependentScalingIsOffUnlessThePresetsShowIt)
{
    const struct
    {
        std::vector<std::string> presets;
        const char* expected;
    } cases[] = {
        {{}, "Off"},
        {{"IndependentScaling.display=1"}, "Off"},
        {{"IndependentScaling.display=2"}, "On"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        CSpecialMgr mgr(ESampleCore::Unidrv);
        ASSERT_TRUE(mgr.Ready());
        // Written before the first read of the feature, since the presets are not picked up again
        // after that.
        WritePresets(mgr, ESampleCore::Unidrv, c.presets);
        // The stored value is the description's "On".
        EXPECT_EQ(mgr.Current("IndependentScaling"), c.expected);
    }
}

TEST(SpecialFeaturesTest, ZoomIsComputedFromThePaperSizesWhileApplicationZoomIsOff)
{
    CSpecialMgr mgr(ESampleCore::Unidrv);
    ASSERT_TRUE(mgr.Ready());
    mgr.Set("PaperSize", "A4");
    mgr.Set("OutputPaperSize", "A3");
    EXPECT_EQ(mgr.Current("SpecifyZoomValue"), "100"); // stored, ApplicationZoom "On"
    // From here on the value is worked out from the two paper sizes and the stored 100 is passed
    // over.
    mgr.Set("ApplicationZoom", "Off");
    // The plain ratio of the sheet lengths, 420 to 297 mm, would be about 141 percent, so 143 is
    // not the bare sheet ratio. The same goes for A5 below, where 210 to 297 would give about 71
    // and not 69.
    EXPECT_EQ(mgr.Current("SpecifyZoomValue"), "143");
    mgr.Set("OutputPaperSize", "A4");
    EXPECT_EQ(mgr.Current("SpecifyZoomValue"), "100");
    mgr.Set("OutputPaperSize", "A5");
    EXPECT_EQ(mgr.Current("SpecifyZoomValue"), "69");
    // The DEVMODE form computes as well, whatever the DEVMODE holds.
    const char* option = nullptr;
    // No DEVMODE is given at all, and the answer still follows the last pair set above, A4 onto
    // A5.
    ASSERT_EQ(mgr.Feature("SpecifyZoomValue")->GetCurrentOptionEx(nullptr, 0, &option), S_OK);
    EXPECT_STREQ(option, "69");
}

TEST(SpecialFeaturesTest, ZoomFailsWhenAPaperSizeCannotBeRead)
{
    const std::string description =
        Pick("ApplicationZoom", {"Off", "On"}, "Off") +
        "*Feature: SpecifyZoomValue\r\n{\r\n    *OEMDataType: TEMPORARY\r\n"
        "    *DataType: WORD\r\n    *InputType: Integer\r\n    *DefaultOption: 120\r\n}\r\n";
    CSpecialMgr mgr(EPrintCoreKind::Unidrv, description, kGpd);
    ASSERT_TRUE(mgr.Ready());
    const char* option = nullptr;
    // ApplicationZoom starts as "Off", so the zoom has to be computed, but this description
    // declares neither PaperSize nor OutputPaperSize. The read must fail and not fall back to the
    // stored 120.
    EXPECT_EQ(mgr.Feature("SpecifyZoomValue")->GetCurrentOption(&option), E_FAIL);
    mgr.Set("ApplicationZoom", "On");
    // With ApplicationZoom on, the paper sizes are no longer needed and the stored default is
    // answered, so the same feature reads without an error.
    EXPECT_EQ(mgr.Current("SpecifyZoomValue"), "120");
}

// The finishing features FunctionSettings reads, each with its neutral option first.
std::string FinishingDescription()
{
    // The stored default is FS_Offset although all finishing features start neutral, which
    // computes to FS_Default. The two differ so that a test can tell a computed answer from a
    // stored one. Computed names such as FS_Punch are not declared as options here, so the answer
    // is not limited to the option list.
    return Pick("FunctionSettings", {"FS_Default", "FS_Offset"}, "FS_Offset") +
           Pick("OffsetStacking", {"None", "Job"}, "None") +
           Pick("PunchHoleInMenu", {"None", "2Holes"}, "None") +
           Pick("StapleInMenu", {"Off", "Staple1"}, "Off") +
           Pick("FoldingType",
                {"Off", "BiFoldAndStapleMultiple", "BiFoldMutiple", "ZTriFoldSingle",
                 "CTriFoldSingleInside"},
                "Off") +
           Pick("ZFoldHalfSheet", {"Off", "On"}, "Off") +
           Pick("AddFrontCover", {"Off", "On"}, "Off") +
           Pick("FrontCoverTray", {"Tray1", "Interposer"}, "Tray1") +
           Pick("AddBackCover", {"Off", "On"}, "Off") +
           Pick("BackCoverTray", {"Tray1", "Interposer"}, "Tray1") +
           Pick("InsertSeparators", {"False", "True"}, "False") +
           Pick("SeparatorTray", {"Tray1", "Interposer"}, "Tray1") +
           Pick("Stacker", {"False", "True"}, "False");
}

// The cases pin down which setting wins when several are on. Offset stacking combines with the
// half-sheet Z-fold and with punching. Without it, punch beats staple, staple beats a bi-fold, a
// tri-fold beats the half-sheet Z-fold, and both that Z-fold and an interposer sheet beat the
// stacker.
TEST(SpecialFeaturesTest, FunctionSettingsNamesTheFinishingSetInForce)
{
    using Settings = std::vector<std::pair<const char*, const char*>>;
    const struct
    {
        Settings settings;
        const char* expected;
    } cases[] = {
        {{}, "FS_Default"},
        {{{"OffsetStacking", "Job"}}, "FS_Offset"},
        {{{"OffsetStacking", "Job"}, {"ZFoldHalfSheet", "On"}}, "FS_ZFold_Offset"},
        {{{"OffsetStacking", "Job"}, {"PunchHoleInMenu", "2Holes"}}, "FS_Punch_Offset"},
        {{{"OffsetStacking", "Job"}, {"PunchHoleInMenu", "2Holes"}, {"ZFoldHalfSheet", "On"}},
         "FS_ZFold_Punch_Offset"},
        // Without offset stacking the first that holds wins.
        {{{"PunchHoleInMenu", "2Holes"}, {"StapleInMenu", "Staple1"}}, "FS_Punch"},
        {{{"StapleInMenu", "Staple1"}, {"FoldingType", "BiFoldMutiple"}}, "FS_Staple"},
        {{{"FoldingType", "BiFoldAndStapleMultiple"}}, "FS_SaddleStaple"},
        {{{"FoldingType", "BiFoldMutiple"}}, "FS_BiFold"},
        {{{"FoldingType", "ZTriFoldSingle"}, {"ZFoldHalfSheet", "On"}}, "FS_CFold"},
        {{{"FoldingType", "CTriFoldSingleInside"}}, "FS_CFold"},
        {{{"ZFoldHalfSheet", "On"}, {"Stacker", "True"}}, "FS_ZFold"},
        // A cover on the interposer counts only with its cover on.
        {{{"FrontCoverTray", "Interposer"}}, "FS_Default"},
        {{{"AddBackCover", "On"}, {"BackCoverTray", "Interposer"}}, "FS_Interposer"},
        {{{"InsertSeparators", "True"}, {"SeparatorTray", "Interposer"}, {"Stacker", "True"}},
         "FS_Interposer"},
        {{{"Stacker", "True"}}, "FS_HCStacker"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // A new manager for each case, because a setting left over from the case before could win
        // over the one being tested.
        CSpecialMgr mgr(EPrintCoreKind::Unidrv, FinishingDescription(), kGpd);
        ASSERT_TRUE(mgr.Ready());
        for (const auto& [feature, option] : cases[i].settings)
            mgr.Set(feature, option);
        EXPECT_EQ(mgr.Current("FunctionSettings"), cases[i].expected);
        // The DEVMODE form reads the stored value.
        const char* stored = nullptr;
        // Still FS_Offset even though the plain read just answered the computed name, so computing
        // must not write its result back into the stored value.
        ASSERT_EQ(mgr.Feature("FunctionSettings")->GetCurrentOptionEx(nullptr, 0, &stored), S_OK);
        EXPECT_STREQ(stored, "FS_Offset");
    }
}

TEST(SpecialFeaturesTest, FunctionSettingsWithoutFinishingFeaturesIsTheDefaultSet)
{
    // None of the finishing features exist here, and FS_Default is not even a declared option.
    // Missing features count as neutral and cause no error, unlike the zoom, which fails without
    // its paper sizes.
    CSpecialMgr mgr(EPrintCoreKind::Unidrv, Pick("FunctionSettings", {"FS_Offset"}, "FS_Offset"),
                    kGpd);
    ASSERT_TRUE(mgr.Ready());
    EXPECT_EQ(mgr.Current("FunctionSettings"), "FS_Default");
}

TEST(SpecialFeaturesTest, DefaultsThatFollowTheCurrentSettings)
{
    // The stored defaults of the two features under test, "Off" and "Crease", are the opposite of
    // what the first case expects, so an answer taken straight from the description would fail at
    // once.
    const std::string description =
        Pick("wmPreviewInColor", {"Off", "On"}, "Off") +
        Pick("ColorSwitch", {"Auto", "Mono"}, "Auto") +
        Pick("OutputColor", {"Color", "Gray", "DualColorRed"}, "Color") +
        Pick("FoldingBookletFinishingCrease", {"FoldingBookletFinishing", "Crease"}, "Crease") +
        Pick("TriFoldOutputTray", {"False", "True"}, "False") +
        Pick("BookletTray", {"False", "True"}, "False") +
        Pick("TwosidedTrimmer", {"False", "TrueWithCreaser"}, "False");
    // Mono or gray output turns the colour preview off. The trimmer with creaser asks for "Crease"
    // in the third case, and BookletTray takes that back in the fourth although the trimmer is
    // still set.
    const struct
    {
        std::vector<std::pair<const char*, const char*>> settings;
        const char* preview;
        const char* crease;
    } cases[] = {
        {{}, "On", "FoldingBookletFinishing"},
        {{{"ColorSwitch", "Mono"}}, "Off", "FoldingBookletFinishing"},
        {{{"OutputColor", "Gray"}, {"TwosidedTrimmer", "TrueWithCreaser"}}, "Off", "Crease"},
        {{{"TwosidedTrimmer", "TrueWithCreaser"}, {"BookletTray", "True"}},
         "On",
         "FoldingBookletFinishing"},
    };
    CSpecialMgr mgr(EPrintCoreKind::Unidrv, description, kGpd);
    ASSERT_TRUE(mgr.Ready());
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // One manager: the defaults are worked out again at every request.
        for (const char* feature : {"ColorSwitch", "OutputColor", "TriFoldOutputTray",
                                    "BookletTray", "TwosidedTrimmer"}) {
            const char* const* options = nullptr;
            DWORD count = 0;
            ASSERT_EQ(mgr.Feature(feature)->GetOptions(&options, &count), S_OK);
            // Puts the feature back to its first option, which Pick was given as the neutral one.
            // This loop must name each feature that a case changes, or the setting would carry
            // over into the next case.
            mgr.Set(feature, options[0]);
        }
        for (const auto& [feature, option] : cases[i].settings)
            mgr.Set(feature, option);
        EXPECT_EQ(mgr.Default("wmPreviewInColor"), cases[i].preview);
        EXPECT_EQ(mgr.Default("FoldingBookletFinishingCrease"), cases[i].crease);
    }
}

TEST(SpecialFeaturesTest, SpecialPagesBlockSizeComesFromItsDataType)
{
    const struct
    {
        const char* dataType; // null: no entry
        // Compared only when the status is S_OK. The 4000000000 of the last case still fits a
        // DWORD, which ends at 4294967295, so that case tests the size limit and not a number too
        // large for the type.
        DWORD size;
        HRESULT status;
    } cases[] = {
        {"BYTE(16)", 16, S_OK},
        {"BYTE", CFeature_SpecialPageSummary::kDefaultBlockSize, S_OK},
        {"BYTE(0)", CFeature_SpecialPageSummary::kDefaultBlockSize, S_OK},
        {"BYTE(x)", CFeature_SpecialPageSummary::kDefaultBlockSize, S_OK},
        {nullptr, CFeature_SpecialPageSummary::kDefaultBlockSize, S_OK},
        // A size beyond any settings block gets no block.
        {"BYTE(4000000000)", 0, E_OUTOFMEMORY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dataType != nullptr ? c.dataType : "none");
        std::string description = "*Feature: SpecialPagesSummary\r\n{\r\n"
                                  "    *OEMDataType: TEMPORARY\r\n    *InputType: Binary\r\n";
        // For the null case the line is left out entirely, so the feature has no data type to take
        // a size from.
        if (c.dataType != nullptr)
            description += std::string("    *DataType: ") + c.dataType + "\r\n";
        description += "}\r\n";
        CSpecialMgr mgr(EPrintCoreKind::Unidrv, description, kGpd);
        ASSERT_TRUE(mgr.Ready());
        DWORD type = 0;
        const BYTE* data = nullptr;
        DWORD size = 0;
        ASSERT_EQ(
            mgr.Feature("SpecialPagesSummary")->GetAttribute("DefaultOption", &type, &data, &size),
            c.status);
        // After the expected failure there is no block to look at, so the checks on type, size and
        // content are skipped.
        if (c.status != S_OK)
            continue;
        EXPECT_EQ(type, static_cast<DWORD>(kADT_BINARY));
        ASSERT_EQ(size, c.size);
        // The block must be zeroed as well as sized, since it serves as the default value itself.
        EXPECT_TRUE(std::all_of(data, data + size, [](BYTE b) { return b == 0; }));
    }
}

TEST(SpecialFeaturesTest, DefaultSourceIsFormSourceWhenTheDevmodeAsksForIt)
{
    CSpecialMgr mgr(EPrintCoreKind::Unidrv, Pick("DefaultSource", {"Auto", "Tray1"}, "Tray1"),
                    kGpd);
    ASSERT_TRUE(mgr.Ready());
    CFeature* feature = mgr.Feature("DefaultSource");
    DEVMODEW* manager = mgr.Context().Devmode();
    // This pointer is the same DEVMODE that the set-up handed to the manager, so a write here
    // shows at the next read without any further call. DMBIN_AUTO does not select the "Auto"
    // option; the stored "Tray1" is answered.
    manager->dmDefaultSource = DMBIN_AUTO;
    EXPECT_EQ(mgr.Current("DefaultSource"), "Tray1");
    manager->dmDefaultSource = DMBIN_FORMSOURCE;
    // "FormSource" is not among the declared options, so this answer comes from the DEVMODE field
    // alone.
    EXPECT_EQ(mgr.Current("DefaultSource"), "FormSource");

    // The Ex form asks the DEVMODE given, within its size, else the manager's.
    DEVMODEW given = *manager;
    // The copy now says manual while the manager's own still says form source, so the answer shows
    // which of the two was asked.
    given.dmDefaultSource = DMBIN_MANUAL;
    const char* option = nullptr;
    ASSERT_EQ(feature->GetCurrentOptionEx(&given, sizeof(given), &option), S_OK);
    EXPECT_STREQ(option, "Tray1");
    ASSERT_EQ(feature->GetCurrentOptionEx(nullptr, 0, &option), S_OK);
    EXPECT_STREQ(option, "FormSource");
    given.dmDefaultSource = DMBIN_FORMSOURCE;
    ASSERT_EQ(feature->GetCurrentOptionEx(&given, sizeof(given), &option), S_OK);
    EXPECT_STREQ(option, "FormSource");
    // The size ends just before dmDefaultSource, so the field counts as not there although the
    // memory holds form source. A DEVMODE that is too short gives the stored "Tray1" and does not
    // fall back to the manager's, which would answer "FormSource".
    ASSERT_EQ(feature->GetCurrentOptionEx(&given, offsetof(DEVMODEW, dmDefaultSource), &option),
              S_OK);
    EXPECT_STREQ(option, "Tray1");
}

TEST(SpecialFeaturesTest, DualColorRedShowsTheRedVariantsNames)
{
    const std::string description =
        Pick("OutputColor", {"Color", "DualColorRed"}, "Color") +
        Pick("DualColorMode",
             {"LightNess", "Saturation", "LightNess_DualColorRed", "Saturation_DualColorRed"},
             "LightNess");
    CSpecialMgr mgr(EPrintCoreKind::Unidrv, description, kGpd);
    ASSERT_TRUE(mgr.Ready());
    CFeature* feature = mgr.Feature("DualColorMode");
    // Reads the name afresh at each call, so the same question can be asked before and after
    // OutputColor changes.
    auto name = [&](const char* option) {
        DWORD type = 0;
        const BYTE* data = nullptr;
        DWORD size = 0;
        return feature->GetOptionAttribute(option, "DisplayName", &type, &data, &size, 0) == S_OK
                   ? QvTest::TypedText(type, data, size)
                   : std::string("<failed>");
    };
    EXPECT_EQ(name("LightNess"), "LightNess name");
    EXPECT_EQ(name("Saturation"), "Saturation name");
    // From now on "LightNess" answers with the name of "LightNess_DualColorRed", and "Saturation"
    // likewise. An option that already is the red variant keeps its own name and gets no second
    // suffix.
    mgr.Set("OutputColor", "DualColorRed");
    EXPECT_EQ(name("LightNess"), "LightNess_DualColorRed name");
    EXPECT_EQ(name("Saturation"), "Saturation_DualColorRed name");
    EXPECT_EQ(name("LightNess_DualColorRed"), "LightNess_DualColorRed name");
    // Only the displayed names change; the default is still the plain keyword.
    EXPECT_EQ(mgr.Default("DualColorMode"), "LightNess");
}

TEST(SpecialFeaturesTest, MarginShiftPositionIgnoresTheLockInItsPlainReadAndWrite)
{
    // A customised edition that locks both features to "Left".
    const std::string locked = "    *CustomizeFlag: NotChange\r\n    *CustomizedDefault: Left\r\n";
    const std::string description =
        Pick("MarginShiftPosition", {"Left", "Top", "Right"}, "Top", locked) +
        Pick("Plain", {"Left", "Top", "Right"}, "Top", locked);
    // The features are built by hand over a bare context, so that the special class and a general
    // CFeature_PlugIn can be compared side by side.
    QvTest::CModelContext context(EPrintCoreKind::Unidrv, description, kGpd);
    ASSERT_TRUE(context.Ready());
    context.Manager().customized = true;
    DxdNodeRef shiftEntry;
    DxdNodeRef plainEntry;
    ASSERT_EQ(
        context.Description().FindNode(nullptr, &shiftEntry, "*Feature:", "MarginShiftPosition"),
        S_OK);
    ASSERT_EQ(context.Description().FindNode(nullptr, &plainEntry, "*Feature:", "Plain"), S_OK);
    CFeature_MarginShiftPosition shift(&context.Manager(), &context.Container(),
                                       "MarginShiftPosition", shiftEntry);
    // Has the same options, default and lock as the other feature, so a difference in behaviour
    // can only come from the class.
    CFeature_PlugIn plain(&context.Manager(), &context.Container(), "Plain", plainEntry, false);
    // Without a lock in force, the accepted write below would prove nothing.
    ASSERT_TRUE(shift.CustomizeInfo().state.IsLocked());

    DWORD result = 0;
    const char* option = nullptr;
    // S_FALSE reports the refused write. It passes the SUCCEEDED test just as S_OK does, so the
    // codes are compared exactly.
    EXPECT_EQ(plain.SetCurrentOption("Right", &result), S_FALSE);
    ASSERT_EQ(plain.GetCurrentOption(&option), S_OK);
    EXPECT_STREQ(option, "Left");
    // The same write that the plain feature refused is taken here, and the read gives back "Right"
    // and not the locked "Left".
    EXPECT_EQ(shift.SetCurrentOption("Right", &result), S_OK);
    ASSERT_EQ(shift.GetCurrentOption(&option), S_OK);
    EXPECT_STREQ(option, "Right");
    // The DEVMODE forms keep the lock.
    const PRINT_FEATURE_OPTION pair{"MarginShiftPosition", "Top"};
    DWORD written = 0;
    // The lock refuses "Top" on this path, and the read after it answers "Left" although the plain
    // write has just set "Right". The plain and DEVMODE forms can therefore disagree on this
    // feature.
    EXPECT_EQ(shift.SetCurrentOptionEx(nullptr, 0, FALSE, &pair, 1, &written, &result), S_FALSE);
    ASSERT_EQ(shift.GetCurrentOptionEx(nullptr, 0, &option), S_OK);
    EXPECT_STREQ(option, "Left");
}

} // namespace
