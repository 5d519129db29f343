// Paper-dimension targets: both edges, WIDTH, LENGTH, RANGE and RATIO, the "?" forms with edge
// references and their cut to hundreds, negation and the option lists.
#include "core/constraints/CTarget_PairValue.h"

#include <gtest/gtest.h>

#include "core/constraints/CCstDMM.h"
#include "tests/core/constraints/CstTestModel.h"

namespace {

using namespace Qvpf;

class CTarget_PairValueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        model.AddFeature("PaperSize", {"Letter", "A4", "A3", "A5", "Slim", "SpecifySize"}, "A4");
        model.SetDimension("PaperSize", "Letter", 2159, 2794);
        model.SetDimension("PaperSize", "A4", 2100, 2970);
        model.SetDimension("PaperSize", "A3", 2970, 4200);
        model.SetDimension("PaperSize", "A5", 1480, 2100);
        model.SetDimension("PaperSize", "Slim", 1000, 350); // long edge first
        model.AddFeature("OutputPaperSize", {"SameAsPaperSize", "A4", "A5"}, "A5");
        model.SetDimension("OutputPaperSize", "A4", 9000, 9000);
        model.SetDimension("OutputPaperSize", "A5", 1480, 2100);
    }

    std::unique_ptr<CTarget> Make(const std::string& feature, const std::string& expression)
    {
        auto target = CTarget::Create(feature, expression, nullptr, &facade);
        EXPECT_EQ(target->GetKind(), kTargetPairValue) << expression;
        return target;
    }

    QvTest::CCstTestModel model;
    CCstDMM facade{&model};
};

TEST_F(CTarget_PairValueTest, ComparesTheEdgesOfAPaperOption)
{
    const struct
    {
        const char* expression;
        const char* option;
        bool holds;
    } cases[] = {
        {"^>(2000,2900)", "A4", true},
        {"^>(2000,2900)", "Letter", false},
        {"^<=(2100,2970)", "A4", true},
        {"^<=(2100,2970)", "A3", false},
        {"^>=WIDTH(2100)", "A4", true},
        {"^>=WIDTH(2100)", "A5", false},
        {"^<LENGTH_WIDTH(2000)", "A5", true}, // WIDTH wins over LENGTH
        {"^<LENGTH_WIDTH(2000)", "A4", false},
        {"^>LENGTH(2970)", "A3", true},
        {"^>LENGTH(2970)", "A4", false},
        {"^RANGE(1400,2000,2200,3000)", "A4", true},
        {"^RANGE(1400,2000,2200,3000)", "A5", true},
        {"^RANGE(1400,2000,2200,3000)", "A3", false},
        {"^>=RATIO(1.5)", "A4", false},
        {"^>=RATIO(1.5)", "Slim", true}, // long over short, whatever order the attribute has
        {"^WIDTH(100)", "A4", false},    // no operator
        {"^!>=WIDTH(2100)", "A5", true},
        {"^!>=WIDTH(2100)", "A4", false},
        {"^!>=WIDTH(2100)", "SpecifySize", false}, // no dimensions: never, even negated
        // "?" forms: WIDTH and LENGTH see edges cut to hundreds, RATIO does not.
        {"^<WIDTH?(350)", "Slim", true},
        {"^<WIDTH(350)", "Slim", false},
        {"^<=RATIO?(1000/350)", "Slim", true},
        {"^>=WIDTH?(SHORTEDGE(OutputPaperSize)+100)", "A4", true}, // 1480 cut to 1400, + 100
        {"^>=WIDTH?(SHORTEDGE(OutputPaperSize)+100)", "A5", false},
        {"^<=LENGTH?(LONGEDGE( OutputPaperSize))", "A5", true},
        {"^<=LENGTH?(LONGEDGE( OutputPaperSize))", "A4", false},
        {"^>=WIDTH?(SHORTEDGE(NoSuchFeature)+100)", "Slim", true}, // unreadable edge reads 0
        {"^>=RATIO?((LONGEDGE(OutputPaperSize)/SHORTEDGE(OutputPaperSize)))", "A4", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(Make("PaperSize", c.expression)->IsMatch(c.option), c.holds) << c.option;
    }
}

TEST_F(CTarget_PairValueTest, LimitsFromCurrentSettingsAreFixedAtTheFirstUse)
{
    const auto target = Make("PaperSize", "^>=WIDTH?(SHORTEDGE(OutputPaperSize)+100)");
    EXPECT_FALSE(target->IsMatch("A5"));
    model.Set("OutputPaperSize", "A4"); // a short edge of 9000 from now on
    EXPECT_FALSE(target->IsMatch("A5"));
    EXPECT_TRUE(target->IsMatch("A4"));
    EXPECT_FALSE(Make("PaperSize", "^>=WIDTH?(SHORTEDGE(OutputPaperSize)+100)")->IsMatch("A4"));
}

TEST_F(CTarget_PairValueTest, ListsComeFromPaperSizeAndNegatedListsGiveTheComparisonItself)
{
    std::vector<std::string> options;
    Make("PaperSize", "^>=WIDTH(2100)")->GetOptions(options);
    EXPECT_EQ(options, (std::vector<std::string>{"Letter", "A4", "A3"}));

    options.clear();
    Make("PaperSize", "^!>=WIDTH(2100)")->ApplyToList(options);
    EXPECT_EQ(options, (std::vector<std::string>{"Letter", "A4", "A3", "SpecifySize"}));

    // Names from PaperSize, dimensions from OutputPaperSize; the current paper size A4 is listed,
    // so SameAsPaperSize joins.
    options.clear();
    Make("OutputPaperSize", "^>=WIDTH(5000)")->GetOptions(options);
    EXPECT_EQ(options, (std::vector<std::string>{"A4", "SameAsPaperSize"}));
}

} // namespace
