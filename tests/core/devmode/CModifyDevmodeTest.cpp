// The public-DEVMODE rules over a manager whose settings are a plain map.
#include "core/devmode/CModifyDevmode.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/util/CoreDriverKind.h"
#include "platform/emu/EmuNls.h"
#include "platform/emu/EmuSystem.h"
#include "tests/core/model/ModelTestSupport.h"

namespace {

using namespace Qvpf;
using Settings = std::map<std::string, std::string>;

// Stands in for the model manager by keeping string and integer options in one map. Numbers are
// stored as decimal text, so a test can preset DMFields as "17" and compare the whole state as
// plain strings. An absent keyword reads as E_FAIL and leaves the output argument untouched, which
// is how the tables below express a missing setting.
class CMapManager : public QvTest::CTestModelMgr
{
public:
    // Public so that a test can load the starting settings directly and compare the complete map
    // once a rule has run.
    Settings values;

    HRESULT GetCurrentOptionString(const std::string& keyword, std::string& option) override
    {
        // Looks up with find because operator[] would insert an empty entry for an absent keyword.
        // That would turn a missing setting into an existing one and spoil the whole-map
        // comparisons further down.
        const auto found = values.find(keyword);
        if (found == values.end())
            return E_FAIL;
        option = found->second;
        return S_OK;
    }
    HRESULT GetCurrentOptionInt(const std::string& keyword, int32_t& value) override
    {
        const auto found = values.find(keyword);
        if (found == values.end())
            return E_FAIL;
        // Parses as unsigned so that a flag word with bit 31 set is accepted, then casts to the
        // signed type of the interface. Text that doesn't start with a number, such as "On", makes
        // std::stoul throw, so keywords read as integers need numeric text in the tables.
        value = static_cast<int32_t>(std::stoul(found->second));
        return S_OK;
    }
    HRESULT SetCurrentOptionString(const std::string& keyword, const std::string& option) override
    {
        // Creates the keyword if it is absent and reports success either way. A rule that writes
        // an unexpected setting therefore leaves an extra entry that a whole-map comparison
        // notices.
        values[keyword] = option;
        return S_OK;
    }
    HRESULT SetCurrentOptionInt(const std::string& keyword, int32_t value) override
    {
        // Goes through uint32_t so that the text never has a minus sign: -1 is stored as
        // "4294967295", and GetCurrentOptionInt turns that back into -1.
        values[keyword] = std::to_string(static_cast<uint32_t>(value));
        return S_OK;
    }
};

// One row of the TrueType table: the starting settings, and the single feature whose final value
// is compared. Other settings are not checked here.
struct RuleCase
{
    const char* what;
    Settings before;
    const char* feature;  // checked afterwards
    const char* expected; // its value afterwards
};

TEST(CModifyDevmodeTest, TrueTypeRulesFollowTheirPartner)
{
    // SyncTrueType is given the feature to adjust and takes the other one of the pair as its
    // guide. Here TTOption guides TrueTypeFont: Bitmap turns UsePrinterFont into UseTrueTypeFont,
    // while SubDev turns UseTrueTypeFont into the replacing variant but leaves UsePrinterFont
    // alone.
    const RuleCase cases[] = {
        {"SubDev replaces printer fonts",
         {{"TTOption", "SubDev"}, {"TrueTypeFont", "UseTrueTypeFont"}},
         "TrueTypeFont",
         "UseTrueTypeFontReplacePrinterFont"},
        {"Bitmap means TrueType",
         {{"TTOption", "Bitmap"}, {"TrueTypeFont", "UsePrinterFont"}},
         "TrueTypeFont",
         "UseTrueTypeFont"},
        // Agreement already: "SubDev" must not land in TrueTypeFont.
        {"printer fonts stay",
         {{"TTOption", "SubDev"}, {"TrueTypeFont", "UsePrinterFont"}},
         "TrueTypeFont",
         "UsePrinterFont"},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.what);
        CMapManager manager;
        manager.values = c.before;
        // The temporary rules object lives only until the end of this statement. Its result stays
        // visible because the rule writes through the pointer into manager, which outlives it.
        EXPECT_TRUE(CModifyDevmode(&manager, nullptr).SyncTrueType("TrueTypeFont"));
        EXPECT_EQ(manager.values[c.feature], c.expected);
    }
}

TEST(CModifyDevmodeTest, TTOptionIsBitmapForPclInCyrillicAndGreekCountries)
{
    // Both rows use the same PCL settings, so the user locale alone decides the outcome.
    // UsePrinterFont gives SubDev under the German locale, but Bitmap under the Greek one.
    const struct
    {
        LCID locale;
        const char* expected;
    } cases[] = {{0x0408, "Bitmap"}, {0x0407, "SubDev"}}; // Greek (30), German (49)
    for (const auto& c : cases) {
        // The locale is state of the emulated system, not of the manager, so it has to be set
        // before the rule runs. ASSERT ends the test if this fails, since the result would then
        // say nothing about the locale.
        ASSERT_TRUE(QvEmu::SetUserLocale(c.locale));
        CMapManager manager;
        // TTOption starts as "X", which is neither expected value, so the check passes only if the
        // rule really wrote the option.
        manager.values = {
            {"PDLKind", "PCL"}, {"TrueTypeFont", "UsePrinterFont"}, {"TTOption", "X"}};
        EXPECT_TRUE(CModifyDevmode(&manager, nullptr).SyncTrueType("TTOption"));
        EXPECT_EQ(manager.values["TTOption"], c.expected);
    }
    // Keeps the locale of the last row from carrying over into tests that run later in the same
    // process.
    ASSERT_TRUE(QvEmu::SetUserLocale(0));
}

TEST(CModifyDevmodeTest, PublicFieldRules)
{
    struct Case
    {
        const char* what;
        Settings before;
        // A plain function pointer is enough because the lambdas capture nothing. It lets rows
        // call different methods, with their arguments fixed, from one loop.
        bool (*rule)(CModifyDevmode&);
        const char* feature;
        const char* expected;
    };
    // DMFields is a bit mask held as decimal text. Zoom adds 16 to 1 and gives 17; the ICM rule
    // sets 8388608, which is 1 << 23; the collate rule removes 32768, which is 1 << 15, and leaves
    // 0. In the limited colour row the limit makes OutputColor Gray, and with HalftonePrint off
    // Gray gives a ColorMode of Mono.
    const Case cases[] = {
        {"FormSource never becomes InputBin",
         {{"PaperTraySelectionMethod", "Application"},
          {"InputBin", "Tray1"},
          {"DefaultSource", "FormSource"}},
         [](CModifyDevmode& m) { return m.SyncInputBin("InputBin"); },
         "InputBin",
         "Tray1"},
        {"InputBin follows DefaultSource",
         {{"PaperTraySelectionMethod", "Application"},
          {"InputBin", "Tray1"},
          {"DefaultSource", "Tray2"}},
         [](CModifyDevmode& m) { return m.SyncInputBin("InputBin"); },
         "InputBin",
         "Tray2"},
        {"ICM by image adjustment",
         {{"ICMMethod", "None"}, {"ImageAdjustmentMode", "ICMAdjustment"}, {"DMFields", "0"}},
         [](CModifyDevmode& m) { return m.SyncIcmMethod(); },
         "DMFields",
         "8388608"},
        {"zoom sets DM_SCALE",
         {{"ApplyZoomToApplication", "On"}, {"DMFields", "1"}},
         [](CModifyDevmode& m) { return m.SyncApplyZoom(); },
         "DMFields",
         "17"},
        {"limited colour: public colour follows OutputColor",
         {{"ApplicationSpecifyDmColor", "On"},
          {"LimitColorMode", "On"},
          {"OutputColor", "Color"},
          {"HalftonePrint", "Off"},
          {"ColorMode", "Color"}},
         [](CModifyDevmode& m) { return m.SyncColorMode(); },
         "ColorMode",
         "Mono"},
        {"application's Mono makes OutputColor Gray",
         {{"ApplicationSpecifyDmColor", "On"},
          {"DMFields", "2048"},
          {"OutputColor", "Color"},
          {"ColorMode", "Mono"}},
         [](CModifyDevmode& m) { return m.SyncColorMode(); },
         "OutputColor",
         "Gray"},
        {"collation cleared without spooler or device",
         {{"Collate", "On"}, {"MetafileSpool", "False"}, {"DMFields", "32768"}},
         [](CModifyDevmode& m) { return m.SyncCollate(nullptr, nullptr); },
         "DMFields",
         "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMapManager manager;
        manager.values = c.before;
        // Needs a name because the rule takes a non-const reference, which can't bind to a
        // temporary.
        CModifyDevmode rules(&manager, nullptr);
        EXPECT_TRUE(c.rule(rules));
        EXPECT_EQ(manager.values[c.feature], c.expected);
    }
    // Without a manager there are no settings to read, and the rule must report false instead of
    // using the null pointer.
    CModifyDevmode none(nullptr, nullptr);
    EXPECT_FALSE(none.SyncApplyZoom());
}

// Each rule against the whole set of settings afterwards: what it writes, and that it writes
// nothing else.
TEST(CModifyDevmodeTest, EachRuleWritesOnlyWhatItsInputsDecide)
{
    using Rule = bool (*)(CModifyDevmode&);
    // The argument names the side that may be written. This rule and the next one work on the same
    // pair of settings in opposite directions.
    const Rule trueTypeFont = [](CModifyDevmode& m) { return m.SyncTrueType("TrueTypeFont"); };
    const Rule ttOption = [](CModifyDevmode& m) { return m.SyncTrueType("TTOption"); };
    // InputBin is changed only when PaperTraySelectionMethod is Application. With Driver the rule
    // succeeds but leaves differing trays as they are, and without that setting it fails.
    const Rule inputBin = [](CModifyDevmode& m) { return m.SyncInputBin("InputBin"); };
    // The opposite direction has no exception for FormSource: a DefaultSource of FormSource is
    // overwritten with Tray1 from InputBin.
    const Rule defaultSource = [](CModifyDevmode& m) { return m.SyncInputBin("DefaultSource"); };
    // The field bit is set even when the method ends up as None: in the RDK row DMFields goes from
    // 1 to 1 + 8388608 = 8388609. In the PCL row the bit is already there, so only ICMMethod
    // changes.
    const Rule icm = [](CModifyDevmode& m) { return m.SyncIcmMethod(); };
    // Turning zoom off clears just the scale bit, so 17 becomes 1 and the unrelated bit 1
    // survives.
    const Rule zoom = [](CModifyDevmode& m) { return m.SyncApplyZoom(); };
    // Works in two directions. The application's ColorMode drives OutputColor when DMFields
    // contains 2048 and either ApplicationSpecifyDmColor is On or IsSetByPrintTicket is True. With
    // the application's colour off or absent, ColorMode is derived from OutputColor instead. When
    // Color overrides Gray, OutputColor becomes Auto and the Gray is kept in
    // OutputColorOnUiSetting.
    const Rule color = [](CModifyDevmode& m) { return m.SyncColorMode(); };
    // Runs the OutputColor to ColorMode direction by itself. HalftonePrint must be present; when
    // it is On, ColorMode is Color even for a Gray OutputColor. LimitColorMode turns a Color
    // OutputColor into Gray as well.
    const Rule publicColor = [](CModifyDevmode& m) { return m.SyncPublicColor(); };
    // With both arguments null, only the settings decide. The collate bit stays if Collate is Off
    // or MetafileSpool is True, and the rule fails if either setting it needs is missing.
    const Rule collate = [](CModifyDevmode& m) { return m.SyncCollate(nullptr, nullptr); };
    const struct
    {
        const char* what;
        Rule rule;
        Settings before;
        // True does not mean that something was written: rows whose settings already agree, or
        // whose rule does not apply, also return true. False marks a missing setting or a feature
        // the rule does not handle, and those rows expect no change.
        bool result;
        // Lists differences only, so an empty list demands that the rule leave the map exactly as
        // it was.
        Settings changed; // values that differ afterwards
    } cases[] = {
        // TrueType
        {"TTOption from UseTrueTypeFont",
         ttOption,
         {{"TrueTypeFont", "UseTrueTypeFont"}, {"TTOption", "SubDev"}},
         true,
         {{"TTOption", "Bitmap"}}},
        {"TTOption from printer fonts",
         ttOption,
         {{"TrueTypeFont", "UsePrinterFont"}, {"TTOption", "Bitmap"}},
         true,
         {{"TTOption", "SubDev"}}},
        {"agreeing TTOption",
         ttOption,
         {{"TrueTypeFont", "UseTrueTypeFont"}, {"TTOption", "Bitmap"}},
         true,
         {}},
        {"TrueTypeFont without its partner",
         trueTypeFont,
         {{"TrueTypeFont", "UsePrinterFont"}},
         false,
         {}},
        {"another feature",
         [](CModifyDevmode& m) { return m.SyncTrueType("InputBin"); },
         {{"TTOption", "Bitmap"}, {"TrueTypeFont", "UsePrinterFont"}},
         false,
         {}},
        // Input bin
        {"driver picks the tray",
         inputBin,
         {{"PaperTraySelectionMethod", "Driver"},
          {"InputBin", "Tray1"},
          {"DefaultSource", "Tray2"}},
         true,
         {}},
        {"no tray selection method",
         inputBin,
         {{"InputBin", "Tray1"}, {"DefaultSource", "Tray2"}},
         false,
         {}},
        {"DefaultSource follows InputBin",
         defaultSource,
         {{"PaperTraySelectionMethod", "Application"},
          {"InputBin", "Tray1"},
          {"DefaultSource", "FormSource"}},
         true,
         {{"DefaultSource", "Tray1"}}},
        {"InputBin without DefaultSource",
         inputBin,
         {{"PaperTraySelectionMethod", "Application"}, {"InputBin", "Tray1"}},
         false,
         {}},
        {"another tray feature",
         [](CModifyDevmode& m) { return m.SyncInputBin("OutputBin"); },
         {{"PaperTraySelectionMethod", "Application"}, {"InputBin", "Tray1"}},
         false,
         {}},
        // ICM
        {"RDK in general graphics: no ICM",
         icm,
         {{"ICMMethod", "System"},
          {"PDLKind", "RDK"},
          {"GraphicsMode", "General"},
          {"ImageAdjustmentMode", "ICMAdjustment"},
          {"DMFields", "1"}},
         true,
         {{"ICMMethod", "None"}, {"DMFields", "8388609"}}},
        {"PCL with ICM adjustment",
         icm,
         {{"ICMMethod", "None"},
          {"PDLKind", "PCL"},
          {"GraphicsMode", "General"},
          {"ImageAdjustmentMode", "ICMAdjustment"},
          {"DMFields", "8388608"}},
         true,
         {{"ICMMethod", "System"}}},
        {"no ICM method",
         icm,
         {{"ImageAdjustmentMode", "ICMAdjustment"}, {"DMFields", "0"}},
         false,
         {}},
        // Zoom
        {"zoom off clears DM_SCALE",
         zoom,
         {{"ApplyZoomToApplication", "Off"}, {"DMFields", "17"}},
         true,
         {{"DMFields", "1"}}},
        {"no zoom setting", zoom, {{"DMFields", "17"}}, false, {}},
        // Colour
        {"no application colour: public colour from OutputColor",
         color,
         {{"OutputColor", "Gray"}, {"HalftonePrint", "Off"}, {"ColorMode", "Color"}},
         true,
         {{"ColorMode", "Mono"}}},
        {"halftone keeps public colour",
         color,
         {{"OutputColor", "Gray"}, {"HalftonePrint", "On"}, {"ColorMode", "Mono"}},
         true,
         {{"ColorMode", "Color"}}},
        {"public colour needs HalftonePrint",
         publicColor,
         {{"OutputColor", "Gray"}, {"ColorMode", "Color"}},
         false,
         {}},
        {"limited colour forces Gray",
         publicColor,
         {{"OutputColor", "Color"},
          {"LimitColorMode", "On"},
          {"HalftonePrint", "On"},
          {"ColorMode", "Color"}},
         true,
         {{"OutputColor", "Gray"}}},
        {"limit turns the application's colour off",
         color,
         {{"ApplicationSpecifyDmColor", "On"},
          {"LimitColorMode", "On"},
          {"OutputColor", "Color"},
          {"HalftonePrint", "On"},
          {"ColorMode", "Color"}},
         true,
         {{"ApplicationSpecifyDmColor", "Off"}, {"OutputColor", "Gray"}}},
        {"application colour off: public colour",
         color,
         {{"ApplicationSpecifyDmColor", "Off"},
          {"OutputColor", "Color"},
          {"HalftonePrint", "Off"},
          {"DMFields", "2048"},
          {"ColorMode", "Mono"}},
         true,
         {{"ColorMode", "Color"}}},
        {"print ticket's colour counts though off",
         color,
         {{"ApplicationSpecifyDmColor", "Off"},
          {"IsSetByPrintTicket", "True"},
          {"OutputColor", "Color"},
          {"DMFields", "2048"},
          {"ColorMode", "Mono"}},
         true,
         {{"OutputColor", "Gray"}}},
        {"application's Color over Gray gives Auto",
         color,
         {{"ApplicationSpecifyDmColor", "On"},
          {"AppSpecifiedColorWhenOutputColorGray", "On"},
          {"ColorSwitch", "Color"},
          {"OutputColor", "Gray"},
          {"DMFields", "2048"},
          {"ColorMode", "Color"}},
         true,
         {{"OutputColor", "Auto"}, {"OutputColorOnUiSetting", "Gray"}}},
        {"Gray without the gray switch: application ignored",
         color,
         {{"ApplicationSpecifyDmColor", "On"},
          {"OutputColor", "Gray"},
          {"DMFields", "2048"},
          {"ColorMode", "Color"}},
         true,
         {}},
        {"no DM_COLOR: application ignored",
         color,
         {{"ApplicationSpecifyDmColor", "On"},
          {"OutputColor", "Color"},
          {"DMFields", "0"},
          {"ColorMode", "Mono"}},
         true,
         {}},
        // Collate
        {"collate off", collate, {{"Collate", "Off"}, {"DMFields", "32768"}}, true, {}},
        {"spooler collates",
         collate,
         {{"Collate", "On"}, {"MetafileSpool", "True"}, {"DMFields", "32768"}},
         true,
         {}},
        {"no collate setting", collate, {{"DMFields", "32768"}}, false, {}},
        {"no spooling setting", collate, {{"Collate", "On"}, {"DMFields", "32768"}}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CMapManager manager;
        manager.values = c.before;
        CModifyDevmode rules(&manager, nullptr);
        EXPECT_EQ(c.rule(rules), c.result);
        // Builds the full expected state by laying the listed changes over the starting settings.
        // Comparing entire maps then catches a wrong value, a missing write and an extra keyword
        // alike.
        Settings expected = c.before;
        for (const auto& [feature, value] : c.changed)
            expected[feature] = value;
        EXPECT_EQ(manager.values, expected);
    }
}

// The host-program overrides, matched by the program's file name in any letter case, and the
// whole set that runs them under the Unidrv core only.
TEST(CModifyDevmodeTest, HostProgramOverridesFollowTheProgramsFileName)
{
    // The name is matched against the program's own file name, not searched for anywhere in the
    // command line. Quotes, a directory path, spaces and trailing arguments don't prevent a match,
    // but a further extension such as ".bak" or a directory called FrameMaker.exe must not count.
    const struct
    {
        std::u16string_view commandLine;
        bool overridden;
    } cases[] = {
        {u"\"C:\\Program Files\\Adobe\\FRAMEMAKER.EXE\" C:\\docs\\book.fm", true},
        {u"framemaker.exe", true},
        {u"C:\\Tools\\FrameMaker.exe.bak", false},
        {u"C:\\FrameMaker.exe\\winword.exe", false},
    };
    for (const auto& c : cases) {
        // Narrows each UTF-16 unit to a char for the failure message, which keeps the text intact
        // because these command lines are plain ASCII.
        SCOPED_TRACE(std::string(c.commandLine.begin(), c.commandLine.end()));
        QvEmu::SetCommandLine(c.commandLine);
        CMapManager manager;
        manager.values = {{"TrueTypeFont", "UsePrinterFont"}, {"TTOption", "SubDev"}};
        // The result is true whether or not the program matches; having no override to apply is
        // not a failure.
        EXPECT_TRUE(CModifyDevmode(&manager, nullptr).ApplyProgramOverrides());
        // An override changes both settings together, so the pair still agrees by the TrueType
        // rules: UseTrueTypeFont goes with Bitmap, and UsePrinterFont with SubDev.
        const Settings expected =
            c.overridden ? Settings{{"TrueTypeFont", "UseTrueTypeFont"}, {"TTOption", "Bitmap"}}
                         : Settings{{"TrueTypeFont", "UsePrinterFont"}, {"TTOption", "SubDev"}};
        EXPECT_EQ(manager.values, expected);
    }

    // The whole set: the TrueType rule runs first, the overrides last and only under Unidrv.
    for (const int32_t core : {kUnidrvCore, kPostScriptCore}) {
        SCOPED_TRACE(core);
        // The core kind is set outside the manager and the rules object, so it must be in place
        // before the rules run and has to be put back after the loop.
        SetIsPostScriptCore(core);
        QvEmu::SetCommandLine(u"C:\\Adobe\\FrameMaker.exe");
        CMapManager manager;
        // The pair already agrees, so the TrueType rule leaves it alone and any change seen below
        // comes from the overrides.
        manager.values = {{"TrueTypeFont", "UsePrinterFont"}, {"TTOption", "SubDev"}};
        // The combined result is false because settings are missing, yet under Unidrv the
        // overrides still take effect. A failing rule must therefore not stop the ones after it.
        EXPECT_FALSE(CModifyDevmode(&manager, nullptr).ApplyPublicDevmode())
            << "the other rules lack their settings";
        EXPECT_EQ(manager.values["TrueTypeFont"],
                  core == kUnidrvCore ? "UseTrueTypeFont" : "UsePrinterFont");
        EXPECT_EQ(manager.values["TTOption"], core == kUnidrvCore ? "Bitmap" : "SubDev");
    }
    // Core kind and command line are shared beyond this test, so both are reset to keep the last
    // values from influencing later tests.
    SetIsPostScriptCore(kCoreNotKnown);
    QvEmu::SetCommandLine(u"");
    EXPECT_FALSE(CModifyDevmode(nullptr, nullptr).ApplyPublicDevmode()) << "needs a manager";
}

} // namespace
