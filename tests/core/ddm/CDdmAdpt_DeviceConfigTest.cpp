// The tray module, memory and bidirectional-switch adapters over fixture descriptions, with the
// model-family variant of the tray module.
#include "core/ddm/CDdmAdpt_DeviceConfig.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/core/ddm/DdmTestSupport.h"

namespace {

using namespace Qvpf;
using QvTest::CDdmContext;
using QvTest::PickOneFeature;
using QvTest::PlainFeature;

// For model 0x905 the tray module is served by the plain adapter, where the value is the position
// of the option in the description. Memory item 4355 works the same way.
TEST(CDdmAdpt_DeviceConfigTest, OptionPositionsOfTrayModuleAndMemory)
{
    CDdmContext context(PickOneFeature("PDLKind", {"PCL"}) +
                            PickOneFeature("TrayComposition", {"1Tray", "3Tray", "5Tray"}) +
                            PickOneFeature("InstalledMemory", {"256MB", "512MB"}),
                        "0x905");
    ASSERT_TRUE(context.Ready());
    ASSERT_EQ(context.ServedBy(4357), "CDdmAdpt_TrayModuleSelect");
    context.Select("TrayComposition", "5Tray");
    EXPECT_EQ(context.Get(4357), 2);
    EXPECT_EQ(context.Values(4357), (std::vector<int32_t>{0, 1, 2}));
    ASSERT_EQ(context.Set(4357, 1), S_OK);
    EXPECT_EQ(context.Option("TrayComposition"), "3Tray");
    // 3 is one past the last of the three options and -1 lies below the first. Both are refused
    // and the earlier choice stays.
    for (const int32_t refused : {3, -1}) {
        EXPECT_EQ(context.Set(4357, refused), E_FAIL);
        EXPECT_EQ(context.Option("TrayComposition"), "3Tray");
    }

    EXPECT_EQ(context.Get(4355), 0);
    ASSERT_EQ(context.Set(4355, 1), S_OK);
    EXPECT_EQ(context.Option("InstalledMemory"), "512MB");
    EXPECT_EQ(context.Values(4355), (std::vector<int32_t>{0, 1}));

    // Without the feature a read gives 0 and fails.
    CDdmContext without(PickOneFeature("PDLKind", {"PCL"}), "0x905");
    ASSERT_TRUE(without.Ready());
    // Starting at 7 shows that the failing read still overwrites the output with 0. The manager is
    // called directly to see the status and the value together.
    int32_t value = 7;
    EXPECT_EQ(without.Manager().GetDdmItemInt(nullptr, 0, 4357, &value), E_FAIL);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(without.Set(4357, 0), E_FAIL);
    std::vector<int32_t> values;
    EXPECT_FALSE(without.Manager().GetDdmItemValues(4357, values));
}

// These models get another adapter with fixed codes: 1 for "4Tray" and 2 for "4TrayHC", whatever
// the option's position. Models 0x7C5 and 0x86A know code 1 alone, so there even "4TrayHC" reads
// 1.
TEST(CDdmAdpt_DeviceConfigTest, TrayModuleOfTheFamiliesWithFixedCodes)
{
    const std::string trays = PickOneFeature("PDLKind", {"PCL"}) +
                              PickOneFeature("TrayComposition", {"4Tray", "4TrayHC", "Other"});
    // Item 5137 mapped by the description stands for the model in reads and writes; the value
    // list keeps to the description's `*ModelID:`.
    const std::string mappedModel = PlainFeature(
        "Model", "*DataType: LONG\n*InputType: Integer\n*DdmMap: 5137\n*DefaultOption: 1989");
    // In the last case the description names model 0x7B5 but maps item 5137 to 1989. Reads and
    // writes then follow 0x7C5 and give 1 and "4Tray", while the value list still offers 1 and 2.
    const struct
    {
        const char* modelId;
        std::string extra;
        int32_t read;         // with "4TrayHC"
        const char* writeTwo; // what writing 2 selects
        std::vector<int32_t> values;
    } cases[] = {
        {"0x7B5", "", 2, "4TrayHC", {1, 2}},
        {"0x7D0", "", 2, "4TrayHC", {1, 2}},
        {"0x7C5", "", 1, "4Tray", {1}},
        {"0x86A", "", 1, "4Tray", {1}},
        {"0x7B5", mappedModel, 1, "4Tray", {1, 2}}, // 1989 is 0x7C5
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.modelId + test.extra);
        CDdmContext context(trays + test.extra, test.modelId);
        ASSERT_TRUE(context.Ready());
        ASSERT_EQ(context.ServedBy(4357), "CDdmAdpt_TrayModuleSelect_Kisyu");
        context.Select("TrayComposition", "4TrayHC");
        EXPECT_EQ(context.Get(4357), test.read);
        // An option without a code reads as 1. It is also the starting point of the write, so the
        // option found afterwards must come from that write.
        context.Select("TrayComposition", "Other");
        EXPECT_EQ(context.Get(4357), 1);
        ASSERT_EQ(context.Set(4357, 2), S_OK);
        EXPECT_EQ(context.Option("TrayComposition"), test.writeTwo);
        // Unlike the plain adapter, this one does not refuse an unknown code: 7 falls back to
        // "4Tray" with S_OK.
        ASSERT_EQ(context.Set(4357, 7), S_OK);
        EXPECT_EQ(context.Option("TrayComposition"), "4Tray");
        EXPECT_EQ(context.Values(4357), test.values);
    }
    // Never fails, even without the feature.
    CDdmContext without(PickOneFeature("PDLKind", {"PCL"}), "0x7B5");
    ASSERT_TRUE(without.Ready());
    // With no `TrayComposition` to read, the answer is the fallback code 1, where the plain
    // adapter fails.
    EXPECT_EQ(without.Get(4357), 1);
}

// Item 5199 drives one of two switches, and `pfsst_FeatureSet` says which: "MN" uses
// `BiDirectionalCommunication`, "QV" uses `GetTrayInfomation`. Both are in the description, so the
// test can see that the other one stays "Off".
TEST(CDdmAdpt_DeviceConfigTest, BidiSwitchByFeatureSet)
{
    const std::string switches = PickOneFeature("PDLKind", {"PCL"}) +
                                 PickOneFeature("BiDirectionalCommunication", {"Off", "On"}) +
                                 PickOneFeature("GetTrayInfomation", {"Off", "On"});
    for (const char* set : {"MN", "QV"}) {
        SCOPED_TRACE(set);
        CDdmContext context(switches + PickOneFeature("pfsst_FeatureSet", {set}));
        ASSERT_TRUE(context.Ready());
        const char* controlling =
            std::string_view(set) == "MN" ? "BiDirectionalCommunication" : "GetTrayInfomation";
        const char* other =
            std::string_view(set) == "MN" ? "GetTrayInfomation" : "BiDirectionalCommunication";
        EXPECT_EQ(context.Get(5199), 0);
        ASSERT_EQ(context.Set(5199, 1), S_OK);
        EXPECT_EQ(context.Option(controlling), "On");
        EXPECT_EQ(context.Option(other), "Off");
        EXPECT_EQ(context.Get(5199), 1);
        // The switch takes 0 and 1. The refused 2 must leave the "On" from the write above in
        // place.
        EXPECT_EQ(context.Set(5199, 2), E_FAIL);
        EXPECT_EQ(context.Option(controlling), "On");
        EXPECT_EQ(context.Values(5199), (std::vector<int32_t>{0, 1}));
    }
    // No feature set: reads fail, writes go to the tray-information switch.
    CDdmContext context(switches);
    ASSERT_TRUE(context.Ready());
    // Reading and writing differ here: a missing feature set gives no value on a read, yet a write
    // still succeeds. Code that writes and then reads back cannot count on seeing its value.
    EXPECT_FALSE(context.Get(5199));
    ASSERT_EQ(context.Set(5199, 1), S_OK);
    EXPECT_EQ(context.Option("GetTrayInfomation"), "On");
}

} // namespace
