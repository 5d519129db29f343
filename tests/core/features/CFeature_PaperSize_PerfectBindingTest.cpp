// The perfect-binding paper sizes: PaperSize's options, the description's dimensions, regional
// defaults and the finished size of the custom option.
#include "core/features/CFeature_PaperSize_PerfectBinding.h"

#include <gtest/gtest.h>

#include "platform/WinNls.h"
#include "platform/emu/EmuNls.h"
#include "tests/core/features/DerivedPaperTestSupport.h"

namespace {

using namespace Qvpf;
using Names = std::vector<std::string>;

class CFeature_PaperSize_PerfectBindingTest : public QvTest::CDerivedPaperFixture
{
protected:
    CFeature_PaperSize_PerfectBindingTest()
    {
        manager.lists[{"PaperSize", 15}] = {"A4", "A3", "Letter", "SpecifySize", "QVC_Card"};
        manager.lists[{"PaperSize", 1}] = {"A4", "A3", "Letter"};
        manager.SetText("PaperSize", "A4", "*MMDimensions:", "(2100, 2970)");
        manager.SetText("PaperSize", "A3", "*MMDimensions:", "(2970,4200)");
        // What PaperSize itself answers, from the description's master units.
        manager.SetPaper("A4", 209973, 297010);
        manager.SetPaper("Letter", 215900, 279400);
        manager.SetPaper("QVC_Card", 100000, 150000);
    }

    // Body paper A4, the three-edge cut trimming 30 and 50 tenths of a millimetre, finished
    // sizes from 1000 to 3000.
    void SetUpFinishing()
    {
        manager.options["BodyPaperSize"] = "A4";
        manager.SetInts("BodyPaperSize", "A4", "PaperDimension", kADT_SIZE, {210000, 297000});
        manager.SetText("CutMethod", "CutMinThreeEdges", "*MinLength:", "3000");
        manager.SetText("CutMethod", "CutMinThreeEdges", "*MaxLength:", "5000");
        manager.SetText("CutMethod", "CutMinForeEdge", "*MinLength:", "3000");
        for (const char* feature : {"FinishingSizeLength", "FinishingSizeWidth"}) {
            manager.featureAttributes[std::string(feature) + "/*MaxValue:"] = {"3000"};
            manager.featureAttributes[std::string(feature) + "/*MinValue:"] = {"1000"};
        }
    }
};

TEST_F(CFeature_PaperSize_PerfectBindingTest, OptionsAndDimensionsFollowPaperSize)
{
    auto body = Make<CFeature_PaperSize_PerfectBinding>("BodyPaperSize");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(Options(*body), (Names{"A4", "A3", "Letter", "SpecifySize", "QVC_Card"}));
    macros.Set("@CM_BodyPaperSize", {"A4", "QVC_Card"});
    EXPECT_EQ(Options(*body), (Names{"A4", "QVC_Card"}));

    // The description's tenths of a millimetre where it gives them, else PaperSize's answer.
    EXPECT_EQ(Dimension(*body, "A4"), "210000 x 297000");
    EXPECT_EQ(Dimension(*body, "A3"), "297000 x 420000");
    EXPECT_EQ(Dimension(*body, "Letter"), "215900 x 279400");
    EXPECT_EQ(Dimension(*body, "QVC_Card"), "100000 x 150000");

    // Without the description sizes every dimension is PaperSize's.
    auto cover = Make<CFeature_PaperSize_PerfectBinding_CoverPaperSize>("CoverPaperSize");
    ASSERT_NE(cover, nullptr);
    manager.lists.clear();
    EXPECT_EQ(Options(*cover), Names{"<failed>"});
    EXPECT_EQ(Dimension(*cover, "A4"), "209973 x 297010");
}

TEST_F(CFeature_PaperSize_PerfectBindingTest, CoverDefaultsToTheNextSizeUp)
{
    auto body = Make<CFeature_PaperSize_PerfectBinding>("BodyPaperSize");
    auto cover = Make<CFeature_PaperSize_PerfectBinding_CoverPaperSize>("CoverPaperSize");
    auto finished = Make<CFeature_PaperSize_PerfectBinding_FinishingSize>("FinishingSize");
    ASSERT_TRUE(body && cover && finished);
    ASSERT_TRUE(QvEmu::SetLocaleOverride(LOCALE_ICOUNTRY, u"1"));
    EXPECT_EQ(Default(*body), "Letter");
    EXPECT_EQ(Default(*cover), "Tabloid");
    EXPECT_EQ(Default(*finished), "Letter");
    ASSERT_TRUE(QvEmu::SetLocaleOverride(LOCALE_ICOUNTRY, u"44"));
    EXPECT_EQ(Default(*body), "A4");
    EXPECT_EQ(Default(*cover), "A3");
}

TEST_F(CFeature_PaperSize_PerfectBindingTest, FinishedSizeIsTheBodyLessTheCutWithinLimits)
{
    const struct
    {
        const char* cutMethod;
        const char* limitChange; // "feature/attribute=value", or empty
        const char* expected;
    } cases[] = {
        // 2100 - 30 and 2970 - 50 tenths of a millimetre.
        {"CutMinThreeEdges", "", "207000 x 292000"},
        {"CutMinThreeEdges", "FinishingSizeWidth/*MaxValue:=2000", "200000 x 292000"},
        {"CutMinThreeEdges", "FinishingSizeLength/*MinValue:=2950", "207000 x 295000"},
        // Without all four limits every limited size is 0.
        {"CutMinThreeEdges", "FinishingSizeWidth/*MinValue:=", "0 x 0"},
        // The fore-edge cut has no maximum cut here: the length keeps the body's.
        {"CutMinForeEdge", "", "207000 x 297000"},
        // "Auto" answers the two features unlimited.
        {"Auto", "", "350000 x 50000"},
        {"None", "", "0 x 0"},
        {"", "", "0 x 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cutMethod) + " " + c.limitChange);
        SetUpFinishing();
        manager.options["FinishingSizeWidth"] = "3500";
        manager.options["FinishingSizeLength"] = "500";
        if (*c.cutMethod != '\0')
            manager.options["CutMethod"] = c.cutMethod;
        else
            manager.options.erase("CutMethod");
        const std::string change = c.limitChange;
        if (const size_t equals = change.find('='); equals != std::string::npos) {
            const std::string value = change.substr(equals + 1);
            if (value.empty())
                manager.featureAttributes.erase(change.substr(0, equals));
            else
                manager.featureAttributes[change.substr(0, equals)] = {value};
        }
        auto finished = Make<CFeature_PaperSize_PerfectBinding_FinishingSize>("FinishingSize");
        ASSERT_NE(finished, nullptr);
        EXPECT_EQ(Dimension(*finished, "SpecifySize"), c.expected);
        // The other sizes are the body paper's kind.
        EXPECT_EQ(Dimension(*finished, "A4"), "210000 x 297000");
    }
}

} // namespace
