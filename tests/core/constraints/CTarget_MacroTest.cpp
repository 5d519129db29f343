// Constraint macros: switch trees walked to their result, missing features, "$" subjects, the
// switch record, the engine's macro evaluation and its limits against hostile macros.
#include "core/constraints/CTarget_Macro.h"

#include <gtest/gtest.h>

#include "core/constraints/CCstDMM.h"
#include "core/constraints/CMacroSwitchMap.h"
#include "core/constraints/EvaluateConstraintMacro.h"
#include "core/description/CDXDAccess.h"
#include "core/features/CFeature.h"
#include "tests/core/constraints/CstTestModel.h"
#include "tests/core/storage/StorageTestSupport.h"

namespace {

using namespace Qvpf;

// Tests constraint macros from their text form to the options they yield. The description below is
// parsed once per fixture, and a macro reference is evaluated by walking its switches against the
// model's settings until a *Return gives a result. CM_Staple exists both as a *ConstraintMacro and
// as a *Macro with different results, so the tests also show which one a reference finds. The last
// test builds its own descriptions to reach the work and nesting limits.
constexpr char kMacros[] = R"(*ModelSeries: "C7"
*Feature: PaperSize
{
    *DefaultOption: A4
    *Option: A4
    {
    }
    *Option: A3
    {
    }
    *Option: A5
    {
    }
}
*Feature: Duplex
{
    *DefaultOption: None
    *Option: None
    {
    }
    *Option: LongEdge
    {
    }
}
*Feature: OutputColor
{
    *DefaultOption: Color
    *Option: Color
    {
    }
    *Option: Monochrome
    {
    }
}
*Feature: Staple
{
    *DefaultOption: Off
    *Option: Off
    {
    }
    *Option: On
    {
    }
}
*ConstraintMacro: CM_Staple
{
    *Switch: PaperSize
    {
        *Case: LIST(A3, A4)
        {
            *Return: LIST(Off, On)
        }
        *Case: A5
        {
            *Switch: Duplex
            {
                *Case: !None
                {
                    *Return: On
                }
            }
        }
    }
    *Switch: OutputColor
    {
        *Case: Monochrome
        {
            *Return: Off
        }
    }
    *Return: LIST(On, Off)
}
*Macro: CM_Staple
{
    *Return: Nothing
}
*Macro: CM_Chain
{
    *Return: @CM_Staple
}
*ConstraintMacro: CM_Missing
{
    *Switch: NoSuchFeature
    {
        *Case: E_FAIL
        {
            *Return: On
        }
    }
}
*ConstraintMacro: CM_Series
{
    *Switch: $ModelSeries
    {
        *Case: !C9
        {
            *Return: Off
        }
        *Case: C7
        {
            *Return: On
        }
    }
}
*ConstraintMacro: CM_Negated
{
    *Return: !On
}
*ConstraintMacro: CM_NoReturn
{
    *Switch: Duplex
    {
        *Case: LongEdge
        {
            *Return: On
        }
    }
}
*ConstraintMacro: CM_Self
{
    *Switch: Duplex
    {
        *Case: @CM_Self
        {
            *Return: On
        }
    }
    *Return: @CM_Self
}
)";

// The members depend on their declaration order: model and accessor take the raw pointer held by
// description, and facade takes the address of model. Reordering them would pass on pointers to
// members not yet constructed.
class CTarget_MacroTest : public ::testing::Test
{
protected:
    CTarget_MacroTest()
        : description(QvTest::MakeTextDescription(kMacros)), model(description.get()),
          accessor(description.get())
    {}

    std::unique_ptr<CTarget> Make(const std::string& feature, const std::string& expression)
    {
        return CTarget::Create(feature, expression, &accessor, &facade);
    }

    // The options of the macro reference for the feature; "<fails>" when it does not evaluate.
    std::string Evaluate(const std::string& feature, const std::string& reference)
    {
        // Keeps ownership while the raw macro pointer below is in use.
        auto target = Make(feature, reference);
        // The cast gives null when Create returned nothing or a target that is not a plain macro
        // reference; both count as failure.
        auto* macro = dynamic_cast<CTarget_Macro*>(target.get());
        OptionList options;
        // Failure needs its own text because a successful evaluation can yield no options, which
        // comes back as an empty string.
        if (macro == nullptr || !macro->EvaluateOptions(options))
            return "<fails>";
        std::string joined;
        for (const std::string& option : options)
            joined += (joined.empty() ? "" : ",") + option;
        return joined;
    }

    std::shared_ptr<CDeviceDescription_PlugIn_bin> description;
    QvTest::CCstTestModel model;
    CDXDAccess accessor;
    CCstDMM facade{&model};
};

// For A5 with Duplex None, the A5 case is entered but its inner switch has no fitting case.
// OutputColor is Color, not Monochrome, so the final *Return gives On,Off. The order tells this
// apart from the A4 branch, which gives Off,On. CM_Chain also gives Off,On, so its reference
// reached the *ConstraintMacro and not the *Macro that returns Nothing.
TEST_F(CTarget_MacroTest, MacroTreesSelectTheirBranch)
{
    const struct
    {
        const char* reference;
        const char* feature;
        const char *paper, *duplex, *color, *series;
        const char* result;
    } cases[] = {
        {"@CM_Staple", "Staple", "A4", "None", "Color", "C7", "Off,On"},
        // A matching case without a result hands over to the next switch, then to the default.
        {"@CM_Staple", "Staple", "A5", "None", "Color", "C7", "On,Off"},
        {"@CM_Staple", "Staple", "A5", "None", "Monochrome", "C7", "Off"},
        {"@CM_Staple", "Staple", "A5", "LongEdge", "Monochrome", "C7", "On"},
        {"@CM_Chain", "Staple", "A3", "None", "Color", "C7", "Off,On"},
        {"@CM_Missing", "Staple", "A4", "None", "Color", "C7", "On"},
        // A negated case has no options to choose from for a "$" subject.
        {"@CM_Series", "Staple", "A4", "None", "Color", "C7", "On"},
        {"@CM_Series", "Staple", "A4", "None", "Color", "C8", "<fails>"},
        {"@CM_Negated", "Staple", "A4", "None", "Color", "C7", "Off"},
        // The option filters have no feature: a result needing the option list yields nothing.
        {"@CM_Negated", "", "A4", "None", "Color", "C7", ""},
        {"@CM_NoReturn", "Staple", "A4", "None", "Color", "C7", "<fails>"},
        {"@CM_NoReturn", "Staple", "A4", "LongEdge", "Color", "C7", "On"},
        {"@CM_Unknown", "Staple", "A4", "None", "Color", "C7", "<fails>"},
        {"@CM_Self", "Staple", "A4", "None", "Color", "C7", "<fails>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.reference) + " " + c.paper + " " + c.duplex + " " + c.color);
        // All the settings are written for each row, so no row inherits a value from the one
        // before.
        model.Set("PaperSize", c.paper);
        model.Set("Duplex", c.duplex);
        model.Set("OutputColor", c.color);
        // The "$" subject is read from the model's description values, under a key with the
        // asterisk and colon. That is how a row can use C8 although the parsed text says C7.
        model.descriptionValues["*ModelSeries:"] = c.series;
        EXPECT_EQ(Evaluate(c.feature, c.reference), c.result);
    }
}

// With A5 and a pending LongEdge, the inner switch on Duplex meets its !None case and returns On.
// The committed value None would have led to the default, which contains Off as well.
TEST_F(CTarget_MacroTest, MacroTargetsMatchThroughTheirResult)
{
    model.Set("PaperSize", "A5");
    ASSERT_EQ(facade.SetPendingOption("Duplex", "LongEdge"), S_OK); // switches see pending values
    // The leading dot makes this an option target that uses the macro for its options, unlike the
    // bare "@" references passed to Evaluate.
    const auto target = Make("Staple", ".@CM_Staple");
    EXPECT_EQ(target->GetKind(), kTargetOption);
    EXPECT_TRUE(target->IsMatch("On"));
    EXPECT_FALSE(target->IsMatch("Off"));
    EXPECT_TRUE(Make("Staple", ".!@CM_Staple")->IsMatch("Off"));
    // A macro that cannot be walked matches nothing, negated or not.
    EXPECT_FALSE(Make("Staple", ".!@CM_Unknown")->IsMatch("Off"));

    std::string subject;
    std::string value;
    // Reports the macro's outermost first switch with its current value, not the Duplex switch
    // that decided the result.
    ASSERT_TRUE(target->GetSwitchSubject(subject, value));
    EXPECT_EQ(subject, "PaperSize");
    EXPECT_EQ(value, "A5");
}

// The walk falls through to the default result, so it passes all three switches of CM_Staple.
// Duplex and OutputColor are recorded although none of their cases fitted.
TEST_F(CTarget_MacroTest, SwitchRecordHoldsEverySwitchVisited)
{
    model.Set("PaperSize", "A5");
    CMacroSwitchMap record;
    facade.SetMacroSwitchMap(&record);
    EXPECT_EQ(Evaluate("Staple", "@CM_Staple"), "On,Off");
    const CMacroSwitchMap::Map expected = {
        {"Duplex", "None"}, {"OutputColor", "Color"}, {"PaperSize", "A5"}};
    EXPECT_EQ(record.GetMap(), expected);
    // The facade belongs to the fixture and outlives the local record, so the pointer is taken
    // back before the record is destroyed.
    facade.SetMacroSwitchMap(nullptr);
}

TEST_F(CTarget_MacroTest, EngineEvaluationServesTheFeaturesOptionFilter)
{
    // The existing entry shows that results are appended to the caller's list rather than
    // replacing it.
    std::vector<std::string> values{"kept"};
    EXPECT_TRUE(EvaluateConstraintMacro(description.get(), &model, "@CM_Staple", "Staple", values));
    EXPECT_EQ(values, (std::vector<std::string>{"kept", "Off", "On"}));
    EXPECT_FALSE(EvaluateConstraintMacro(description.get(), &model, "@CM_Unknown", "", values));
    // A name without the leading "@" is not taken as a macro reference, even though a feature of
    // that name exists.
    EXPECT_FALSE(EvaluateConstraintMacro(description.get(), &model, "Staple", "", values));
    EXPECT_FALSE(EvaluateConstraintMacro(nullptr, &model, "@CM_Staple", "", values));
    // Three entries as before: the failed calls added nothing.
    EXPECT_EQ(values.size(), 3u);

    // Through the features: the "@CM_Staple" filter of the feature Staple.
    model.Set("PaperSize", "A5");
    // A5 with Duplex still None gives no result in the first switch, so Monochrome decides and the
    // macro returns Off alone. "On" is dropped although it is an option of Staple, and "Other"
    // because the macro does not name it.
    model.Set("OutputColor", "Monochrome");
    CFeature staple(&model, nullptr, "Staple", 2, false);
    const char* const names[] = {"On", "Off", "Other"};
    std::vector<const char*> filtered;
    EXPECT_EQ(staple.FilterOptionsByMacro(names, 3, filtered), S_OK);
    ASSERT_EQ(filtered.size(), 1u);
    EXPECT_STREQ(filtered[0], "Off");
}

// The first description is wide in work, the second deep in nesting, so each meets a different
// limit. A limit that failed to act would show in the first part as a test that does not finish in
// reasonable time.
TEST(CTarget_MacroLimitsTest, HostileMacrosFailWithinBoundedWork)
{
    // Each macro asks the next one twice: unbounded, the walk would take 2^40 steps.
    std::string text = "*Feature: Duplex\n{\n*DefaultOption: None\n*Option: None\n{\n}\n}\n";
    constexpr int kLevels = 40;
    // Writes M0 to M39. Each has two cases that refer to the next macro, once with a '+' and once
    // without, which doubles the number of paths at each level.
    for (int i = 0; i < kLevels; ++i) {
        const std::string next = "@M" + std::to_string(i + 1);
        text += "*ConstraintMacro: M" + std::to_string(i) + "\n{\n*Switch: Duplex\n{\n";
        text += "*Case: +" + next + "\n{\n*Return: A\n}\n*Case: " + next + "\n{\n";
        text += "*Return: B\n}\n}\n}\n";
    }
    // Ends the references with a value that Duplex does not have, so neither case of M39 can fit.
    text += "*ConstraintMacro: M" + std::to_string(kLevels) + "\n{\n*Return: Nothing\n}\n";
    const auto description = QvTest::MakeTextDescription(text);
    QvTest::CCstTestModel model(description.get());
    std::vector<std::string> values;
    EXPECT_FALSE(EvaluateConstraintMacro(description.get(), &model, "@M0", "Duplex", values));

    // A chain deeper than the nesting limit fails; a short one works.
    std::string chain;
    // C0 to C99 each return the next macro and C100 returns End. Starting at C0 takes 100 steps
    // and must fail, while starting at C90 takes ten and must succeed.
    for (int i = 0; i < 100; ++i)
        chain +=
            "*Macro: C" + std::to_string(i) + "\n{\n*Return: @C" + std::to_string(i + 1) + "\n}\n";
    chain += "*Macro: C100\n{\n*Return: End\n}\n";
    const auto chained = QvTest::MakeTextDescription(chain);
    // The model still belongs to the other description. The macros come from the description
    // passed as the first argument, since the C macros exist only there.
    EXPECT_FALSE(EvaluateConstraintMacro(chained.get(), &model, "@C0", "Duplex", values));
    EXPECT_TRUE(EvaluateConstraintMacro(chained.get(), &model, "@C90", "Duplex", values));
    // End is the only entry, so the two failed evaluations before it left the shared list empty.
    EXPECT_EQ(values, std::vector<std::string>{"End"});
}

} // namespace
