// The public-DEVMODE rules over a manager whose settings are a plain map.
#include "core/storage/CModifyDevmode.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/util/CoreDriverKind.h"
#include "platform/emu/EmuNls.h"
#include "tests/core/model/ModelTestSupport.h"

namespace {

using namespace Qvpf;
using Settings = std::map<std::string, std::string>;

// Keeps settings as text in a map, so a rule under test reads its inputs from `values` and leaves
// its results there. A test fills the map, runs one rule and looks at one entry afterwards.
class CMapManager : public QvTest::CTestModelMgr
{
public:
    // Reading a result with operator[] adds an empty entry for a missing keyword, so a setting the
    // rule never wrote fails the comparison as "".
    Settings values;

    HRESULT GetCurrentOptionString(const std::string& keyword, std::string& option) override
    {
        // A keyword that is not in the map fails and leaves `option` as the caller had it, so an
        // absent setting differs from an empty one.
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
        // Goes through unsigned, so "4294967295" reads as -1. std::stoul throws on text without a
        // leading number, so a setting read as an integer needs digits in the map.
        value = static_cast<int32_t>(std::stoul(found->second));
        return S_OK;
    }
    HRESULT SetCurrentOptionString(const std::string& keyword, const std::string& option) override
    {
        values[keyword] = option;
        return S_OK;
    }
    HRESULT SetCurrentOptionInt(const std::string& keyword, int32_t value) override
    {
        // Stores a mask with its top bit set without a minus sign: -1 becomes "4294967295", the
        // form the integer getter parses.
        values[keyword] = std::to_string(static_cast<uint32_t>(value));
        return S_OK;
    }
};

struct RuleCase
{
    const char* what;
    Settings before;
    const char* feature;  // checked afterwards
    const char* expected; // its value afterwards
};

TEST(CModifyDevmodeTest, TrueTypeRulesFollowTheirPartner)
{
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
        // The keyword names the setting to bring into line; its partner, here TTOption, decides
        // the value. The next test passes the names the other way round.
        EXPECT_TRUE(CModifyDevmode(&manager, nullptr).SyncTrueType("TrueTypeFont"));
        EXPECT_EQ(manager.values[c.feature], c.expected);
    }
}

TEST(CModifyDevmodeTest, TTOptionIsBitmapForPclInCyrillicAndGreekCountries)
{
    const struct
    {
        LCID locale;
        const char* expected;
    } cases[] = {{0x0408, "Bitmap"}, {0x0407, "SubDev"}}; // Greek (30), German (49)
    for (const auto& c : cases) {
        ASSERT_TRUE(QvEmu::SetUserLocale(c.locale));
        CMapManager manager;
        // TTOption starts as "X", which neither country gives, so the expected text can only come
        // from the rule.
        manager.values = {
            {"PDLKind", "PCL"}, {"TrueTypeFont", "UsePrinterFont"}, {"TTOption", "X"}};
        EXPECT_TRUE(CModifyDevmode(&manager, nullptr).SyncTrueType("TTOption"));
        EXPECT_EQ(manager.values["TTOption"], c.expected);
    }
    // The locale outlives the managers of the loop, so it is set back for the tests that follow.
    ASSERT_TRUE(QvEmu::SetUserLocale(0));
}

TEST(CModifyDevmodeTest, PublicFieldRules)
{
    struct Case
    {
        const char* what;
        Settings before;
        // A plain function pointer takes only lambdas without captures, so a rule gets what it
        // needs through `m`.
        bool (*rule)(CModifyDevmode&);
        const char* feature;
        const char* expected;
    };
    // DMFields is the DEVMODE field mask in decimal. DM_SCALE is 16, so 1 becomes 17; DM_ICMMETHOD
    // is 0x800000, or 8388608; DM_COLOR is 2048; and clearing DM_COLLATE, 0x8000, takes 32768 to
    // 0.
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
        CModifyDevmode rules(&manager, nullptr);
        // A rule reports success even where it leaves the setting alone, as in the FormSource
        // case.
        EXPECT_TRUE(c.rule(rules));
        EXPECT_EQ(manager.values[c.feature], c.expected);
    }
    // Without a manager there is nothing to read, and the rule answers false.
    CModifyDevmode none(nullptr, nullptr);
    EXPECT_FALSE(none.SyncApplyZoom());
}

} // namespace
