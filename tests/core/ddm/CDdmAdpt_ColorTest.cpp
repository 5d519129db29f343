// The colour and image-quality adapters over fixture descriptions: colour kind and object
// adjustment, colour temperature and gamma by PDL kind, toner save, densities, negative image,
// colour management and gradation by model family.
#include "core/ddm/CDdmAdpt_Color.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/core/ddm/DdmTestSupport.h"

namespace {

using namespace Qvpf;
using QvTest::CDdmContext;
using QvTest::PickOneFeature;
using QvTest::PlainFeature;
using Settings = std::vector<std::pair<const char*, const char*>>;

// Builds an integer feature tied to the DDM item numbered in `map`. The value goes in as text, so
// a negative such as "-2" can be selected later like any option.
std::string IntegerFeature(const char* keyword, const char* map, const char* value = "0")
{
    return PlainFeature(keyword, std::string("*DataType: LONG\n*InputType: Integer\n*DdmMap: ") +
                                     map + "\n*DefaultOption: " + value);
}

// Items 5153 and 5126 are answered by the manager and not by a stored option: writes report S_OK,
// yet `PDLKind` keeps its value and 5153 offers no value list.
TEST(CDdmAdpt_ColorTest, ColorKindFromTheManagersPdlKind)
{
    for (const char* pdlKind : {"PCL", "RDK"}) {
        SCOPED_TRACE(pdlKind);
        CDdmContext context(PickOneFeature("PDLKind", {pdlKind}));
        ASSERT_TRUE(context.Ready());
        // The text is compared through `string_view`, since `==` on two `const char*` would
        // compare addresses. PCL reads 0 and RDK reads 1, while 5126 below reads 516 for both.
        EXPECT_EQ(context.Get(5153), std::string_view(pdlKind) == "PCL" ? 0 : 1);
        EXPECT_EQ(context.Get(5126), 516);
        EXPECT_EQ(context.Set(5153, 7), S_OK);
        EXPECT_EQ(context.Set(5126, 7), S_OK);
        EXPECT_EQ(context.Option("PDLKind"), pdlKind);
        std::vector<int32_t> values;
        EXPECT_FALSE(context.Manager().GetDdmItemValues(5153, values));
    }
}

// Item 273 condenses the twelve adjustment items 274 to 285 into a bit mask. `PerObject` decides
// which of them count, and a non-zero value, negative included, sets the bits of its item.
TEST(CDdmAdpt_ColorTest, AdjustedObjectGroups)
{
    std::string description = PickOneFeature("PDLKind", {"PCL"}) +
                              PickOneFeature("PerObject", {"All=0", "Each=1"}, "*DdmMap: 1314");
    // Each adjustment feature is mapped to the item whose number is in its keyword, so `Adjust282`
    // feeds item 282. The cases below rely on this to build keywords from item numbers.
    for (int item = 274; item <= 285; ++item) {
        const std::string keyword = "Adjust" + std::to_string(item);
        description += IntegerFeature(keyword.c_str(), std::to_string(item).c_str());
    }
    CDdmContext context(description);
    ASSERT_TRUE(context.Ready());
    // Under "All", item 282 at 5 sets the three bits together, 1 + 2 + 4 = 7. Under "Each", item
    // 280 alone gives 2, items 275 and 284 together give 3, and item 277 gives 4 while 274 at 9
    // adds nothing.
    const struct
    {
        const char* mode;
        std::vector<std::pair<int, const char*>> set;
        int32_t bits;
    } cases[] = {
        {"All", {}, 0},
        {"All", {{282, "5"}}, 7},
        {"All", {{275, "5"}}, 0}, // a per-object group, not read for all
        {"Each", {{280, "-2"}}, 2},
        {"Each", {{275, "1"}, {284, "3"}}, 3},
        {"Each", {{277, "1"}, {274, "9"}}, 4},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.mode) + " " + std::to_string(test.bits));
        // The cases share one context, so the mode is set and the twelve adjustments go back to 0
        // before a case applies its own. Without that, a value from an earlier case would leave
        // its bit in the next mask.
        context.Select("PerObject", test.mode);
        for (int item = 274; item <= 285; ++item)
            context.Select(("Adjust" + std::to_string(item)).c_str(), "0");
        for (const auto& [item, value] : test.set)
            context.Select(("Adjust" + std::to_string(item)).c_str(), value);
        EXPECT_EQ(context.Get(273), test.bits);
    }
    // The write is checked for its status alone. The value list is 0, 1, 2 and does not name the
    // combined masks, such as 7, that a read can return.
    EXPECT_EQ(context.Set(273, 1), S_OK);
    EXPECT_EQ(context.Values(273), (std::vector<int32_t>{0, 1, 2}));

    // With neither the mode nor the adjustments in the description, the read yields no value at
    // all, which differs from the 0 of untouched adjustments.
    CDdmContext unmapped(PickOneFeature("PDLKind", {"PCL"}));
    ASSERT_TRUE(unmapped.Ready());
    EXPECT_FALSE(unmapped.Get(273));
}

// Items 287 and 288 are positions in an option list, and the PDL kind picks the list: PS uses the
// RGB features, PCL the Pro features. The tables hold both families, so a write that reached the
// wrong one would show.
TEST(CDdmAdpt_ColorTest, TemperatureAndGammaByPdlKind)
{
    const std::string tables =
        PickOneFeature("RGBColorTemperature", {"5000K", "6500K", "9300K"}) +
        PickOneFeature("ProColorTemperature", {"5000K", "6500K", "9300K"}) +
        PickOneFeature("RGBGammaCorrection", {"Lightest", "Light", "Standard", "Dark", "Darkest"}) +
        PickOneFeature("ProGammaCorrection",
                       {"Lightest", "Light", "Standard", "Dark", "Darkest", "Custom"});
    for (const char* pdlKind : {"PS", "PCL"}) {
        SCOPED_TRACE(pdlKind);
        const bool ps = std::string_view(pdlKind) == "PS";
        CDdmContext context(PickOneFeature("PDLKind", {pdlKind}) + tables);
        ASSERT_TRUE(context.Ready());
        const char* temperature = ps ? "RGBColorTemperature" : "ProColorTemperature";
        const char* other = ps ? "ProColorTemperature" : "RGBColorTemperature";
        const char* gamma = ps ? "RGBGammaCorrection" : "ProGammaCorrection";
        context.Select(temperature, "9300K");
        // "9300K" is the third option, so it reads 2. Writing 1 then selects the second, "6500K",
        // and must leave the other family's feature at its first option.
        EXPECT_EQ(context.Get(287), 2);
        ASSERT_EQ(context.Set(287, 1), S_OK);
        EXPECT_EQ(context.Option(temperature), "6500K");
        EXPECT_EQ(context.Option(other), "5000K");
        // Position 3 is one past the last temperature. The write fails and the earlier choice
        // stays.
        EXPECT_EQ(context.Set(287, 3), E_FAIL);
        EXPECT_EQ(context.Option(temperature), "6500K");
        EXPECT_EQ(context.Values(287), (std::vector<int32_t>{0, 1, 2}));

        ASSERT_EQ(context.Set(288, 3), S_OK);
        EXPECT_EQ(context.Option(gamma), "Dark");
        EXPECT_EQ(context.Get(288), 3);
        // The list stops at 4 for both kinds, although the Pro gamma feature has a sixth option,
        // "Custom".
        EXPECT_EQ(context.Values(288), (std::vector<int32_t>{0, 1, 2, 3, 4}));
    }
    CDdmContext context(PickOneFeature("PDLKind", {"PCL"}) + tables);
    ASSERT_TRUE(context.Ready());
    // "Custom" has no code of its own, so the read gives no value instead of a position 5.
    context.Select("ProGammaCorrection", "Custom");
    EXPECT_FALSE(context.Get(288));
    // Without `PDLKind` neither family can be chosen: the read has no value and the write fails,
    // even though both sets of tables are there.
    CDdmContext noKind(tables);
    ASSERT_TRUE(noKind.Ready());
    EXPECT_FALSE(noKind.Get(287));
    EXPECT_EQ(noKind.Set(287, 1), E_FAIL);
}

// Items 1320 (on or off) and 29199 (level) are two views of the one feature `TonerSave`.
// `pfsst_TonerSave` tells whether the device has levels, which decides what a write selects.
TEST(CDdmAdpt_ColorTest, TonerSaveSwitchOrLevels)
{
    CDdmContext context(PickOneFeature("PDLKind", {"PCL"}) +
                        PickOneFeature("pfsst_TonerSave", {"Off", "On"}) +
                        PickOneFeature("TonerSave", {"Off", "On", "Light", "Lighter", "Lightest",
                                                     "CustomSet", "Other"}));
    ASSERT_TRUE(context.Ready());
    // Switching on gives plain "On" without levels and "Lighter" with them, but a level already
    // chosen stays. An unknown level such as 9 selects "Off". A level write on a device without
    // levels changes nothing and still returns S_OK.
    const struct
    {
        const char* levels; // pfsst_TonerSave
        const char* before;
        DdmItemId item;
        int32_t value;
        const char* after;
    } cases[] = {
        {"Off", "Off", 1320, 1, "On"},
        {"Off", "Lighter", 1320, 0, "Off"},
        {"On", "Off", 1320, 1, "Lighter"},
        {"On", "Lightest", 1320, 1, "Lightest"}, // already on
        {"On", "Off", 29199, 3, "Lightest"},
        {"On", "Light", 29199, 4, "CustomSet"},
        {"On", "Light", 29199, 9, "Off"},
        {"Off", "Off", 29199, 3, "Off"}, // no levels on this device
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.levels) + " " + test.before + " " +
                     std::to_string(test.item) + " <- " + std::to_string(test.value));
        context.Select("pfsst_TonerSave", test.levels);
        context.Select("TonerSave", test.before);
        EXPECT_EQ(context.Set(test.item, test.value), S_OK);
        EXPECT_EQ(context.Option("TonerSave"), test.after);
    }
    // An option other than "Off" reads as on, even "Other", whose level is 0. "On" and "Lighter"
    // share level 2, so the level alone does not tell them apart.
    const struct
    {
        const char* option;
        int32_t on, level;
    } reads[] = {{"Off", 0, 0},      {"On", 1, 2},        {"Light", 1, 1}, {"Lighter", 1, 2},
                 {"Lightest", 1, 3}, {"CustomSet", 1, 4}, {"Other", 1, 0}};
    // `pfsst_TonerSave` is still "Off" here, left by the last write case. The levels read back all
    // the same, so reading does not depend on that switch.
    for (const auto& test : reads) {
        SCOPED_TRACE(test.option);
        context.Select("TonerSave", test.option);
        EXPECT_EQ(context.Get(1320), test.on);
        EXPECT_EQ(context.Get(29199), test.level);
    }
    EXPECT_EQ(context.Values(1320), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(context.Values(29199), (std::vector<int32_t>{0, 1, 2, 3, 4}));

    // A level the device lacks is refused; the item reports success all the same.
    CDdmContext fewer(PickOneFeature("PDLKind", {"PCL"}) +
                      PickOneFeature("pfsst_TonerSave", {"On"}) +
                      PickOneFeature("TonerSave", {"Off", "Light"}));
    ASSERT_TRUE(fewer.Ready());
    EXPECT_EQ(fewer.Set(29199, 4), S_OK);
    EXPECT_EQ(fewer.Option("TonerSave"), "Off");
}

// A density from -3 to 3 becomes one of seven bits, bit 0 for -3 up to bit 6 for 3. The low,
// middle and high items use the first, second and third byte. For example, magenta -1 is bit 2,
// and 4 shifted by 8 gives 1024.
TEST(CDdmAdpt_ColorTest, DensityLevelsAsBitsOfThreeBytes)
{
    const QvTest::OptionList levels = {"-3", "-2", "-1", "0", "1", "2", "3", "7"};
    CDdmContext context(PickOneFeature("PDLKind", {"PCL"}) +
                        PickOneFeature("LowDensity_Cyan", levels) +
                        PickOneFeature("MiddleDensity_Magenta", levels) +
                        PickOneFeature("HighDensity_Black", levels));
    ASSERT_TRUE(context.Ready());
    // Black 1 is bit 4, and 16 shifted by 16 gives 1048576. Writing 65536 is bit 0 of that same
    // byte, so it selects "-3". A written value that is not exactly one bit of the item's own byte
    // selects "0".
    const struct
    {
        DdmItemId item;
        const char* feature;
        const char* option;
        int32_t read;
        int32_t write;
        const char* written;
    } cases[] = {
        {392, "LowDensity_Cyan", "-3", 1, 64, "3"},
        {392, "LowDensity_Cyan", "7", 8, 3, "0"}, // out of range counts as 0; 3 is no one bit
        {396, "MiddleDensity_Magenta", "-1", 1024, 1024, "-1"},
        {396, "MiddleDensity_Magenta", "2", 8192, 2, "0"}, // bit 1 of the low byte
        {403, "HighDensity_Black", "1", 1048576, 65536, "-3"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.feature) + " " + test.option);
        context.Select(test.feature, test.option);
        EXPECT_EQ(context.Get(test.item), test.read);
        ASSERT_EQ(context.Set(test.item, test.write), S_OK);
        EXPECT_EQ(context.Option(test.feature), test.written);
    }
    EXPECT_FALSE(context.Get(393)) << "no such feature";
    // These value lists come back without a feature behind the items, unlike the read above. They
    // show the byte of each item: 399 starts at 256, 401 at 1, and 400 ends at 64 shifted by 16,
    // which is 4194304.
    EXPECT_EQ(context.Values(399), (std::vector<int32_t>{256, 512, 1024, 2048, 4096, 8192, 16384}));
    EXPECT_EQ(context.Values(401).front(), 1);
    EXPECT_EQ(context.Values(400).back(), 4194304);
}

// Whether item 29215 has an adapter at all depends on `pfsst_ImagerType`. `ServedBy` gives "-"
// when nothing serves it, and then the rest of the loop body has nothing to check.
TEST(CDdmAdpt_ColorTest, NegativeImageOnlyOnAMonoImager)
{
    for (const char* imager : {"Mono", "Color"}) {
        SCOPED_TRACE(imager);
        CDdmContext context(PickOneFeature("PDLKind", {"PS"}) +
                            PickOneFeature("pfsst_ImagerType", {imager}) +
                            PickOneFeature("NegativeImage", {"False", "True"}));
        ASSERT_TRUE(context.Ready());
        const bool mono = std::string_view(imager) == "Mono";
        EXPECT_EQ(context.ServedBy(29215), mono ? "CDdmAdpt_NegativeImage" : "-");
        if (!mono)
            continue;
        EXPECT_EQ(context.Get(29215), 0);
        ASSERT_EQ(context.Set(29215, 1), S_OK);
        EXPECT_EQ(context.Option("NegativeImage"), "True");
        EXPECT_EQ(context.Get(29215), 1);
        // A value other than 0 or 1 is not refused: 5 selects "False" and reports success. The
        // feature is at "True" beforehand, so the change comes from this write.
        ASSERT_EQ(context.Set(29215, 5), S_OK);
        EXPECT_EQ(context.Option("NegativeImage"), "False");
        EXPECT_EQ(context.Values(29215), (std::vector<int32_t>{1, 0}));
    }
}

// Item 293 is one code spread over two features. `GraphicsMode` "General" is code 2 by itself,
// while "Expert" needs `ImageAdjustmentMode` to choose between 1, 3 and 4.
TEST(CDdmAdpt_ColorTest, ColorManagementModes)
{
    CDdmContext context(
        PickOneFeature("PDLKind", {"RDK"}) +
        PickOneFeature("GraphicsMode", {"General", "Expert", "Auto"}) +
        PickOneFeature("ImageAdjustmentMode",
                       {"CMSAdjustment", "ICMAdjustment", "ComplementaryColorConversion", "None"}));
    ASSERT_TRUE(context.Ready());
    const struct
    {
        const char* mode;
        const char* adjustment;
        int32_t read; // 99: the value is left as it was
    } reads[] = {
        {"General", "ICMAdjustment", 2}, {"Expert", "CMSAdjustment", 1},
        {"Expert", "ICMAdjustment", 3},  {"Expert", "ComplementaryColorConversion", 4},
        {"Expert", "None", 99},          {"Auto", "ICMAdjustment", 99},
    };
    for (const auto& test : reads) {
        SCOPED_TRACE(std::string(test.mode) + " " + test.adjustment);
        context.Select("GraphicsMode", test.mode);
        context.Select("ImageAdjustmentMode", test.adjustment);
        // The manager is called directly because both the status and the output matter. A
        // combination with no code returns S_OK without touching the output, so 99 survives and a
        // caller must set its own starting value.
        int32_t value = 99;
        EXPECT_EQ(context.Manager().GetDdmItemInt(nullptr, 0, 293, &value), S_OK);
        EXPECT_EQ(value, test.read);
    }
    context.Select("GraphicsMode", "Expert");
    context.Select("ImageAdjustmentMode", "CMSAdjustment");
    // Code 2 moves only the mode and leaves the adjustment at "CMSAdjustment". Code 4 below needs
    // both features, so it writes both.
    ASSERT_EQ(context.Set(293, 2), S_OK);
    EXPECT_EQ(context.Option("GraphicsMode"), "General");
    EXPECT_EQ(context.Option("ImageAdjustmentMode"), "CMSAdjustment");
    ASSERT_EQ(context.Set(293, 4), S_OK);
    EXPECT_EQ(context.Option("GraphicsMode"), "Expert");
    EXPECT_EQ(context.Option("ImageAdjustmentMode"), "ComplementaryColorConversion");
    EXPECT_EQ(context.Values(293), (std::vector<int32_t>{1, 2, 3, 4}));
}

// For models 0x805 and 0x7C5 the two codes are swapped: "On" reads 0 and writing 1 selects "Off".
// The other model and the empty model ID use 1 for "On".
TEST(CDdmAdpt_ColorTest, GradationCodesByModelFamily)
{
    const struct
    {
        const char* modelId;
        int32_t on;
    } cases[] = {{"0x805", 0}, {"0x7C5", 0}, {"0x905", 1}, {"", 1}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.modelId);
        CDdmContext context(PickOneFeature("PDLKind", {"PCL"}) +
                                PickOneFeature("GradationCorrection", {"Off", "On"}),
                            test.modelId);
        ASSERT_TRUE(context.Ready());
        context.Select("GradationCorrection", "On");
        EXPECT_EQ(context.Get(1366), test.on);
        ASSERT_EQ(context.Set(1366, 1), S_OK);
        EXPECT_EQ(context.Option("GradationCorrection"), test.on == 1 ? "On" : "Off");
        // Reads and writes swap together, so a written 1 reads back as 1 in both families even
        // though the option behind it differs.
        EXPECT_EQ(context.Get(1366), 1);
        EXPECT_EQ(context.Values(1366), (std::vector<int32_t>{0, 1}));
    }
}

} // namespace
