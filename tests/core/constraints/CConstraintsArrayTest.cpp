// Constraint rules and rule arrays: the rule text forms, the mutual conditions of an array, the
// states and conflicts it reports, and the sample printer's rules.
#include "core/constraints/CConstraintsArray.h"

#include <gtest/gtest.h>

#include "core/constraints/CCstDMM.h"
#include "core/constraints/CCstFeaturesInfo.h"
#include "core/constraints/CCstOptionsInfo.h"
#include "core/constraints/CMacroSwitchMap.h"
#include "core/constraints/CTarget.h"
#include "core/constraints/CWhyCstInfo.h"
#include "core/constraints/EvaluateConstraintMacro.h"
#include "core/description/CDXDAccess.h"
#include "tests/core/constraints/CstTestModel.h"

namespace {

using namespace Qvpf;

// Loads constraint rules from text, asks arrays of them for option states, feature states and
// conflicts, and compares the answers as flat strings built by the Join overloads, so the order of
// entries counts too. The model holds the committed options; CCstDMM sits in front of it, adds
// pending ones and is what the rules read. The first fixture builds small arrays by hand to
// isolate one behaviour at a time, the second loads the sample printer's arrays from its
// description. Some solution words are resolved when a rule is loaded, so the model has to be set
// up before that.
std::string Join(const std::vector<CConstraint::Solution>& solutions)
{
    std::string text;
    for (const auto& s : solutions)
        text += (text.empty() ? "" : ";") + s.feature + "." + s.option;
    return text;
}

// The number is the action of the rule that gave the option its state: "TopLeft=9" is a DIMOUT, 6
// a NOTALLOW, 2 a CHANGE.
std::string Join(const CCstOptionsInfo& options)
{
    std::string text;
    for (const auto& e : options.GetList())
        text += (text.empty() ? "" : ";") + e.key + "=" + std::to_string(e.level);
    return text;
}

// Used for conflicts and for solutions alike, as in "Duplex.None=2": feature, option and the
// number of the action behind the entry.
std::string Join(const std::vector<CWhyCstInfo::Entry>& entries)
{
    std::string text;
    for (const auto& e : entries)
        text +=
            (text.empty() ? "" : ";") + e.first + "." + e.second + "=" + std::to_string(e.action);
    return text;
}

class CConstraintsArrayTest : public ::testing::Test
{
protected:
    // PaperSize has A4 first and current, with sizes in tenths of a millimetre: 2100 by 2970.
    // Staple starts at None, so rules on stapling do not hold until a test changes it.
    void SetUp() override
    {
        model.AddFeature("PaperSize", {"A4", "A3", "A5"}, "A4");
        model.SetDimension("PaperSize", "A4", 2100, 2970);
        model.SetDimension("PaperSize", "A3", 2970, 4200);
        model.SetDimension("PaperSize", "A5", 1480, 2100);
        model.AddFeature("OutputPaperSize", {"SameAsPaperSize", "A4", "A3"}, "SameAsPaperSize");
        // The current value LongEdge differs from the factory default None on purpose. This makes
        // Duplex.DEFAULT and Duplex.CURRENT resolve to different options, so a mix-up of the two
        // would show.
        model.AddFeature("Duplex", {"None", "LongEdge"}, "LongEdge")
            .attributes["*FactoryDefault:"] = {"None"};
        model.AddFeature("Staple", {"None", "TopLeft", "DualLeft"}, "None");
        // Copies and UserName have no option list; they carry a free number and a free text for
        // the numeric and text-length rules.
        model.AddFeature("Copies", {}, "1");
        model.AddFeature("UserName", {}, "Ann");
        // AllProp and Printing stand for events and have an empty current value.
        model.AddFeature("AllProp", {"OPEN"}, "");
        model.AddFeature("Printing", {"START"}, "");
    }

    // Adds the rules in the order given, which is also the order of the collected entries. The
    // array works through the fixture's facade, so it must not outlive the fixture.
    std::unique_ptr<CConstraintsArray> MakeArray(std::initializer_list<const char*> rules)
    {
        auto array = std::make_unique<CConstraintsArray>(nullptr, &facade);
        for (const char* rule : rules)
            array->AddRuleText(rule);
        return array;
    }

    // Declared before the facade, which takes its address.
    QvTest::CCstTestModel model;
    CCstDMM facade{&model};
};

TEST_F(CConstraintsArrayTest, RuleTextsGiveTargetActionSolutionsAndMessage)
{
    ASSERT_EQ(facade.SetPendingOption("Duplex", "None"), S_OK); // CURRENT reads the committed one
    // The cases show the target kinds by the sign after the feature name: none is 0, a dot 1, & 2,
    // $ 3, # 4, ^ 5 and a colon 6. Expected solutions of "" mean an empty list, as NONE gives,
    // while "." means one solution with an empty feature and option, as left by a text that has no
    // solution part.
    const struct
    {
        const char* text;
        const char* policy; // "*DimoutNotAllowPolicy:", none when null
        const char* feature;
        // DIMOUTNOTALLOW has no number of its own: it becomes 6 when the description's policy says
        // NOTALLOW and 9 with another policy or none. An unknown action word becomes 0, the same
        // as NORMAL.
        int32_t kind, action;
        // Words are resolved in different ways: DEFAULT gives the factory default None and CURRENT
        // the committed LongEdge, while CURRENT_PAPERSIZE and names starting with @ stay in the
        // rule as text. A fourth part of the rule is its message name, and parts after that are
        // ignored.
        const char *solutions, *message;
        std::vector<std::pair<std::string, std::string>> matching, notMatching;
    } cases[] = {
        {"LIST(Staple.!None,DIMOUT,NONE)",
         nullptr,
         "Staple",
         1,
         9,
         "",
         "",
         {{"Staple", "TopLeft"}},
         {{"Staple", "None"}, {"Duplex", "TopLeft"}}},
        {"LIST(Duplex,HIDE,NONE)", nullptr, "Duplex", 0, 10, "", "", {}, {{"Duplex", "None"}}},
        {"LIST(AllProp:OPEN,SILENTCHANGE,Duplex.None)",
         nullptr,
         "AllProp",
         6,
         1,
         "Duplex.None",
         "",
         {{"AllProp", "OPEN"}},
         {{"AllProp", "CLOSE"}}},
        {"LIST(Printing:START,SILENTCHANGE,Duplex.None)",
         nullptr,
         "Printing",
         6,
         1,
         "Duplex.None",
         "",
         {{"Printing", "START"}},
         {}},
        {"LIST(PaperSize.A5,CHANGE,LIST(Staple.None,Duplex.DEFAULT),MSG_A5)",
         nullptr,
         "PaperSize",
         1,
         2,
         "Staple.None;Duplex.None",
         "MSG_A5",
         {{"PaperSize", "A5"}},
         {}},
        // A word that cannot be resolved drops its solution only.
        {"LIST(PaperSize.A5,CHANGE,LIST(Copies.DEFAULT,Staple.None))",
         nullptr,
         "PaperSize",
         1,
         2,
         "Staple.None",
         "",
         {},
         {}},
        {"LIST(PaperSize.A5,CHANGE,Duplex.CURRENT)",
         nullptr,
         "PaperSize",
         1,
         2,
         "Duplex.LongEdge",
         "",
         {},
         {}},
        {"LIST(PaperSize.A5,CHANGE,LIST(PaperSize.CURRENT_PAPERSIZE,Staple.@CM_X))",
         nullptr,
         "PaperSize",
         1,
         2,
         "PaperSize.CURRENT_PAPERSIZE;Staple.@CM_X",
         "",
         {},
         {}},
        {"LIST(PaperSize.A5,CHANGE)", nullptr, "PaperSize", 1, 2, ".", "", {}, {}},
        {"LIST(PaperSize.A5,DIMOUTNOTALLOW,NONE)", "NOTALLOW", "PaperSize", 1, 6, "", "", {}, {}},
        {"LIST(PaperSize.A5,DIMOUTNOTALLOW,NONE)", "OTHER", "PaperSize", 1, 9, "", "", {}, {}},
        {"LIST(PaperSize.A5,DIMOUTNOTALLOW,NONE)", nullptr, "PaperSize", 1, 9, "", "", {}, {}},
        {"LIST(PaperSize.A5,UNKNOWN,NONE)", nullptr, "PaperSize", 1, 0, "", "", {}, {}},
        {"LIST(PaperSize.LIST(A4,A3),MARKED,NONE,MSG,extra)",
         nullptr,
         "PaperSize",
         1,
         5,
         "",
         "MSG",
         {{"PaperSize", "A3"}},
         {{"PaperSize", "A5"}}},
        {"LIST(OutputPaperSize_NotSameAsPaperSize.!A3,NOTALLOW,NONE)",
         nullptr,
         "OutputPaperSize",
         1,
         6,
         "",
         "",
         {{"OutputPaperSize", "A4"}},
         {{"OutputPaperSize", "SameAsPaperSize"}, {"OutputPaperSize", "A3"}}},
        {"LIST(Copies#>=10,NOTALLOW,NONE)",
         nullptr,
         "Copies",
         4,
         6,
         "",
         "",
         {{"Copies", "12"}},
         {{"Copies", "9"}}},
        {"LIST(UserName$>8,NOTALLOW,NONE)",
         nullptr,
         "UserName",
         3,
         6,
         "",
         "",
         {},
         {{"UserName", "123456789"}}},
        {"LIST(PaperSize^>=WIDTH(2100),NOTALLOW,NONE)",
         nullptr,
         "PaperSize",
         5,
         6,
         "",
         "",
         {{"PaperSize", "A4"}},
         {{"PaperSize", "A5"}}},
        {"LIST(Duplex&LongEdge,NORMAL,NONE)",
         nullptr,
         "Duplex",
         2,
         0,
         "",
         "",
         {{"Duplex", "None"}},
         {}},
        // Unparseable texts still make a rule: here feature-level ones.
        {"LIST(PaperSize)", nullptr, "PaperSize", 0, 0, ".", "", {}, {}},
        {"garbage", nullptr, "garbag", 0, 0, ".", "", {}, {}},
        {"", nullptr, "", 0, 0, ".", "", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The policy has to be in place before the rule is loaded. The other branch removes it
        // again, so a row without a policy does not inherit one from the row before.
        if (c.policy != nullptr)
            model.descriptionValues["*DimoutNotAllowPolicy:"] = c.policy;
        else
            model.descriptionValues.erase("*DimoutNotAllowPolicy:");
        CConstraint rule(nullptr, &facade);
        rule.LoadText(c.text);
        EXPECT_EQ(rule.GetTargetFeature(), c.feature);
        EXPECT_EQ(rule.GetTargetKind(), c.kind);
        EXPECT_EQ(rule.GetAction(), c.action);
        EXPECT_EQ(Join(rule.GetSolutions()), c.solutions);
        EXPECT_EQ(rule.GetMessageName(), c.message);
        // Some results are easy to misread: a feature-level rule matches no option, the & form
        // with LongEdge matches None, and the text rule rejects "123456789" here although its 9
        // characters exceed 8, because text is matched through MatchText.
        for (const auto& [feature, option] : c.matching)
            EXPECT_TRUE(rule.IsMatch(feature, option)) << feature << "." << option;
        for (const auto& [feature, option] : c.notMatching)
            EXPECT_FALSE(rule.IsMatch(feature, option)) << feature << "." << option;
    }

    // The excluded SameAsPaperSize never reaches the option states either.
    CConstraint excluding(nullptr, &facade);
    // OutputPaperSize offers SameAsPaperSize, A4 and A3. The !A3 removes A3 and the suffix removes
    // SameAsPaperSize, which leaves A4 with action 6.
    excluding.LoadText("LIST(OutputPaperSize_NotSameAsPaperSize.!A3,NOTALLOW,NONE)");
    CCstOptionsInfo options;
    EXPECT_TRUE(excluding.CollectTargetOptions(options));
    EXPECT_EQ(Join(options), "A4=6");

    // The text rule does match through its own entry point: 9 characters are more than 8. The
    // feature name still has to agree, so the same text under Copies fails.
    CConstraint text(nullptr, &facade);
    text.LoadText("LIST(UserName$>8,NOTALLOW,NONE)");
    EXPECT_TRUE(text.MatchText("UserName", u"123456789"));
    EXPECT_FALSE(text.MatchText("Copies", u"123456789"));
}

TEST_F(CConstraintsArrayTest, RulesApplyOnlyWhileTheOtherConditionsHold)
{
    auto array = MakeArray({
        "LIST(Duplex.LongEdge,NORMAL,NONE)", "LIST(Staple.!None,DIMOUT,NONE,MSG_Dim)",
        "LIST(AllProp:OPEN,SILENTCHANGE,Staple.None)", // events are no conditions
        "LIST(Staple,HIDE,NONE)",                      // nor are feature-level rules
    });
    CCstOptionsInfo options;
    ASSERT_TRUE(array->CollectOptionStates("Staple", options));
    // Duplex.LongEdge is the committed value, so the condition holds, and !None is spread over the
    // two other options of Staple in the model's order.
    EXPECT_EQ(Join(options), "TopLeft=9;DualLeft=9");
    EXPECT_EQ(options.GetList()[0].text, "MSG_Dim");
    // The feature-level rule has the conditional rules of its array as conditions too.
    CCstFeaturesInfo features;
    ASSERT_TRUE(array->CollectFeatureStates(features));
    // Staple is None at this point, so the condition Staple.!None fails and the HIDE rule does not
    // apply. With TopLeft set below both conditions hold, and the feature is reported with 10.
    EXPECT_TRUE(features.GetList().empty());
    model.Set("Staple", "TopLeft");
    ASSERT_TRUE(array->CollectFeatureStates(features));
    ASSERT_EQ(features.GetList().size(), 1u);
    EXPECT_EQ(features.GetList()[0].level, 10);

    // A NORMAL rule never applies itself; the pending value counts as the current one.
    CCstOptionsInfo none;
    // True means that the evaluation ran, not that something was found. These calls return true
    // with an empty list.
    EXPECT_TRUE(array->CollectOptionStates("Duplex", none));
    // The committed value is still LongEdge, but the pending None hides it. The condition of the
    // DIMOUT rule fails and Staple has no restricted options left.
    ASSERT_EQ(facade.SetPendingOption("Duplex", "None"), S_OK);
    EXPECT_TRUE(array->CollectOptionStates("Staple", none));
    EXPECT_TRUE(none.GetList().empty());
    CCstFeaturesInfo noFeatures;
    EXPECT_TRUE(array->CollectFeatureStates(noFeatures));
    EXPECT_TRUE(noFeatures.GetList().empty());
    EXPECT_FALSE(array->IsHideOnlyArray());
    EXPECT_TRUE(MakeArray({"LIST(Staple,HIDE,NONE)"})->IsHideOnlyArray());
}

TEST_F(CConstraintsArrayTest, ConditionsOnMissingFeaturesAreSkippedUnreadableOnesBlock)
{
    auto missing =
        MakeArray({"LIST(NoSuchFeature.X,NORMAL,NONE)", "LIST(Staple.TopLeft,NOTALLOW,NONE)"});
    CCstOptionsInfo options;
    EXPECT_TRUE(missing->CollectOptionStates("Staple", options));
    // The model has no such feature, so its condition is left out and the NOTALLOW rule applies as
    // if it stood alone.
    EXPECT_EQ(Join(options), "TopLeft=6");

    // The feature exists but its value cannot be read, so it is unknown whether the condition
    // holds. The rule then does not apply, even though LongEdge would have satisfied it, and the
    // call still succeeds.
    model.At("Duplex").unreadable = true;
    auto unreadable =
        MakeArray({"LIST(Duplex.LongEdge,NORMAL,NONE)", "LIST(Staple.TopLeft,NOTALLOW,NONE)"});
    CCstOptionsInfo blocked;
    EXPECT_TRUE(unreadable->CollectOptionStates("Staple", blocked));
    EXPECT_TRUE(blocked.GetList().empty());
}

TEST_F(CConstraintsArrayTest, TextLengthRulesServeOnlyAsConditions)
{
    auto array =
        MakeArray({"LIST(UserName$<4,NOTALLOW,NONE)", "LIST(Staple.TopLeft,NOTALLOW,NONE)"});
    CWhyCstInfo why;
    // "Ann" has 3 characters and meets the < 4 test, yet the rule records no conflict for its own
    // feature: no solutions and a maximum action of 0.
    EXPECT_TRUE(array->CollectConflicts("UserName", "Ann", why));
    EXPECT_TRUE(why.GetSolutions().empty());
    EXPECT_EQ(why.GetMaxAction(), 0);
    CCstOptionsInfo options;
    EXPECT_TRUE(array->CollectOptionStates("Staple", options)); // "Ann" is shorter than 4
    EXPECT_EQ(Join(options), "TopLeft=6");
    // "Annabel" has 7 characters, so the condition fails and Staple.TopLeft is free again.
    ASSERT_EQ(facade.SetPendingOption("UserName", "Annabel"), S_OK);
    CCstOptionsInfo none;
    EXPECT_TRUE(array->CollectOptionStates("Staple", none));
    EXPECT_TRUE(none.GetList().empty());
}

TEST_F(CConstraintsArrayTest, ConflictsRecordTheConditionsAndTheSolutions)
{
    auto array = MakeArray({
        "LIST(Duplex.LongEdge,SELECTION,NONE)",
        "LIST(Staple.!None,CHANGE,LIST(Duplex.None,PaperSize.CURRENT_PAPERSIZE),MSG_1)",
        "LIST(Staple.DualLeft,MARKED,Staple.TopLeft,MSG_2)",
        "LIST(AllProp:OPEN,SILENTCHANGE,Staple.None)",
    });
    // The change under test has to be pending as well as passed in, because conditions on Staple
    // read their value through the facade.
    ASSERT_EQ(facade.SetPendingOption("Staple", "DualLeft"), S_OK);
    // Makes the pending paper differ from the committed A4, which shows that CURRENT_PAPERSIZE
    // follows the pending one: the solution below is PaperSize.A3.
    ASSERT_EQ(facade.SetPendingOption("PaperSize", "A3"), S_OK);
    CMacroSwitchMap record;
    ASSERT_EQ(record.Set("OutputColor", "Color"), 0);
    // The facade keeps a pointer to this local record, so it is set back to null as soon as the
    // conflicts are collected.
    facade.SetMacroSwitchMap(&record);
    CWhyCstInfo why;
    EXPECT_TRUE(array->CollectConflicts("Staple", "DualLeft", why));
    facade.SetMacroSwitchMap(nullptr);

    // MARKED never raises the maximum; the last applying rule's message stays.
    EXPECT_EQ(why.GetMaxAction(), 2);
    EXPECT_EQ(why.GetMessageName(), "MSG_2");
    // The number belongs to the condition's own rule: 4 for SELECTION, 5 for MARKED.
    // Duplex.LongEdge is a condition of both applying rules and is still listed once.
    EXPECT_EQ(Join(why.GetConflicts()), "Duplex.LongEdge=4;Staple.DualLeft=5");
    EXPECT_EQ(Join(why.GetSolutions()), "Duplex.None=2;PaperSize.A3=2;Staple.TopLeft=5");
    // The record is cleared before each rule, so nothing is left to copy.
    EXPECT_EQ(Join(why.GetMacroSwitches()), "");
}

TEST_F(CConstraintsArrayTest, OpenNavigationDialogLeavesOutChangesThatDoNotTouchThePaper)
{
    // While this setting is True, a CHANGE or SELECTIONCHANGE rule counts just when one of its
    // solutions concerns the paper, here PaperSize or InputBin. One such solution is enough, as
    // the second case shows, and NOTALLOW is not affected.
    model.AddFeature("IsOpenNaviDialog", {"True", "False"}, "True");
    const struct
    {
        const char* rule;
        const char* states;
    } cases[] = {
        {"LIST(Staple.TopLeft,CHANGE,Duplex.None)", ""},
        {"LIST(Staple.TopLeft,SELECTIONCHANGE,LIST(Duplex.None,InputBin.Tray1))", "TopLeft=3"},
        {"LIST(Staple.TopLeft,CHANGE,PaperSize.A4)", "TopLeft=2"},
        {"LIST(Staple.TopLeft,NOTALLOW,Duplex.None)", "TopLeft=6"},
    };
    for (const auto& c : cases) {
        CCstOptionsInfo options;
        EXPECT_TRUE(MakeArray({c.rule})->CollectOptionStates("Staple", options));
        EXPECT_EQ(Join(options), c.states) << c.rule;
    }
    // The first rule, left out above, is reported with 2 once the dialog is closed, so the filter
    // depends on the current value and not on the feature being there.
    model.Set("IsOpenNaviDialog", "False");
    CCstOptionsInfo options;
    EXPECT_TRUE(MakeArray({cases[0].rule})->CollectOptionStates("Staple", options));
    EXPECT_EQ(Join(options), "TopLeft=2");
}

// Puts the same questions to the rules of the sample printer, taken from its description. The
// helpers load the arrays again for each question because a test changes the model in between, and
// a rule loaded earlier would keep solutions resolved from the old values.
class CSampleConstraintsTest : public ::testing::Test
{
protected:
    CSampleConstraintsTest() : context(QvSample::ESampleCore::Unidrv) {}

    void SetUp() override
    {
        ASSERT_TRUE(context.Ready());
        model = std::make_unique<QvTest::CCstTestModel>(&context.Description());
        model->At("PaperSize").groups[28] = {"SpecifySize"};
        facade = std::make_unique<CCstDMM>(model.get());
        accessor = std::make_unique<CDXDAccess>(&context.Description());
    }

    // Every array of both kinds, loaded now (DEFAULT and CURRENT solutions resolve here).
    std::vector<std::unique_ptr<CConstraintsArray>> LoadArrays()
    {
        std::vector<std::unique_ptr<CConstraintsArray>> arrays;
        // The ordinary arrays come before the forced ones, which decides the order of entries in
        // the joined results.
        for (const char* keyword : {"*ConstraintsArray:", "*ForcedConstraintsArray:"}) {
            std::vector<DxdNodeRef> entries;
            (void)accessor->FindNodes(nullptr, keyword, entries);
            for (const DxdNodeRef& entry : entries)
                arrays.push_back(CConstraintsArray::Create(accessor.get(), facade.get(), entry));
        }
        return arrays;
    }

    // One collection is passed through all arrays, so the result combines their states for the
    // feature. The settings must be in the model before the call.
    std::string OptionStates(const std::string& feature)
    {
        CCstOptionsInfo options;
        for (const auto& array : LoadArrays())
            (void)array->CollectOptionStates(feature, options);
        return Join(options);
    }

    // Loads the arrays before the change becomes pending, collects with the change in place, and
    // clears it so that the next question starts from the committed values. The result is the
    // highest action, a space and the solutions, so a change without conflicts gives "0 " with the
    // space at the end.
    std::string Conflicts(const std::string& feature, const std::string& option)
    {
        const auto arrays = LoadArrays();
        (void)facade->SetPendingOption(feature, option);
        CWhyCstInfo why;
        for (const auto& array : arrays)
            (void)array->CollectConflicts(feature, option, why);
        facade->ClearPendingOptions();
        return std::to_string(why.GetMaxAction()) + " " + Join(why.GetSolutions());
    }

    // The model, the facade and the accessor are built on this context, so it is declared first
    // and destroyed last.
    QvTest::CModelContext context;
    std::unique_ptr<QvTest::CCstTestModel> model;
    std::unique_ptr<CCstDMM> facade;
    std::unique_ptr<CDXDAccess> accessor;
};

TEST_F(CSampleConstraintsTest, SampleRulesAnswerTheActionPerOption)
{
    const struct
    {
        // Committed on top of the sample's defaults before the states are read. An empty list asks
        // what the untouched printer allows: without a finisher, for example, the staple positions
        // are dimmed with 9 while None stays at 1.
        std::vector<std::pair<std::string, std::string>> settings;
        const char* feature;
        // The order follows the rules and not the option list, so None can come first or last. An
        // empty string means that no rule restricts the feature: a passcode, for instance, frees
        // SecurePrint.
        const char* states;
    } cases[] = {
        {{}, "Staple", "TopLeft=9;TopRight=9;DualLeft=9;DualTop=9;None=1"},
        {{}, "Punch", "2Holes=9;3Holes=9;4Holes=9;None=1"},
        {{},
         "OutputBin",
         "CenterTrayALT=6;FinisherTray=6;SideTray=6;TopTray=6;BookletTray=6;FoldTray=6;"
         "PerfectBindingTray=6;HCSTray=6;HCSTopTray=6"},
        {{}, "JobType", "SecurePrint=6"},
        {{{"SecurePrintPasscode", "1234"}}, "JobType", ""},
        {{}, "pfsst_JobTicket", "Off=9"},
        {{}, "InputBin", ""},
        {{{"Copies", "150"}}, "InputBin", "Bypass=6"},
        {{{"PaperSize", "SpecifySize"}}, "InputBin", "Auto=2;Tray1=2;Tray2=2;Tray3=2"},
        // Each staple and punch option also sets the finisher's own settings, silently.
        {{{"FinisherUnit", "Installed"}},
         "Staple",
         "None=1;TopLeft=1;TopRight=1;DualLeft=1;DualTop=1"},
        {{{"FinisherUnit", "Installed"}, {"Orientation", "Landscape"}},
         "Staple",
         "None=1;TopLeft=1;TopRight=1;DualLeft=3;DualTop=3"},
        {{{"FinisherUnit", "Installed"}, {"Orientation", "Landscape"}},
         "Punch",
         "None=1;2Holes=9;3Holes=9;4Holes=1"},
        // Narrower than the current short edge (A4) less an inch, cut to hundreds: 8700.
        {{{"Punch", "2Holes"}}, "PaperSize", "A5=6;A6=6"},
        {{{"Duplex", "LongEdge"}}, "PaperSize", "Legal=9"},
        {{{"InputBin", "Tray1"}}, "PaperSize", "A3=6"},
        {{{"InputBin", "Tray3"}}, "PaperSize", "A5=6;A6=6"},
        {{{"Staple", "TopLeft"}, {"FinisherUnit", "Installed"}}, "PaperSize", "A5=2;A6=2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.feature + std::string(" ") + c.states);
        // The copy is assigned back into the same object at the end of the case. The facade holds
        // the model's address, so replacing the object instead would leave it with a dangling
        // pointer.
        const auto saved = std::make_unique<QvTest::CCstTestModel>(*model);
        for (const auto& [feature, option] : c.settings)
            model->Set(feature, option);
        EXPECT_EQ(OptionStates(c.feature), c.states);
        *model = *saved;
    }
}

TEST_F(CSampleConstraintsTest, SampleRulesResolveChangesAndEvents)
{
    // Without the finisher the staple options would be dimmed, and the changes below would meet
    // that rule first.
    model->Set("FinisherUnit", "Installed");
    model->Set("Staple", "TopLeft");
    // Narrow paper while stapling: the fallback macro picks no staple.
    EXPECT_EQ(Conflicts("PaperSize", "A5"), "2 Staple.None=2");
    // Letter is wide enough for stapling, so there is no conflict and the result is the bare zero.
    EXPECT_EQ(Conflicts("PaperSize", "Letter"), "0 ");
    model->Set("Staple", "None");
    model->Set("PaperSize", "A5");
    // The same conflict from the other side: the narrow paper is committed and stapling is
    // requested, so the paper gives way and becomes A4. Two finisher settings follow silently with
    // 1, and the maximum stays at 2 from the paper change.
    EXPECT_EQ(Conflicts("Staple", "TopLeft"),
              "2 StapleInMenu.Staple1=1;1Staple.P_TL_L_TL=1;PaperSize.A4=2");

    // The macro's missing-feature branch, and its branch for narrow paper.
    std::vector<std::string> values;
    model->Set("PaperSize", "A4");
    // Macro results are appended to the vector, not assigned. The first call adds TopLeft, the
    // second adds Color and Monochrome, and one comparison checks them together.
    EXPECT_TRUE(EvaluateConstraintMacro(&context.Description(), model.get(), "@CM_StapleFallback",
                                        "Staple", values));
    EXPECT_TRUE(EvaluateConstraintMacro(&context.Description(), model.get(), "@CM_OutputColor", "",
                                        values));
    EXPECT_EQ(values, (std::vector<std::string>{"TopLeft", "Color", "Monochrome"}));

    // Events: the pre-configured switch is set back at print start; CURRENT is taken at load.
    model->Set("pfsst_JobTicket", "Off");
    EXPECT_EQ(Conflicts("Printing", "START"), "1 pfsst_JobTicket.On=1");
    // Committed before Conflicts loads the arrays, so the CURRENT solution for the open event
    // resolves to Monochrome and not to the sample's default colour.
    model->Set("OutputColor", "Monochrome");
    EXPECT_EQ(Conflicts("AllProp", "OPEN"), "1 OutputColor.Monochrome=1;pfsst_JobTicket.On=1");

    CCstFeaturesInfo features;
    for (const auto& array : LoadArrays())
        (void)array->CollectFeatureStates(features);
    // Other features may be in the list too, so the loop looks for one entry: the font
    // substitution setting with 10, the number of HIDE.
    bool hidden = false;
    for (const auto& entry : features.GetList())
        hidden = hidden || (entry.feature == "pfsst_DeviceFontSubstitution" && entry.level == 10);
    EXPECT_TRUE(hidden);
}

} // namespace
