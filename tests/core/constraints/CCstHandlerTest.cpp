// The constraint handler: change resolution with propagation, forced arrays, the navigation
// downgrade, constraint states, and the sample printer's rules.
#include "core/constraints/CCstHandler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/constraints/CConstraint.h"
#include "core/constraints/CCstDMM.h"
#include "core/constraints/CCstOptionsInfo.h"
#include "core/constraints/CFinalSolutionsInfo.h"
#include "core/constraints/CWhyCstInfo.h"
#include "tests/core/constraints/CstTestModel.h"

namespace {

using namespace Qvpf;

// A minimal GPD, the same for each HandlerFixture. The features that the rules work on come from
// the description text, not from here.
constexpr std::string_view kGpd = "*GPDSpecVersion: \"1.0\"\r\n"
                                  "*Feature: Core\r\n{\r\n    *DefaultOption: X\r\n"
                                  "    *Option: X\r\n    {\r\n    }\r\n}\r\n";

// Builds one feature block with its options in the order given. It writes no default option,
// unlike the Core feature above.
std::string Feature(const std::string& name, std::initializer_list<const char*> options)
{
    std::string text = "*Feature: " + name + "\r\n{\r\n";
    for (const char* option : options)
        text += std::string("    *Option: ") + option + "\r\n    {\r\n    }\r\n";
    return text + "}\r\n";
}

// Builds one array block named A plus the number. Normal and forced arrays share that prefix, so
// the tests number both kinds in one sequence to keep names apart: Normal(0, ...) beside Forced(1,
// ...) gives A0 and A1.
std::string Array(const char* keyword, int n, std::initializer_list<std::string> rules)
{
    std::string text = std::string(keyword) + " A" + std::to_string(n) + "\r\n{\r\n";
    for (const std::string& rule : rules)
        text += "    *Constraint: " + rule + "\r\n";
    return text + "}\r\n";
}

std::string Normal(int n, std::initializer_list<std::string> rules)
{
    return Array("*ConstraintsArray:", n, rules);
}

std::string Forced(int n, std::initializer_list<std::string> rules)
{
    return Array("*ForcedConstraintsArray:", n, rules);
}

// Writes the solutions as feature.option pairs in list order, parted by semicolons, so one string
// comparison checks content and order together. An empty list gives an empty string.
std::string Join(const CFinalSolutionsInfo& finals)
{
    std::string text;
    for (const auto& e : finals.GetList())
        text += (text.empty() ? "" : ";") + e.feature + "." + e.option;
    return text;
}

// A handler over a description text and a test model of its features.
struct HandlerFixture
{
    explicit HandlerFixture(const std::string& description)
        : context(QvEmu::EPrintCoreKind::Unidrv, "*RegSubKey: CstHandlerTest\r\n" + description,
                  kGpd)
    {
        // Returning here leaves model and handler null. Apply dereferences the handler, so it
        // needs a fixture whose context became ready.
        if (!context.Ready())
            return;
        model = std::make_unique<QvTest::CCstTestModel>(&context.Description());
        handler = CCstHandler::Create(&context.Description(), model.get());
    }

    // Runs one change into a fresh solution list and returns that list as text. Whether the change
    // succeeded or failed, the facade must hold no pending values afterwards, or one attempt would
    // colour the next. Tests that need a value committed set it in the model themselves.
    std::string Apply(const std::string& feature, const std::string& option, bool& result)
    {
        CFinalSolutionsInfo finals;
        result = handler->ApplyChange(feature, option, finals);
        EXPECT_TRUE(handler->GetCstDMM()->GetPendingOptions().empty());
        return Join(finals);
    }

    // The order of these members matters. The handler is created from pointers to the description
    // and the model, and members are destroyed in reverse order, so the handler goes first and the
    // context last.
    QvTest::CModelContext context;
    std::unique_ptr<QvTest::CCstTestModel> model;
    std::unique_ptr<CCstHandler> handler;
};

// Features C0..C<n> with options Off and On, each link a CHANGE to the next.
std::string Chain(int links)
{
    std::string text;
    // One feature more than there are links: Chain(1) declares C0 and C1 and a single array that
    // leads from C0.On to C1.On.
    for (int i = 0; i <= links; ++i)
        text += Feature("C" + std::to_string(i), {"Off", "On"});
    for (int i = 0; i < links; ++i)
        text += Normal(
            i, {"LIST(C" + std::to_string(i) + ".On, CHANGE, C" + std::to_string(i + 1) + ".On)"});
    return text;
}

TEST(CCstHandlerTest, PropagationWorksNineteenLinksAndFailsAtTwenty)
{
    // The last two cases sit on either side of the depth limit. With 19 links a change of C0 still
    // reaches C19.On; one link more fails the whole request.
    const struct
    {
        int links;
        bool result;
    } cases[] = {{1, true}, {19, true}, {20, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.links);
        HandlerFixture fixture(Chain(c.links));
        ASSERT_TRUE(fixture.context.Ready());
        ASSERT_NE(fixture.handler, nullptr);
        // Each link is an array of its own, so this count proves that the whole chain was read
        // before its depth is tested.
        EXPECT_EQ(fixture.handler->NormalArrayCount(), static_cast<size_t>(c.links));
        bool result = false;
        const std::string finals = fixture.Apply("C0", "On", result);
        EXPECT_EQ(result, c.result);
        if (c.result) {
            const std::string last = "C" + std::to_string(c.links) + ".On";
            EXPECT_NE(finals.find(last), std::string::npos) << finals;
        } else {
            // A chain that is too deep reports nothing at all, not even the links that lie within
            // the limit.
            EXPECT_EQ(finals, "");
        }
    }

    // Even a last link that names the option its feature already has fails at depth 20.
    HandlerFixture fixture(Chain(20));
    // Below the request, a solution that is already set is normally accepted without evaluating
    // its rules. The failure here shows that the depth limit applies before that shortcut can
    // help.
    fixture.model->Set("C20", "On");
    bool result = true;
    (void)fixture.Apply("C0", "On", result);
    EXPECT_FALSE(result);
}

// Levels 0 to `levels` of features with options N, A, B; at each level both A and B ask for A and
// then B of the next level, so that every pending value flips and nothing is pruned: the walk
// doubles at each level.
std::string FanOut(int levels)
{
    std::string text;
    for (int i = 0; i <= levels; ++i)
        text += Feature("L" + std::to_string(i), {"N", "A", "B"});
    // The last level gets no rules, so the walk ends there. Each other level takes two array
    // numbers, 2 * i for A and 2 * i + 1 for B; level 3 uses A6 and A7.
    for (int i = 0; i < levels; ++i) {
        const std::string here = "L" + std::to_string(i);
        const std::string next = "L" + std::to_string(i + 1);
        for (const char* option : {"A", "B"})
            text += Normal(2 * i + (option[0] == 'B' ? 1 : 0),
                           {"LIST(" + here + "." + option + ", CHANGE, LIST(" + next + ".A, " +
                            next + ".B))"});
    }
    return text;
}

// One change works a bounded number of steps: a fan-out past it (2^20 steps at 19 levels) is
// refused, a small one resolves.
TEST(CCstHandlerTest, FanOutPastTheStepBudgetIsRefused)
{
    // Five levels below the request cost 1 + 2 + 4 + 8 + 16 + 32 = 63 steps. Each rule asks for A
    // and then B, so the later B is what remains at levels 1 to 5, while L0 keeps the requested A.
    HandlerFixture small(FanOut(5));
    bool result = false;
    EXPECT_EQ(small.Apply("L0", "A", result), "L0.A;L1.B;L2.B;L3.B;L4.B;L5.B");
    EXPECT_TRUE(result);

    // Nineteen links are still within the depth limit, as the chain test shows, so this refusal
    // comes from the number of steps and not from the depth.
    HandlerFixture wide(FanOut(19));
    EXPECT_EQ(wide.Apply("L0", "A", result), "");
    EXPECT_FALSE(result);
}

// A rule whose target cannot be worked out within the evaluation limits holds, whatever the
// option: a NOTALLOW behind a macro chain past the nesting limit refuses the change.
TEST(CCstHandlerTest, RulesPastTheirEvaluationLimitsHold)
{
    // Macro C0 returns @C1, and so on up to the last one, which returns Bad. The rule's target
    // F.@C0 therefore means F.Bad once the whole chain is followed.
    const auto chain = [](int length) {
        std::string text = Feature("F", {"Ok", "Bad"}) + Normal(0, {"LIST(F.@C0, NOTALLOW, NONE)"});
        for (int i = 0; i < length; ++i)
            text += "*Macro: C" + std::to_string(i) + "\r\n{\r\n*Return: @C" +
                    std::to_string(i + 1) + "\r\n}\r\n";
        return text + "*Macro: C" + std::to_string(length) + "\r\n{\r\n*Return: Bad\r\n}\r\n";
    };
    // Ten hops can be followed, so the target is known to be Bad: that option is refused and Ok
    // passes.
    HandlerFixture within(chain(10));
    bool result = true;
    (void)within.Apply("F", "Bad", result);
    EXPECT_FALSE(result);
    (void)within.Apply("F", "Ok", result);
    EXPECT_TRUE(result);

    // A hundred hops cannot be followed. The target stays unknown and the rule counts as matching,
    // so even Ok, which it would not name if resolved, is refused.
    HandlerFixture past(chain(100));
    for (const char* option : {"Bad", "Ok"}) {
        SCOPED_TRACE(option);
        (void)past.Apply("F", option, result);
        EXPECT_FALSE(result);
    }
}

TEST(CCstHandlerTest, SolutionAlreadySetIsNotEvaluatedBelowTheRequest)
{
    HandlerFixture fixture(Feature("P", {"Off", "On"}) + Feature("Q", {"Off", "On"}) +
                           Normal(0, {"LIST(P.On, CHANGE, Q.On)"}) +
                           Normal(1, {"LIST(Q.On, NOTALLOW, NONE)"}));
    bool result = true;
    // P.On asks for Q.On, and the NOTALLOW on Q.On fails the whole request, so P.On is not
    // reported either.
    EXPECT_EQ(fixture.Apply("P", "On", result), "");
    EXPECT_FALSE(result); // Q.On is refused

    fixture.model->Set("Q", "On");
    // Q is now On in the model, so its NOTALLOW is not consulted. Q.On is also absent from the
    // result, because nothing about Q has to change.
    EXPECT_EQ(fixture.Apply("P", "On", result), "P.On");
    EXPECT_TRUE(result);
    // The requested change itself is always evaluated.
    EXPECT_EQ(fixture.Apply("Q", "On", result), "");
    EXPECT_FALSE(result);
}

TEST(CCstHandlerTest, ApplyChangeOrdersFinalsRunsTheForcedPassAndDetectsUndoing)
{
    // Byte order would put Alpha first. Its place at the end of the first result below therefore
    // shows that the forced pass runs after the first pass and adds to a list that is already
    // ordered.
    HandlerFixture fixture(Feature("Zeta", {"Off", "On"}) + Feature("Beta", {"Off", "On"}) +
                           Feature("Alpha", {"Off", "On"}) + Feature("Undo", {"Off", "On"}) +
                           Normal(0, {"LIST(Zeta.On, CHANGE, Beta.On)"}) +
                           Forced(1, {"LIST(Beta.On, SILENTCHANGE, Alpha.On)"}) +
                           Normal(2, {"LIST(Undo.On, CHANGE, Zeta.Off)"}) +
                           Normal(3, {"LIST(Zeta.Off, CHANGE, Undo.Off)"}));
    bool result = false;
    // The first pass yields Beta and Zeta in byte order; the forced pass appends Alpha.
    EXPECT_EQ(fixture.Apply("Zeta", "On", result), "Beta.On;Zeta.On;Alpha.On");
    EXPECT_TRUE(result);

    // A solution that sets the requested feature back fails the change.
    fixture.model->Set("Zeta", "On");
    // Undo.On asks for Zeta.Off, which in turn asks for Undo.Off and so contradicts the request.
    // Zeta has to be On beforehand: were it already Off, its rule would not be evaluated and the
    // loop would not close. Unlike a refusal, this failure still fills the solution list.
    EXPECT_EQ(fixture.Apply("Undo", "On", result), "Undo.Off;Zeta.Off");
    EXPECT_FALSE(result);

    // A feature no rule touches: just itself.
    EXPECT_EQ(fixture.Apply("Alpha", "Off", result), "Alpha.Off");
    EXPECT_TRUE(result);
}

TEST(CCstHandlerTest, ForcedRulesHideNormalOnesInResolveButNotInEvents)
{
    // X.On matches a forced and a normal rule at once, so the action reported tells which kind of
    // array was consulted.
    HandlerFixture fixture(Feature("X", {"Off", "On"}) + Feature("Y", {"Off", "On"}) +
                           Forced(0, {"LIST(X.On, SILENTCHANGE, Y.On)"}) +
                           Normal(1, {"LIST(X.On, NOTALLOW, NONE)"}));
    CWhyCstInfo resolved;
    EXPECT_TRUE(fixture.handler->ResolveChange("X", "On", resolved, true));
    EXPECT_EQ(resolved.GetMaxAction(), kActionSilentChange);
    CWhyCstInfo event;
    // An event takes in both kinds of array, so the normal NOTALLOW, the stronger of the two,
    // comes out as the maximum.
    EXPECT_TRUE(fixture.handler->EvaluateEvent("X", "On", event));
    EXPECT_EQ(event.GetMaxAction(), kActionNotAllow);
    // Neither call may leave pending values or a macro switch map in the facade, since later reads
    // go through the same object.
    EXPECT_TRUE(fixture.handler->GetCstDMM()->GetPendingOptions().empty());
    EXPECT_EQ(fixture.handler->GetCstDMM()->GetMacroSwitchMap(), nullptr);

    // Without a forced rule the normal one decides.
    CWhyCstInfo normal;
    // Y appears just as a target and no rule has it as a condition, so the result is the plain
    // kActionNormal.
    EXPECT_TRUE(fixture.handler->ResolveChange("Y", "On", normal, true));
    EXPECT_EQ(normal.GetMaxAction(), kActionNormal);
}

TEST(CCstHandlerTest, ForcedLevelsMergeOverNormalOnes)
{
    // Each of On, Auto, K and M is covered by one normal and one forced rule. The stronger action
    // comes from the forced array for On and M, and from the normal array for Auto and K.
    HandlerFixture fixture(
        Feature("H", {"Off", "On", "Auto"}) + Feature("K", {"Off", "On"}) +
        Feature("M", {"Off", "On"}) + Normal(0, {"LIST(H.On, CHANGE, K.On)"}) +
        Forced(1, {"LIST(H.On, NOTALLOW, NONE)"}) + Normal(2, {"LIST(H.Auto, NOTALLOW, NONE)"}) +
        Forced(3, {"LIST(H.Auto, CHANGE, K.On)"}) + Normal(4, {"LIST(K, DIMOUT, NONE)"}) +
        Forced(5, {"LIST(K, SELECTION, NONE)"}) + Normal(6, {"LIST(M, CHANGE, NONE)"}) +
        Forced(7, {"LIST(M, HIDE, NONE)"}));
    CCstOptionsInfo options;
    EXPECT_TRUE(fixture.handler->CheckArraysEx("H", options));
    std::string text;
    for (const auto& e : options.GetList())
        text += e.key + "=" + std::to_string(e.level) + ";";
    // Both options end at the same level although their NOTALLOW comes from different kinds of
    // array: the higher level wins, whichever side it is on. Off has no rule and is left out of
    // the list.
    EXPECT_EQ(text, "On=6;Auto=6;");
    EXPECT_FALSE(fixture.handler->IsOptionAllowed("H", "On"));
    EXPECT_TRUE(fixture.handler->IsOptionAllowed("H", "Off"));

    EXPECT_TRUE(fixture.handler->OnEvent());
    EXPECT_EQ(fixture.handler->GetConstraintAction("K"), kActionDimout);
    EXPECT_EQ(fixture.handler->GetConstraintAction("M"), kActionHide);
    // The rules for H each name a single option, while those for K and M name the bare feature, so
    // H as a whole carries no action.
    EXPECT_EQ(fixture.handler->GetConstraintAction("H"), 0);
}

TEST(CCstHandlerTest, OptionsMarkedOrShownStayAllowed)
{
    // Three options have a rule that names them, yet just Dim is blocked. What counts is the
    // action of the rule, not that a rule exists.
    HandlerFixture fixture(Feature("S", {"Off", "Marked", "Shown", "Dim"}) +
                           Normal(0, {"LIST(S.Marked, MARKED, NONE)"}) +
                           Normal(1, {"LIST(S.Shown, SHOW, NONE)"}) +
                           Normal(2, {"LIST(S.Dim, DIMOUT, NONE)"}));
    EXPECT_TRUE(fixture.handler->IsOptionAllowed("S", "Marked"));
    EXPECT_TRUE(fixture.handler->IsOptionAllowed("S", "Shown"));
    EXPECT_FALSE(fixture.handler->IsOptionAllowed("S", "Dim"));
    EXPECT_TRUE(fixture.handler->IsInteractiveAction(11));
    EXPECT_FALSE(fixture.handler->IsInteractiveAction(kActionNotAllow));
}

TEST(CCstHandlerTest, OpenNavigationDialogTurnsChangesOffThePaperSilent)
{
    // With the dialog open, CHANGE and SELECTIONCHANGE become silent when their targets are
    // StapleInMenu or OutputBin. One other target, here InputBin, is enough to keep CHANGE, and so
    // is a closed dialog. SELECTION is not lowered even with the dialog open.
    const struct
    {
        const char* rule;
        const char* dialog;
        int32_t level;
    } cases[] = {
        {"LIST(T.On, CHANGE, LIST(StapleInMenu.On, OutputBin.Top))", "True", kActionSilentChange},
        {"LIST(T.On, SELECTIONCHANGE, StapleInMenu.On)", "True", kActionSilentChange},
        {"LIST(T.On, CHANGE, LIST(StapleInMenu.On, InputBin.Top))", "True", kActionChange},
        {"LIST(T.On, CHANGE, LIST(StapleInMenu.On, OutputBin.Top))", "False", kActionChange},
        {"LIST(T.On, SELECTION, StapleInMenu.On)", "True", kActionSelection},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        HandlerFixture fixture(
            Feature("T", {"Off", "On"}) + Feature("StapleInMenu", {"Off", "On"}) +
            Feature("OutputBin", {"Top"}) + Feature("InputBin", {"Top"}) +
            Feature("IsOpenNaviDialog", {"False", "True"}) + Normal(0, {c.rule}));
        // The dialog state is read as the value of a feature, which is why the fixture declares
        // IsOpenNaviDialog like the others.
        fixture.model->Set("IsOpenNaviDialog", c.dialog);
        CWhyCstInfo why;
        EXPECT_TRUE(fixture.handler->ResolveChangeQuiet("T", "On", why));
        EXPECT_EQ(why.GetMaxAction(), c.level);
    }
}

TEST(CCstHandlerTest, DescriptionWithoutArraysAllowsEverything)
{
    HandlerFixture fixture(Feature("Duplex", {"None", "LongEdge"}));
    EXPECT_EQ(fixture.handler->NormalArrayCount() + fixture.handler->ForcedArrayCount(), 0u);
    bool result = false;
    EXPECT_EQ(fixture.Apply("Duplex", "LongEdge", result), "Duplex.LongEdge");
    EXPECT_TRUE(result);
    CCstFeaturesInfo* hidden = nullptr;
    EXPECT_TRUE(fixture.handler->CollectFeatures(&hidden));
    // Even with no arrays the caller gets a list object, empty rather than null.
    ASSERT_NE(hidden, nullptr);
    EXPECT_TRUE(hidden->GetList().empty());
}

TEST(CCstHandlerTest, MarkUnresolvedChangeFlagsInstallableOptions)
{
    // FinisherUnit is both a feature and an option of InstallableOptionList, while Staple is not
    // in that list. This is what separates the two warnings below.
    HandlerFixture fixture(Feature("InstallableOptionList", {"FinisherUnit", "Tray3Unit"}) +
                           Feature("FinisherUnit", {"NotInstalled", "Installed"}));
    CFinalSolutionsInfo plain;
    fixture.handler->MarkUnresolvedChange(plain, {"Staple"});
    EXPECT_TRUE(plain.GetWarning());
    EXPECT_FALSE(plain.GetInstallableWarning());
    CFinalSolutionsInfo installable;
    // One installable name among the unresolved features is enough to raise the installable
    // warning.
    fixture.handler->MarkUnresolvedChange(installable, {"Staple", "FinisherUnit"});
    EXPECT_TRUE(installable.GetInstallableWarning());
}

class CSampleCstHandlerTest : public ::testing::Test
{
protected:
    CSampleCstHandlerTest() : context(QvSample::ESampleCore::Unidrv) {}

    // The set-up is done here and not in the constructor because ASSERT macros return from the
    // function they stand in, which a constructor does not allow. A fatal failure here also keeps
    // the test body from running with a null handler.
    void SetUp() override
    {
        ASSERT_TRUE(context.Ready());
        model = std::make_unique<QvTest::CCstTestModel>(&context.Description());
        model->At("PaperSize").groups[28] = {"SpecifySize"};
        handler = CCstHandler::Create(&context.Description(), model.get());
        ASSERT_NE(handler, nullptr);
    }

    // As in HandlerFixture, the handler must be declared after the objects it is given pointers
    // to, so that it is destroyed before them.
    QvTest::CModelContext context;
    std::unique_ptr<QvTest::CCstTestModel> model;
    std::unique_ptr<CCstHandler> handler;
};

TEST_F(CSampleCstHandlerTest, SampleChangesResolve)
{
    // Staple starts at a value other than None, so the Staple.None that comes with A5 is a real
    // change and shows up in the result.
    model->Set("FinisherUnit", "Installed");
    model->Set("Staple", "TopLeft");
    CFinalSolutionsInfo finals;
    EXPECT_TRUE(handler->ApplyChange("PaperSize", "A5", finals));
    EXPECT_EQ(Join(finals), "PaperSize.A5;Staple.None");

    // Print start: the forced preset sets the job ticket back on.
    model->Set("pfsst_JobTicket", "Off");
    CFinalSolutionsInfo printing;
    EXPECT_TRUE(handler->ApplyChange("Printing", "START", printing));
    // Looks for this one solution instead of comparing the whole text, so other solutions of the
    // print start do not matter.
    EXPECT_TRUE(printing.Contains("pfsst_JobTicket", "On")) << Join(printing);

    EXPECT_TRUE(handler->OnEvent());
    EXPECT_EQ(handler->GetConstraintAction("pfsst_DeviceFontSubstitution"), kActionHide);
    EXPECT_EQ(handler->GetConstraintAction("Duplex"), 0);
    CCstFeaturesInfo* hidden = nullptr;
    EXPECT_TRUE(handler->CollectFeatures(&hidden));
    // A feature hidden by a forced array thus shows in GetConstraintAction but not in this list.
    EXPECT_TRUE(hidden->GetList().empty()); // the hide preset is a forced array

    std::vector<std::string> values;
    EXPECT_TRUE(handler->EvaluateMacro("@CM_OutputColor", "", values));
    // A plain feature.option pair without the leading @ is not taken as a macro, so the call
    // fails.
    EXPECT_FALSE(handler->EvaluateMacro("Duplex.None", "Duplex", values));
}

} // namespace
