// The manager with adapters: which adapters the factory builds for each PDLKind, routing by the
// first registration, the item list, and the answers before, after and between loads.
#include "core/ddm/CDeviceModelMgrDdm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/core/ddm/DdmTestSupport.h"

namespace {

using namespace Qvpf;
using QvTest::CDdmContext;
using QvTest::PickOneFeature;
using QvTest::PlainFeature;
using Names = std::vector<std::string>;

Names AdapterClasses(const CDeviceModelMgrDdm& manager)
{
    Names names;
    for (const auto& adapter : manager.DdmAdapters())
        names.emplace_back(adapter->ClassName());
    return names;
}

const Names kAlwaysBefore = {
    "CDdmAdapter_SimpleMap", "CDdmAdpt_OffsetCatch",      "CDdmAdpt_WatermarkOptions",
    "CDdmAdpt_EnableKTA",    "CDdmAdpt_NupType",          "CDdmAdpt_DMFields",
    "CDdmAdpt_FormName",     "CDdmAdpt_PunchHoleSetting",
};
const Names kAlwaysAfter = {
    "CDdmAdpt_ResolutionPQYR",   "CDdmAdpt_PrintQuality",
    "CDdmAdpt_PaperWidthLength", "CDdmAdpt_MixStaple",
    "CDdmAdpt_MixPunch",         "CDdmAdpt_UseTabCoatPaper",
    "CDdmAdpt_PunchEdge",        "CDdmAdpt_StapleEdge",
    "CDdmAdpt_MarginEdge",       "CDdmAdpt_PaperSize_PerfectBinding",
};

TEST(CDeviceModelMgrDdmTest, FactoryBuildsTheRowsOfEachPdlKindInOrder)
{
    const struct
    {
        const char* pdlKind; // null: no PDLKind feature
        bool foldingMapped;
        Names tail;
        // Who serves a few telling items: output size, profile, separator, folding.
        Names servers;
    } cases[] = {
        {"PCL",
         false,
         {"CDdmAdpt_OutputPaperSize", "CDdmAdpt_ProfileInputImage", "CDdmAdpt_SeparatorOptions",
          "CDdmAdpt_CenterMargin"},
         {"CDdmAdpt_OutputPaperSize", "CDdmAdpt_ProfileInputImage", "CDdmAdpt_SeparatorOptions",
          "CDdmAdpt_FoldingType"}},
        {"PS",
         false,
         {"CDdmAdpt_SeparatorOptions", "CDdmAdpt_CenterMargin"},
         {"-", "-", "CDdmAdpt_SeparatorOptions", "CDdmAdpt_FoldingType"}},
        {"RDK",
         true,
         {"CDdmAdpt_OutputPaperSize", "CDdmAdpt_ProfileInputImage"},
         {"CDdmAdpt_OutputPaperSize", "CDdmAdpt_ProfileInputImage", "-", "CDdmAdapter_SimpleMap"}},
        {"Other",
         false,
         {"CDdmAdpt_OutputPaperSize", "CDdmAdpt_ProfileInputImage"},
         {"CDdmAdpt_OutputPaperSize", "CDdmAdpt_ProfileInputImage", "-", "CDdmAdpt_FoldingType"}},
        {nullptr,
         false,
         {"CDdmAdpt_OutputPaperSize", "CDdmAdpt_ProfileInputImage"},
         {"CDdmAdpt_OutputPaperSize", "CDdmAdpt_ProfileInputImage", "-", "CDdmAdpt_FoldingType"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.pdlKind != nullptr ? test.pdlKind : "(none)");
        std::string description;
        if (test.pdlKind != nullptr)
            description += PickOneFeature("PDLKind", {test.pdlKind});
        description += PickOneFeature("FoldingType", {"Off=0", "BiFoldSingle=4"},
                                      test.foldingMapped ? "*DdmMap: 448" : "");
        CDdmContext context(description);
        ASSERT_TRUE(context.Ready());

        Names expected = kAlwaysBefore;
        if (!test.foldingMapped)
            expected.emplace_back("CDdmAdpt_FoldingType");
        expected.insert(expected.end(), kAlwaysAfter.begin(), kAlwaysAfter.end());
        expected.insert(expected.end(), test.tail.begin(), test.tail.end());
        EXPECT_EQ(AdapterClasses(context.Manager()), expected);

        Names servers;
        for (const DdmItemId item : {262, 1304, 1313, 448})
            servers.push_back(context.ServedBy(item));
        EXPECT_EQ(servers, test.servers);
        // Folding mapped by the description: its own item only, no built-in 450.
        EXPECT_EQ(context.ServedBy(450), test.foldingMapped ? "-" : "CDdmAdpt_FoldingType");
    }
}

TEST(CDeviceModelMgrDdmTest, DescriptionMappingWinsAndIsListedTwice)
{
    // 331 is also the offset adapter's; 0 is listed but never served; 8210 is the PostScript
    // exclusion, which only PS applies.
    CDdmContext context(PickOneFeature("PDLKind", {"PCL"}) +
                        PickOneFeature("Offset", {"Off=0", "Job=1", "Set=2"}, "*DdmMap: 331") +
                        PickOneFeature("Zero", {"A=1"}, "*DdmMap: 0") +
                        PickOneFeature("Excluded", {"A=7"}, "*DdmMap: 8210") +
                        PickOneFeature("OffsetStacking", {"None", "OffsetPerJob"}));
    ASSERT_TRUE(context.Ready());
    CDeviceModelMgrDdm& manager = context.Manager();

    std::vector<DdmItemId> items{42};
    manager.GetDdmItemList(items);
    EXPECT_EQ(items.front(), 42);
    EXPECT_EQ(std::count(items.begin(), items.end(), 331), 2);
    EXPECT_EQ(std::count(items.begin(), items.end(), 0), 1);
    // The description's items come first, ascending.
    EXPECT_EQ((std::vector<DdmItemId>(items.begin() + 1, items.begin() + 4)),
              (std::vector<DdmItemId>{0, 331, 8210}));

    EXPECT_EQ(context.ServedBy(331), "CDdmAdapter_SimpleMap");
    ASSERT_EQ(context.Set(331, 2), S_OK);
    EXPECT_EQ(context.Option("Offset"), "Set");
    EXPECT_EQ(context.Option("OffsetStacking"), "None");
    // The offset adapter still serves its other item.
    EXPECT_EQ(context.ServedBy(474), "CDdmAdpt_OffsetCatch");

    EXPECT_EQ(context.ServedBy(0), "-");
    EXPECT_FALSE(context.Get(0));
    EXPECT_EQ(context.Get(8210), 7);

    CDdmContext postScript(PickOneFeature("PDLKind", {"PS"}) +
                           PickOneFeature("Excluded", {"A=7"}, "*DdmMap: 8210"));
    ASSERT_TRUE(postScript.Ready());
    EXPECT_EQ(postScript.ServedBy(8210), "-");
    EXPECT_FALSE(postScript.Get(8210));
    EXPECT_EQ(postScript.Set(8210, 7), E_FAIL);
    DdmValueType type = DdmValueType::Font;
    EXPECT_EQ(postScript.Manager().GetDdmItemSize(8210, &type), 0u);
    EXPECT_EQ(type, DdmValueType::Font);
}

TEST(CDeviceModelMgrDdmTest, AdaptersComeWithTheFirstLoadAndStay)
{
    CDdmContext context(PickOneFeature("PDLKind", {"PCL", "PS"}));
    ASSERT_TRUE(context.Ready());
    CDeviceModelMgrDdm& manager = context.Manager();
    const size_t built = manager.DdmAdapters().size();
    const CDdmAdapter* output = manager.FindDdmAdapter(262);
    ASSERT_NE(output, nullptr);

    // A later load under another PDLKind builds nothing new.
    context.Select("PDLKind", "PS");
    manager.LoadSettings(context.Context().Printer(), 4, false, false);
    EXPECT_EQ(manager.DdmAdapters().size(), built);
    EXPECT_EQ(manager.FindDdmAdapter(262), output);

    // Before any load there is no adapter at all.
    CDeviceModelMgrDdm fresh;
    std::vector<DdmItemId> items{7};
    fresh.GetDdmItemList(items);
    EXPECT_EQ(items, std::vector<DdmItemId>{7});
    std::vector<int32_t> values{1, 2};
    EXPECT_FALSE(fresh.GetDdmItemValues(6, values));
    EXPECT_TRUE(values.empty());
    int32_t value = 5;
    EXPECT_EQ(fresh.GetDdmItemInt(nullptr, 0, 6, &value), E_FAIL);
    EXPECT_EQ(value, 5);
}

TEST(CDeviceModelMgrDdmTest, PlainManagerAnswersEveryItemWithFailure)
{
    CDeviceModelMgr manager;
    int32_t value = 3;
    const WCHAR* text = nullptr;
    char buffer[8] = {};
    DWORD length = sizeof(buffer);
    LOGFONTW wide{};
    LOGFONTA ansi{};
    EXPECT_EQ(manager.SetDdmItemInt(nullptr, 0, 6, 1), E_FAIL);
    EXPECT_EQ(manager.GetDdmItemInt(nullptr, 0, 6, &value), E_FAIL);
    EXPECT_EQ(manager.SetDdmItemString(nullptr, 0, 19, "A4", 2), E_FAIL);
    EXPECT_EQ(manager.GetDdmItemStringPtr(nullptr, 0, 19, &text), E_FAIL);
    EXPECT_EQ(manager.GetDdmItemStringBuf(nullptr, 0, 19, buffer, &length), E_FAIL);
    EXPECT_EQ(manager.SetDdmItemFontW(357, wide), E_FAIL);
    EXPECT_EQ(manager.SetDdmItemFontA(357, ansi), E_FAIL);
    EXPECT_EQ(manager.GetDdmItemFontW(357, &wide), E_FAIL);
    EXPECT_EQ(manager.GetDdmItemFontA(357, &ansi), E_FAIL);
    std::vector<DdmItemId> items{1};
    manager.GetDdmItemList(items);
    EXPECT_EQ(items, std::vector<DdmItemId>{1});
    EXPECT_EQ(manager.GetDdmItemSize(6, nullptr), 0u);
    std::vector<int32_t> values;
    EXPECT_FALSE(manager.GetDdmItemValues(6, values));
    EXPECT_EQ(value, 3);
}

TEST(CDeviceModelMgrDdmTest, NupTypeIsListedUnderPostScriptOnlyOnVista)
{
    for (const bool vista : {false, true}) {
        SCOPED_TRACE(vista);
        CDdmContext context(PickOneFeature("PDLKind", {"PS"}) +
                            PickOneFeature("OSType", {vista ? "WindowsVista" : "Windows10"}));
        ASSERT_TRUE(context.Ready());
        EXPECT_EQ(context.ServedBy(264), vista ? "CDdmAdpt_NupType" : "-");
    }
}

} // namespace
