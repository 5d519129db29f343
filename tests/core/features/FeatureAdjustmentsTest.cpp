// Feature tests and adjustments: packed pairs from outside, layout resets, and the named tests
// over the current settings.
#include "core/features/FeatureAdjustments.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/datamgr/CDataMgr.h"
#include "core/layout/ILayoutHandler.h"
#include "tests/core/model/ModelTestSupport.h"

namespace {

using namespace Qvpf;
using Strings = std::vector<std::string>;

// Current options and attributes the test sets; records every string write.
class CSettingsMgr : public QvTest::CTestModelMgr
{
public:
    // A keyword missing here makes the read fail, which is not the same as an entry with empty
    // text. HasWatermark is tested with both.
    std::map<std::string, std::string> options;
    std::map<std::string, Strings> optionLists;
    std::map<std::string, Strings> attributes; // "feature/attribute" or "feature/option/attribute"
    Strings writes;

    HRESULT GetCurrentOptionString(const std::string& keyword, std::string& option) override
    {
        // On failure the caller's option keeps its old text.
        const auto found = options.find(keyword);
        if (found == options.end())
            return E_FAIL;
        option = found->second;
        return S_OK;
    }
    HRESULT GetCurrentOptionW(const std::string& keyword, std::u16string& option) override
    {
        std::string text;
        if (GetCurrentOptionString(keyword, text) != S_OK)
            return E_FAIL;
        // Widens character by character, which is right for ASCII only. Options set by the tests
        // must stay within it.
        option.assign(text.begin(), text.end());
        return S_OK;
    }
    HRESULT SetCurrentOptionString(const std::string& keyword, const std::string& option) override
    {
        // Each write is recorded, even one that changes nothing, so the tests can check order and
        // repetition. The option is updated too, so later reads see the new value.
        writes.push_back(keyword + "=" + option);
        options[keyword] = option;
        return S_OK;
    }
    HRESULT GetOptionNames(const std::string& keyword, Strings& names, DWORD) override
    {
        const auto found = optionLists.find(keyword);
        if (found == optionLists.end())
            return E_FAIL;
        // Names are added behind those already in the vector, which is not cleared first.
        names.insert(names.end(), found->second.begin(), found->second.end());
        return S_OK;
    }
    HRESULT GetFeatureAttribute(const std::string& keyword, const std::string& attribute,
                                Strings& values) override
    {
        return Answer(keyword + "/" + attribute, values);
    }
    HRESULT GetOptionAttribute(const std::string& keyword, const std::string& option,
                               const std::string& attribute, Strings& values) override
    {
        return Answer(keyword + "/" + option + "/" + attribute, values);
    }

private:
    // Both attribute readers end here with a key joined by slashes, such as
    // "PaperSize/A4/PaperDimension". An unknown key fails and leaves the values alone; a known one
    // adds its values at the end.
    HRESULT Answer(const std::string& key, Strings& values)
    {
        const auto found = attributes.find(key);
        if (found == attributes.end())
            return E_FAIL;
        values.insert(values.end(), found->second.begin(), found->second.end());
        return S_OK;
    }
};

TEST(FeatureAdjustmentsTest, NameValuePairsNeverReadPastTheByteCount)
{
    const struct
    {
        // A view with an explicit length, because the blocks contain zero bytes and a plain C
        // string would end at the first of them.
        std::string_view block;
        Strings writes;
    } cases[] = {
        {{"A\0x\0\0B\0y\0", 10}, {"A=x"}},     // the empty keyword ends the block
        {{"A\0x\0B\0y\0", 8}, {"A=x", "B=y"}}, // the count ends it
        {{"A\0\0B\0y\0", 7}, {"A=", "B=y"}},   // an empty option is an option
        {{"A\0xyz", 5}, {}},                   // option not terminated within the count
        {{"ABC", 3}, {}},                      // keyword not terminated
        {{"A\0", 2}, {}},                      // keyword without option
        {{"A\0x\0B\0yy", 8}, {"A=x"}},         // a truncated second pair is dropped
        {{"", 0}, {}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // Exactly the bytes given, so that a read past them is caught.
        const std::vector<BYTE> block(cases[i].block.begin(), cases[i].block.end());
        // A new manager for each case, so that writes holds nothing from the one before.
        CSettingsMgr manager;
        ApplyNameValuePairs(&manager, static_cast<DWORD>(block.size()), block.data());
        EXPECT_EQ(manager.writes, cases[i].writes);
    }
    // A count shorter than the buffer bounds the scan even where the bytes go on.
    const std::string_view longer("A\0xyz\0", 7);
    CSettingsMgr manager;
    // The four bytes are A, zero, x and y. The option's terminator stands at index 5, outside the
    // count, so no pair is complete and nothing may be written.
    ApplyNameValuePairs(&manager, 4, reinterpret_cast<const BYTE*>(longer.data()));
    EXPECT_TRUE(manager.writes.empty());
    // Null data and a null manager have to be accepted despite a count above zero. Neither call
    // returns a result, so the test passes them by coming back.
    ApplyNameValuePairs(&manager, 4, nullptr);
    ApplyNameValuePairs(nullptr, 7, reinterpret_cast<const BYTE*>(longer.data()));
}

// A layout of named nodes with their children and features.
class CTreeLayout : public ILayoutHandler
{
public:
    // Every node that may be walked needs an entry here, a leaf with an empty list, because
    // EnumLayout throws for an unknown name.
    std::map<std::string, std::list<std::string>> children;
    std::map<std::string, Strings> features;
    int enumCalls = 0;

    // The tests script only EnumLayout and GetFeatures. The other overrides give fixed answers so
    // that the class can be instantiated.
    bool Initialize(const CDeviceDescription_PlugIn*, IDeviceModelMgr*) override { return true; }
    bool EnumResourceDlls(std::list<std::string>&) override { return false; }
    bool GetDefaultResourceDll(const std::string&, std::u16string&) override { return false; }
    bool EnumTopLevels(const std::string&, std::list<std::string>&) override { return false; }
    bool EnumTabs(const std::string&, std::list<std::string>&) override { return false; }
    bool EnumLayoutAll(const std::string&, std::list<std::string>&, bool) override { return false; }
    bool EnumLayout(const std::string& name, std::list<std::string>& names, bool) override
    {
        // Counted before the lookup, so a call that ends in the exception counts as well.
        ++enumCalls;
        const auto found = children.find(name);
        if (found == children.end())
            throw std::invalid_argument("CLayoutHandler::GetInterpreter()");
        names.insert(names.end(), found->second.begin(), found->second.end());
        return true;
    }
    bool GetResource(const std::string&, const std::string&, std::u16string&, uint32_t&) override
    {
        return false;
    }
    bool GetFeature(const std::string&, std::string&) override { return false; }
    bool GetFeatures(const std::string& name, Strings& found) override
    {
        const auto entry = features.find(name);
        if (entry != features.end())
            found.insert(found.end(), entry->second.begin(), entry->second.end());
        // A node without features, such as Back, is still a success with nothing added, so the
        // walk has no error to react to there.
        return true;
    }
    int32_t GetLayoutTypeID(const std::string&) override { return 0; }
    std::string GetLayoutAttrID(const std::string&, const std::string&) override { return {}; }
    int32_t GetLayoutLevel(const std::string&) override { return 0; }
};

// The expected order is Group, its child Leaf, then Loop. OnTab has a default but is never
// written: the start node's own features are left out, even though Back leads to Tab again.
// NoDefault has no default and is passed over, and Duplex takes the first of its two values.
TEST(FeatureAdjustmentsTest, LayoutResetWalksChildrenDepthFirstOnceEach)
{
    CTreeLayout layout;
    layout.children = {{"Tab", {"Group", "Loop"}},
                       {"Group", {"Leaf"}},
                       {"Leaf", {}},
                       // A node under itself, twice, and a cycle through another node.
                       {"Loop", {"Loop", "Loop", "Back"}},
                       {"Back", {"Loop", "Tab"}}};
    layout.features = {{"Tab", {"OnTab"}},
                       {"Group", {"Duplex", "NoDefault"}},
                       {"Leaf", {"Staple"}},
                       {"Loop", {"Punch"}}};
    CSettingsMgr manager;
    manager.attributes = {{"OnTab/DefaultOption", {"T"}},
                          {"Duplex/DefaultOption", {"None", "ignored"}},
                          {"Staple/DefaultOption", {"Off"}},
                          {"Punch/DefaultOption", {"2Holes"}}};
    // Gets plain pointers to the manager and the layout, so it is declared after them and
    // destroyed before them.
    CDataMgr data;
    data.SetDeviceModelMgr(&manager);
    data.SetLayoutHandler(&layout);

    EXPECT_TRUE(ResetNodeFeaturesToDefault(data, "Tab"));
    EXPECT_EQ(manager.writes, (Strings{"Duplex=None", "Staple=Off", "Punch=2Holes"}));
    // The tree has five nodes, so five calls allow one enumeration of each. Following the cycles
    // would need more.
    EXPECT_LE(layout.enumCalls, 5);

    // An unknown node raises the layout handler's error.
    EXPECT_THROW((void)ResetNodeFeaturesToDefault(data, "Nowhere"), std::invalid_argument);
}

TEST(FeatureAdjustmentsTest, NamedSettingTests)
{
    CSettingsMgr manager;
    EXPECT_FALSE(HasWatermark(&manager));
    // A name that is set but empty counts as no watermark, just like a missing setting.
    manager.options["wmName"] = "";
    EXPECT_FALSE(HasWatermark(&manager));
    manager.options["wmName"] = "Draft";
    EXPECT_TRUE(HasWatermark(&manager));

    EXPECT_FALSE(HasHeaderFooterPrint(&manager));
    manager.options["HFTimeToPrint"] = "On";
    EXPECT_TRUE(HasHeaderFooterPrint(&manager));

    // A null manager must read as off and not be dereferenced.
    EXPECT_FALSE(IsPjlUtf8On(nullptr));
    manager.options["pfsst_PJLUTF8"] = "On";
    EXPECT_TRUE(IsPjlUtf8On(&manager));
    manager.options["WarningDisplaying"] = "Hide";
    EXPECT_FALSE(IsWarningDisplayOn(&manager));

    manager.options["PaperSize"] = "A4";
    // With nowhere to put the lengths the call must return false.
    EXPECT_FALSE(GetPaperEdgeLengths(&manager, "PaperSize", nullptr, nullptr));
    int32_t shortEdge = 5;
    int32_t longEdge = 5;
    EXPECT_FALSE(GetPaperEdgeLengths(&manager, "PaperSize", &shortEdge, &longEdge));
    // The failed read clears the short edge, so the caller doesn't go on with its old 5.
    EXPECT_EQ(shortEdge, 0);
    // Given with the long side first, to show that the edges are sorted by length and not by
    // position. The results are a hundredth of the values: 21000 gives 210 and 29700 gives 297.
    manager.attributes["PaperSize/A4/PaperDimension"] = {"29700", "21000"};
    ASSERT_TRUE(GetPaperEdgeLengths(&manager, "PaperSize", &shortEdge, &longEdge));
    EXPECT_EQ(shortEdge, 210);
    EXPECT_EQ(longEdge, 297);
}

// A mailbox bin is taken over when the output bin is TopTray or CenterTray, or when the method is
// already another mailbox. Other with Standard stays, MailBin2 is not set a second time, and Tray2
// is no mailbox bin.
TEST(FeatureAdjustmentsTest, SystemMailboxBinMovesIntoTheOutputMethod)
{
    const struct
    {
        const char* outputBin;
        const char* method;
        const char* bin;
        bool changed;
    } cases[] = {
        {"TopTray", "Standard", "MailBin2", true},  {"CenterTray", "Standard", "MailBin2", true},
        {"Other", "MailBin1", "MailBin2", true},    {"Other", "Standard", "MailBin2", false},
        {"TopTray", "MailBin2", "MailBin2", false}, {"TopTray", "Standard", "Tray2", false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.outputBin) + " " + test.method + " " + test.bin);
        CSettingsMgr manager;
        manager.options = {{"SpecifyMailboxBin", "System"},
                           {"OutputMethod", test.method},
                           {"OutputBin", test.outputBin}};
        EXPECT_EQ(ApplySystemMailboxBin(&manager, test.bin), test.changed);
        // The method is written before the bin. The number carries over but the prefix changes:
        // MailBin2 becomes MainBin2 in OutputBin.
        const Strings moved{"OutputMethod=MailBin2", "OutputBin=MainBin2"};
        EXPECT_EQ(manager.writes, test.changed ? moved : Strings());
    }
    CSettingsMgr manager;
    // With User instead of System the call must report no change, although TopTray and MailBin2
    // also occur in a case that moves.
    manager.options = {{"SpecifyMailboxBin", "User"}, {"OutputBin", "TopTray"}};
    EXPECT_FALSE(ApplySystemMailboxBin(&manager, "MailBin2"));
}

// Holds the same expectations as the test of this name in DocumentNamesTest.cpp, against this
// file's own manager. A change to the prefix rules has to be made in both.
TEST(FeatureAdjustmentsTest, DocumentNameLosesTheFirstMatchingPrefix)
{
    CSettingsMgr manager;
    manager.optionLists["ExePrefixInfo"] = {"Word", "Broken", "Excel"};
    manager.attributes = {{"ExePrefixInfo/Word/*Description:", {"Microsoft Word - "}},
                          {"ExePrefixInfo/Excel/*Description:", {"Microsoft "}}};
    std::vector<std::u16string> prefixes;
    GetExePrefixList(&manager, prefixes);
    EXPECT_EQ(prefixes, (std::vector<std::u16string>{u"Microsoft Word - ", u"Microsoft "}));

    // Only one prefix is removed, the first in list order that the name starts with. With
    // "Microsoft " first in the list, the Word case would leave "Word - Report" instead of
    // "Report".
    const struct
    {
        const char* setting;
        std::u16string name;
        std::u16string result;
    } cases[] = {
        {"On", u"Microsoft Word - Report", u"Report"},
        {"On", u"Microsoft Excel", u"Excel"},
        {"On", u"Report - Microsoft Word - ", u"Report - Microsoft Word - "},
        {"Off", u"Microsoft Word - Report", u"Microsoft Word - Report"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.setting);
        // Set anew for each case, because the manager is shared by the whole loop.
        manager.options["RemoveAppNamefromDocName"] = test.setting;
        std::u16string name = test.name;
        StripAppNameFromDocName(&manager, name);
        EXPECT_EQ(name, test.result);
    }
}

TEST(FeatureAdjustmentsTest, CurrentOptionIsSelectableOnlyWhenListed)
{
    CSettingsMgr manager;
    // Punch holds an option that its list below no longer offers, so a readable current value
    // alone is not enough.
    manager.options = {{"Staple", "Two"}, {"Punch", "Gone"}};
    manager.optionLists = {{"Staple", {"None", "Two"}}, {"Punch", {"None"}}};
    CDataMgr data;
    data.SetDeviceModelMgr(&manager);
    EXPECT_TRUE(IsCurrentOptionSelectable(data, "Staple"));
    EXPECT_FALSE(IsCurrentOptionSelectable(data, "Punch"));
    // Missing has neither a current option nor a list, and the failed reads must give false.
    EXPECT_FALSE(IsCurrentOptionSelectable(data, "Missing"));
}

} // namespace
