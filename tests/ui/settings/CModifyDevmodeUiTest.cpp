// The user interface's public-DEVMODE reconciliation over a scripted manager, under both cores.
#include "ui/settings/CModifyDevmodeUi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/util/CoreDriverKind.h"
#include "tests/ui/caps/CapsTestManager.h"

namespace {

using Qvpf::CModifyDevmodeUi;
using Qvpf::PublicPaperPair;

// Settings as text; integers are their decimal text. Every write is logged in order.
class CReconcileManager : public QvTest::CCapsTestManager
{
public:
    // Holds "keyword=value" for each write, also when the value does not change, so tests can
    // compare order and repetition.
    std::vector<std::string> writes;

    // A missing keyword fails and leaves `value` alone. Text that is not a number makes std::stoi
    // throw, so a setting read this way must hold digits.
    HRESULT GetCurrentOptionInt(const std::string& keyword, int32_t& value) override
    {
        const auto found = settings.find(keyword);
        if (found == settings.end())
            return E_FAIL;
        value = std::stoi(found->second);
        return S_OK;
    }
    HRESULT SetCurrentOptionString(const std::string& keyword, const std::string& option) override
    {
        writes.push_back(keyword + "=" + option);
        // Storing the value as well as logging it lets a later rule read what an earlier one
        // wrote, as the growing DMFields values in the apply test need.
        settings[keyword] = option;
        return S_OK;
    }
    // Goes through the string setter so that both kinds of write land in one log, in the order
    // they were made.
    HRESULT SetCurrentOptionInt(const std::string& keyword, int32_t value) override
    {
        return SetCurrentOptionString(keyword, std::to_string(value));
    }
};

// The core kind is set outside the object under test and would leak into later tests. The
// destructor resets it even when an ASSERT leaves the test early. It sets kCoreNotKnown, not the
// previous kind, so scopes must not be nested.
class CoreScope
{
public:
    explicit CoreScope(int32_t kind) { Qvpf::SetIsPostScriptCore(kind); }
    ~CoreScope() { Qvpf::SetIsPostScriptCore(Qvpf::kCoreNotKnown); }
};

// A4 and a second option with A4's form id but Letter's size; a "Legal" whose dimension is not a
// size.
void AddPapers(CReconcileManager& m)
{
    // The order counts: A4 and A4Wide share form id 9, and the search takes the first whose size
    // fits. Sizes are a hundred times finer than the "PaperWidth" and "PaperLength" settings:
    // 21590 by 27940 is matched by 215 and 279, the remainder dropped.
    m.AddPaper("A4", 9, 21000, 29700, u"A4");
    m.AddPaper("A4Wide", 9, 21590, 27940, u"A4 wide");
    m.AddPaper("Letter", 1, 21590, 27940, u"Letter");
    m.AddPaper("Legal", 5, 21590, 35560, u"Legal");
    // Legal's numbers would fit 355 by 215, so the changed type is the one thing that keeps it
    // from being chosen.
    m.raw[{"PaperSize", "Legal", "PaperDimension"}].type = 2;
    // Starting from A4 makes an untouched setting show up as "A4" in the expected results.
    m.settings["PaperSize"] = "A4";
    m.settings["dmPaperSize"] = "9";
}

TEST(CModifyDevmodeUiTest, ApplicationPaperBecomesTheOptionOfItsFormAndSize)
{
    const CoreScope core(Qvpf::kPostScriptCore);
    // In the first case 279 by 215 would fit A4Wide, which also has form id 9. The result stays A4
    // because the pair's id equals "dmPaperSize", so no search takes place. The flag counts as set
    // for 1 and for 2.
    const struct
    {
        const char* name;
        PublicPaperPair pair;
        int length, width; // current "PaperLength"/"PaperWidth"
        const char* paper; // "PaperSize" afterwards
    } cases[] = {
        {"same paper id", {9, 1}, 279, 215, "A4"},
        {"flag clear", {1, 0}, 279, 215, "A4"},
        {"letter by form and size", {1, 2}, 279, 215, "Letter"},
        {"dimension of another kind is never chosen", {5, 1}, 355, 215, "A4"},
        {"no option has the size", {1, 1}, 100, 100, "A4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CReconcileManager m;
        AddPapers(m);
        m.settings["PaperLength"] = std::to_string(c.length);
        m.settings["PaperWidth"] = std::to_string(c.width);
        CModifyDevmodeUi sync(&m, c.pair);
        // Success does not mean that a paper was changed: the cases that find no fitting option
        // return true as well.
        EXPECT_TRUE(sync.SyncPaperSettingsFromDevmode());
        EXPECT_EQ(m.settings["PaperSize"], c.paper);
    }
}

TEST(CModifyDevmodeUiTest, FirstOptionOfAFormIdWhoseDimensionMatchesWins)
{
    CReconcileManager m;
    AddPapers(m);
    m.settings["dmPaperSize"] = "1";
    m.settings["PaperLength"] = "279";
    m.settings["PaperWidth"] = "215";
    CModifyDevmodeUi sync(&m, PublicPaperPair{9, 1});
    std::string option;
    // A4 comes first with form id 9 but measures 297 by 210, so the search goes on to A4Wide. With
    // the size changed to A4's below, the same id gives A4.
    ASSERT_TRUE(sync.FindPaperSizeByFormId(9, option));
    EXPECT_EQ(option, "A4Wide");
    m.settings["PaperLength"] = "297";
    m.settings["PaperWidth"] = "210";
    ASSERT_TRUE(sync.FindPaperSizeByFormId(9, option));
    EXPECT_EQ(option, "A4");
    // Legal alone has form id 5, and its dimension is of the wrong type.
    EXPECT_FALSE(sync.FindPaperSizeByFormId(5, option));
    // A form id that is not a number counts as 0.
    m.text[{"PaperSize", "Letter", "FormID"}] = "x1";
    // Back to Letter's size, since an option must match in size as well as in form id; 297 by 210
    // would not fit it.
    m.settings["PaperLength"] = "279";
    m.settings["PaperWidth"] = "215";
    EXPECT_TRUE(sync.FindPaperSizeByFormId(0, option));
    EXPECT_EQ(option, "Letter");
}

TEST(CModifyDevmodeUiTest, SpecifySizeCopiesLengthAndWidthWidthFirst)
{
    CReconcileManager m;
    m.settings = {{"PaperSize", "SpecifySize"}, {"PaperLength", "2970"}, {"PaperWidth", "1480"}};
    CModifyDevmodeUi sync(&m, PublicPaperPair{});
    EXPECT_TRUE(sync.SyncCustomPageSize());
    EXPECT_EQ(m.writes,
              (std::vector<std::string>{"CustomPageWidth=1480", "CustomPageLength=2970"}));
    // With the log emptied and the length and width still set, an empty log afterwards shows that
    // the paper name alone stops the copy.
    m.writes.clear();
    m.settings["PaperSize"] = "A4";
    EXPECT_TRUE(sync.SyncCustomPageSize());
    EXPECT_TRUE(m.writes.empty());
}

TEST(CModifyDevmodeUiTest, WithoutAManagerThePaperRuleFails)
{
    const CoreScope core(Qvpf::kPostScriptCore);
    // Each call must report failure without reaching for the missing manager.
    CModifyDevmodeUi sync(nullptr);
    EXPECT_FALSE(sync.SyncPaperSettingsFromDevmode());
    std::string option;
    EXPECT_FALSE(sync.FindPaperSizeByFormId(9, option));
    EXPECT_FALSE(sync.ApplyPublicDevmodeUi());
}

// The settings every Unidrv rule reads, in agreement, so that only the paper rule writes.
void AddUnidrvSettings(CReconcileManager& m)
{
    // Insert keeps keys that already exist, so a test's own value survives if set before this call
    // and replaces the one here if set after.
    m.settings.insert({{"PaperSize", "A4"},
                       {"TTOption", "SubDev"},
                       {"TrueTypeFont", "UseTrueTypeFontReplacePrinterFont"},
                       {"PaperTraySelectionMethod", "Driver"},
                       {"ICMMethod", "None"},
                       {"PDLKind", "PCL"},
                       {"ImageAdjustmentMode", "Off"},
                       {"OutputColor", "Color"},
                       {"HalftonePrint", "Off"},
                       {"ApplicationSpecifyDmColor", "Off"},
                       {"ColorMode", "Color"},
                       {"ApplyZoomToApplication", "Off"},
                       {"DMFields", "3"}});
}

TEST(CModifyDevmodeUiTest, ApplyRunsEachCoresRules)
{
    // DMFields starts at 3. The ICMMethod rule adds 8388608, giving 8388611; the ColorMode rule
    // writes the same sum again. With paper handling "On" the paper rule adds 12 more, giving
    // 8388623, and with "Off" it writes the paper alone.
    const struct
    {
        const char* name;
        int32_t core;
        const char* handling;
        std::vector<std::string> writes;
    } cases[] = {
        {"unidrv, paper information handled",
         Qvpf::kUnidrvCore,
         "On",
         {"ICMMethod=None", "DMFields=8388611", "ColorMode=Color", "DMFields=8388611",
          "PaperSize=A4", "DMFields=8388623"}},
        {"unidrv, DMFields untouched by the paper rule",
         Qvpf::kUnidrvCore,
         "Off",
         {"ICMMethod=None", "DMFields=8388611", "ColorMode=Color", "DMFields=8388611",
          "PaperSize=A4"}},
        // Collation off: nothing but the paper is touched.
        {"postscript", Qvpf::kPostScriptCore, "On", {"PaperSize=A4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CoreScope core(c.core);
        CReconcileManager m;
        AddUnidrvSettings(m);
        m.settings["Collate"] = "Off";
        m.settings["ChangePaperInfoHandling"] = c.handling;
        // The empty pair brings no application paper, yet "PaperSize=A4" is still expected: the
        // current paper is written again.
        CModifyDevmodeUi sync(&m, PublicPaperPair{});
        EXPECT_TRUE(sync.ApplyPublicDevmodeUi());
        EXPECT_EQ(m.writes, c.writes);
    }
}

TEST(CModifyDevmodeUiTest, UnreadablePaperFailsTheApplyButLaterRulesStillRan)
{
    const CoreScope core(Qvpf::kUnidrvCore);
    CReconcileManager m;
    AddUnidrvSettings(m);
    // Only the paper is taken away; the other settings stay readable, so the failure comes from
    // the paper rule. ReapplyPaperSize fails for the same reason.
    m.settings.erase("PaperSize");
    CModifyDevmodeUi sync(&m, PublicPaperPair{});
    EXPECT_FALSE(sync.ApplyPublicDevmodeUi());
    EXPECT_EQ(m.settings["ICMMethod"], "None");
    EXPECT_FALSE(sync.ReapplyPaperSize());
}

} // namespace
