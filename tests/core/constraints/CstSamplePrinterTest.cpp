// The constraint engine over the sample printer's own features, rules and strings, through the
// device model manager: change resolution, the boxes of each action class and the output bin.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/constraints/CConstraint.h"
#include "core/constraints/CConstraintAction.h"
#include "core/constraints/CCstHandler.h"
#include "core/constraints/CCstHandler_OutputBin.h"
#include "core/constraints/CCstMessageCreator.h"
#include "core/constraints/CFinalSolutionsInfo.h"
#include "core/constraints/CWhyCstInfo.h"
#include "core/datamgr/CDataMgr.h"
#include "core/description/CResourceHandler.h"
#include "core/manager/CDeviceModelMgr.h"
#include "core/storage/PerPrinterUserKey.h"
#include "platform/WinUser.h"
#include "platform/emu/EmuUser.h"
#include "tests/core/model/ModelTestSupport.h"

namespace {

using namespace Qvpf;
using Settings = std::vector<std::pair<std::string, std::string>>;

// Puts the finals into one text in list order, as in "Staple.TopLeft;StapleInMenu.Staple1", and
// gives an empty text for an empty list. Comparing that text checks the features, the options,
// their number and their order at once.
std::string Join(const CFinalSolutionsInfo& finals)
{
    std::string text;
    for (const auto& e : finals.GetList())
        text += (text.empty() ? "" : ";") + e.feature + "." + e.option;
    return text;
}

// A made-up handle that stands for the owner window. It is only handed to the message creator and
// compared with the owner each shown box reports, so no window has to exist behind it.
HWND Owner()
{
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x77));
}

// The sample printer under the Unidrv core: its manager in the user interface with the settings
// loaded, the handler over it, and a data manager with the driver's string DLL.
struct CSample
{
    // Each failing step returns early and leaves ready false, so a test must assert ready before
    // it uses anything else. GoogleTest's fatal assertions return from the function they stand in
    // and cannot be used in a constructor.
    CSample()
    {
        if (!context.Ready())
            return;
        // The manager is given its devmodes, description, helper and printer before Initialize,
        // and the settings are loaded only after Initialize has succeeded.
        manager.SetPublicDevmode(context.Devmode());
        manager.SetPrivateDevmode(context.PrivatePart());
        manager.SetDeviceDescription(&context.Description());
        manager.SetCoreHelperUni(context.HelperUni());
        manager.SetPrinter(context.Printer());
        if (manager.Initialize(kInitModeUserInterface) != S_OK)
            return;
        manager.LoadSettings(context.Printer(), 4, true, false);
        // The handler is built over the manager once its settings are loaded, and the change tests
        // go through it. It must also accept its first OnEvent before the sample counts as ready.
        handler = CCstHandler::Create(&context.Description(), &manager);
        if (handler == nullptr || !handler->OnEvent())
            return;
        // The message creator already holds the address of this data manager, but the links to the
        // manager, the handler and the resources are made only here, before any test can show a
        // box.
        data.SetDeviceModelMgr(&manager);
        data.SetCstHandler(handler.get());
        data.SetResourceHandler(&resources);
        // The emulated boxes are global, not part of the sample, so a box from an earlier case
        // would otherwise be counted in this one. A test must therefore script its answers after
        // it has built the sample.
        QvEmu::ResetBoxes();
        ready = true;
    }

    // Writes the settings one by one to the manager in the given order, without asking the
    // handler, so a test can set up a state with conflicts in it. A later entry for the same
    // feature wins.
    void Apply(const Settings& settings)
    {
        for (const auto& [feature, option] : settings)
            ASSERT_EQ(manager.SetCurrentOptionString(feature, option), S_OK)
                << feature << "=" << option;
    }
    // A failed read gives a marker text instead of an empty one, so a comparison fails and shows
    // in its message which setting could not be read.
    std::string Current(const std::string& feature)
    {
        std::string value;
        return manager.GetCurrentOptionString(feature, value) == S_OK ? value : "<unread>";
    }
    // Same form as Join, but over the current values and in the order of the caller's list, so an
    // expected text must follow that order.
    std::string Currents(const std::vector<std::string>& features)
    {
        std::string text;
        for (const std::string& feature : features)
            text += (text.empty() ? "" : ";") + feature + "." + Current(feature);
        return text;
    }
    // The data manager's set with messages: the action of the change, run.
    bool Set(const std::string& feature, const std::string& option, int32_t& code)
    {
        // One explanation serves both steps: choosing the action fills it and running the action
        // reads it, so the two calls must share this object.
        CWhyCstInfo why;
        const auto action = handler->CreateActionFor(feature, option, why);
        if (action == nullptr)
            return false;
        // The code is stored before the action runs, so a refused or declined change still reports
        // its class. If there is no action at all, code keeps the caller's value.
        code = action->GetCode();
        return action->Execute(feature, option, manager, why, *handler, messages);
    }
    // Gives the highest action found for a change without running any action, so no box shows and
    // a test can ask twice about the same sample. A failed resolution is reported, but the level
    // is still returned.
    int32_t Level(const std::string& feature, const std::string& option)
    {
        CWhyCstInfo why;
        EXPECT_TRUE(handler->ResolveChangeQuiet(feature, option, why));
        return why.GetMaxAction();
    }

    // The order of the members matters. They are built from the top down, and resources and
    // messages use context and data in their initialisers. They are destroyed from the bottom up,
    // so the handler goes before the manager it points to, and the manager before the context.
    QvTest::CModelContext context{QvSample::ESampleCore::Unidrv};
    CDeviceModelMgr manager;
    std::unique_ptr<CCstHandler> handler;
    // This initialiser runs before the constructor body can check the context, so it makes the
    // check itself and takes an empty directory when there is no description to ask.
    CResourceHandler resources{context.Ready() ? context.Description().GetBaseDirectory()
                                               : std::u16string()};
    CDataMgr data;
    CCstMessageCreator messages{&data, u"QVVC7Str.dll", Owner()};
    bool ready = false;
};

// The starting point of most stapling and punching cases, since those rules refuse the change
// while the finisher unit is not installed.
const Settings kFinisher = {{"FinisherUnit", "Installed"}};

// Appends more to a copy of base and removes no duplicates. As Apply writes in order, the appended
// value wins: Legal in base followed by A4 in more ends as A4.
Settings With(Settings base, const Settings& more)
{
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

// Each row sets up a state, asks for one change and compares the complete list of finals. The list
// holds the requested setting too, and it is empty when the change is refused.
TEST(CstSamplePrinterTest, ChangesResolveToTheSampleRulesSolutions)
{
    // Both staple settings are needed for a stapled state: the job's Staple and the finisher's own
    // StapleInMenu. Apply resolves nothing, so setting one does not bring the other along.
    const Settings stapled = With(kFinisher, {{"Staple", "TopLeft"}, {"StapleInMenu", "Staple1"}});
    const struct
    {
        Settings settings;
        const char* feature;
        const char* option;
        bool result;
        // The order is part of the check. The entries of one pass stand in order of feature name,
        // so the requested setting need not come first: asking for Staple on labels lists
        // PaperType before it.
        const char* finals;
    } cases[] = {
        // Staple and punch set the finisher's own settings along.
        {kFinisher, "Staple", "TopLeft", true, "Staple.TopLeft;StapleInMenu.Staple1"},
        {kFinisher, "Staple", "DualTop", true,
         "2Staple.P_T_L_R;Staple.DualTop;StapleInMenu.Staple2"},
        {kFinisher, "Punch", "3Holes", true, "Punch.3Holes;PunchHoleInMenu.3Holes"},
        // Without the finisher unit nothing staples.
        {{}, "Staple", "TopLeft", false, ""},
        // Narrow paper drops the staple, two links deep.
        {stapled, "PaperSize", "A5", true, "PaperSize.A5;Staple.None;StapleInMenu.Off"},
        // A finisher model installs the unit.
        {{}, "Finisher", "DFinisher", true, "Finisher.DFinisher;FinisherUnit.Installed"},
        // Taking the unit out: stapling and punching in the first pass, the model in the forced
        // one, appended.
        {With(stapled,
              {{"Finisher", "DFinisher"}, {"Punch", "2Holes"}, {"PunchHoleInMenu", "2Holes"}}),
         "FinisherUnit", "NotInstalled", true,
         "FinisherUnit.NotInstalled;Punch.None;PunchHoleInMenu.None;Staple.None;StapleInMenu.Off;"
         "Finisher.None"},
        // Labels are not stapled: plain paper comes with the staple.
        {With(kFinisher, {{"PaperType", "Labels"}}), "Staple", "TopLeft", true,
         "PaperType.Plain;Staple.TopLeft;StapleInMenu.Staple1"},
        // Booklets need a finisher that folds, and drop edge staples.
        {With(kFinisher, {{"Finisher", "AFinisher"}}), "BookletFinishing", "FoldAndStaple", false,
         ""},
        {With(stapled, {{"Finisher", "D2GFinisher"}}), "BookletFinishing", "FoldAndStaple", true,
         "BookletFinishing.FoldAndStaple;PageLayout.Booklet;Staple.None;StapleInMenu.Off"},
        {stapled, "PunchHoleInMenu", "CoilPunch", true,
         "PunchHoleInMenu.CoilPunch;Staple.None;StapleInMenu.Off"},
        // Trays the installed hardware or the paper size cannot reach.
        {{}, "OutputBin", "FinisherTray", false, ""},
        {kFinisher, "OutputBin", "FinisherTray", true, "OutputBin.FinisherTray"},
        {With(kFinisher, {{"PaperSize", "A5"}}), "OutputBin", "BookletTray", false, ""},
        {{}, "OutputBin", "HCSTopTray", false, ""},
        {{{"Stacker", "True"}}, "OutputBin", "HCSTopTray", true, "OutputBin.HCSTopTray"},
        {{}, "OutputMethod", "HCStack", false, ""},
        {{}, "EnablePerfectBinding", "True", false, ""},
        {With(kFinisher, {{"Finisher", "DFinisher"}}), "EnablePerfectBinding", "True", true,
         "EnablePerfectBinding.True"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.feature) + "=" + c.option);
        // A new sample for each row, so settings left by one row cannot take part in the rules of
        // the next.
        CSample sample;
        ASSERT_TRUE(sample.ready);
        sample.Apply(c.settings);
        CFinalSolutionsInfo finals;
        // The result and the finals are checked separately, because a refused change must also
        // leave no partial solution behind.
        EXPECT_EQ(sample.handler->ApplyChange(c.feature, c.option, finals), c.result);
        EXPECT_EQ(Join(finals), c.finals);
    }
}

// The same change is measured with and without a finisher model, then once more as an event. Only
// the model differs between the first two levels, so the lower second level comes from the forced
// rule and not from a different state.
TEST(CstSamplePrinterTest, ForcedRulesHideOrdinaryOnesOnlyWhereTheyTrigger)
{
    CSample sample;
    ASSERT_TRUE(sample.ready);
    // The staple is what gives the ordinary rule something to change when the unit is taken out.
    // It stays set through all the checks on FinisherUnit.
    sample.Apply(With(kFinisher, {{"Staple", "TopLeft"}}));
    // Finisher model None: the forced rule does not trigger, the ordinary CHANGE decides.
    EXPECT_EQ(sample.Level("FinisherUnit", "NotInstalled"), kActionChange);
    // With a model the forced SILENTCHANGE hides that CHANGE; an event sees both.
    sample.Apply({{"Finisher", "DFinisher"}});
    EXPECT_EQ(sample.Level("FinisherUnit", "NotInstalled"), kActionSilentChange);
    CWhyCstInfo event;
    // The event gets its own explanation. Its maximum is CHANGE in the very state where the quiet
    // resolution gave SILENTCHANGE, so the hidden rule was still triggering.
    EXPECT_TRUE(sample.handler->EvaluateEvent("FinisherUnit", "NotInstalled", event));
    EXPECT_EQ(event.GetMaxAction(), kActionChange);

    // The administrator's forced preset hides the dimming of its switch, but the change still
    // fails on the ordinary rule in the resolution.
    EXPECT_EQ(sample.Level("pfsst_JobTicket", "Off"), kActionSilentChange);
    CFinalSolutionsInfo finals;
    // The level alone does not tell whether a change will succeed: it was SILENTCHANGE just above,
    // yet resolving the same change fails.
    EXPECT_FALSE(sample.handler->ApplyChange("pfsst_JobTicket", "Off", finals));
}

// The level of each change is taken twice on one sample, before and after the assistant is marked
// as open. CHANGE becomes SILENTCHANGE only in the rows whose solutions leave the paper settings
// alone.
TEST(CstSamplePrinterTest, OpenNavigationAssistantSilencesChangesOffThePaper)
{
    const Settings saddle = With(kFinisher, {{"Finisher", "D2GFinisher"}});
    const struct
    {
        Settings settings;
        const char* feature;
        const char* option;
        int32_t closed; // the level without the assistant
        int32_t open;   // with it
    } cases[] = {
        // Solutions PageLayout and Staple only.
        {saddle, "BookletFinishing", "FoldAndStaple", kActionChange, kActionSilentChange},
        // The staple fallback of narrow paper touches only Staple.
        {With(kFinisher, {{"Staple", "TopLeft"}}), "PaperSize", "A5", kActionChange,
         kActionSilentChange},
        // A paper solution keeps the question.
        {With(kFinisher, {{"PaperSize", "A5"}}), "Staple", "TopLeft", kActionChange, kActionChange},
        {With(kFinisher, {{"PaperType", "Labels"}}), "Staple", "TopLeft", kActionSelectionChange,
         kActionSelectionChange},
        // SELECTION is never silenced.
        {With(kFinisher, {{"Staple", "TopLeft"}}), "PunchHoleInMenu", "CoilPunch", kActionSelection,
         kActionSelection},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.feature) + "=" + c.option);
        CSample sample;
        ASSERT_TRUE(sample.ready);
        sample.Apply(c.settings);
        // The closed level has to be read first, as the next step changes the state for good.
        // Level runs no action, so the settings are the same for both readings apart from the
        // assistant's own.
        EXPECT_EQ(sample.Level(c.feature, c.option), c.closed);
        sample.Apply({{"IsOpenNaviDialog", "True"}});
        EXPECT_EQ(sample.Level(c.feature, c.option), c.open);
    }
}

// What a shown box is expected to look like. The rows fill it by position, so the order of the
// members must match theirs.
struct Box
{
    std::u16string caption;
    std::u16string text;
    // Compared as a whole, buttons and icon together, so an extra or missing flag fails the row.
    UINT style;
    bool hasCheck;
};

// Each row runs one change the way the data manager does and checks the action class, the result,
// the boxes and the settings afterwards. A refusal can be silent or spoken: DIMOUT shows no box,
// while NOTALLOW explains itself in one.
TEST(CstSamplePrinterTest, EachActionClassShowsTheSampleStringsAndApplies)
{
    // The order here fixes the order of the after texts. Duplex is not in the list, so the first
    // row proves only that changing it moves none of these.
    const std::vector<std::string> watched = {"PaperSize",    "PaperType",      "Staple",
                                              "StapleInMenu", "Finisher",       "FinisherUnit",
                                              "OutputBin",    "PunchHoleInMenu"};
    const Settings stapled = With(kFinisher, {{"Staple", "TopLeft"}, {"StapleInMenu", "Staple1"}});
    const struct
    {
        Settings settings;
        const char* feature;
        const char* option;
        // Scripted replies: the button, then the state of the check box. Only the two
        // SELECTIONCHANGE rows give one, as theirs are the boxes that ask something.
        std::vector<QvEmu::BoxAnswer> answers;
        int32_t code;
        bool result;
        // An empty list means that no box may appear, which is the main point of the SILENTCHANGE
        // and SELECTION rows: their solutions are applied without a word.
        std::vector<Box> boxes;
        const char* after; // the watched settings afterwards
    } cases[] = {
        {{},
         "Duplex",
         "DuplexLongEdge",
         {},
         kActionNormal,
         true,
         {},
         "PaperSize.A4;PaperType.Plain;Staple.None;StapleInMenu.Off;Finisher.None;"
         "FinisherUnit.NotInstalled;OutputBin.CenterTray;PunchHoleInMenu.None"},
        {With(stapled, {{"Finisher", "DFinisher"}}),
         "FinisherUnit",
         "NotInstalled",
         {},
         kActionSilentChange,
         true,
         {},
         "PaperSize.A4;PaperType.Plain;Staple.None;StapleInMenu.Off;Finisher.None;"
         "FinisherUnit.NotInstalled;OutputBin.CenterTray;PunchHoleInMenu.None"},
        // Setting names are cut after their last space, as captions are; the requested setting
        // and the finisher's own staple setting are not listed.
        {stapled,
         "PaperSize",
         "A5",
         {},
         kActionChange,
         true,
         {{u"Settings Changed", u"These settings were changed as well:\n  Staple: Off\n",
           MB_ICONEXCLAMATION, false}},
         "PaperSize.A5;PaperType.Plain;Staple.None;StapleInMenu.Off;Finisher.None;"
         "FinisherUnit.Installed;OutputBin.CenterTray;PunchHoleInMenu.None"},
        // The box with the check box ends with a line break of its own.
        {With(kFinisher, {{"PaperType", "Labels"}}),
         "Staple",
         "TopLeft",
         {{IDYES, false}},
         kActionSelectionChange,
         true,
         {{u"Confirm Settings",
           u"Staple: Top Left conflicts with these settings:\n  Paper : Labels\n"
           u"To use it, these settings change:\n  Paper : Plain Paper\n\n",
           MB_YESNO | MB_ICONINFORMATION, true}},
         "PaperSize.A4;PaperType.Plain;Staple.TopLeft;StapleInMenu.Staple1;Finisher.None;"
         "FinisherUnit.Installed;OutputBin.CenterTray;PunchHoleInMenu.None"},
        // Declined: not even the requested setting changes.
        {With(kFinisher, {{"PaperType", "Labels"}}),
         "Staple",
         "TopLeft",
         {{IDNO, false}},
         kActionSelectionChange,
         false,
         {{u"Confirm Settings",
           u"Staple: Top Left conflicts with these settings:\n  Paper : Labels\n"
           u"To use it, these settings change:\n  Paper : Plain Paper\n\n",
           MB_YESNO | MB_ICONINFORMATION, true}},
         "PaperSize.A4;PaperType.Labels;Staple.None;StapleInMenu.Off;Finisher.None;"
         "FinisherUnit.Installed;OutputBin.CenterTray;PunchHoleInMenu.None"},
        {stapled,
         "PunchHoleInMenu",
         "CoilPunch",
         {},
         kActionSelection,
         true,
         {},
         "PaperSize.A4;PaperType.Plain;Staple.None;StapleInMenu.Off;Finisher.None;"
         "FinisherUnit.Installed;OutputBin.CenterTray;PunchHoleInMenu.CoilPunch"},
        {{},
         "OutputBin",
         "FinisherTray",
         {},
         kActionNotAllow,
         false,
         {{u"Setting Not Allowed",
           u"Output : Finisher Tray cannot be used with these settings:\n"
           u"  Finisher: Not Installed\n",
           MB_ICONEXCLAMATION, false}},
         "PaperSize.A4;PaperType.Plain;Staple.None;StapleInMenu.Off;Finisher.None;"
         "FinisherUnit.NotInstalled;OutputBin.CenterTray;PunchHoleInMenu.None"},
        {{},
         "Staple",
         "TopLeft",
         {},
         kActionDimout,
         false,
         {},
         "PaperSize.A4;PaperType.Plain;Staple.None;StapleInMenu.Off;Finisher.None;"
         "FinisherUnit.NotInstalled;OutputBin.CenterTray;PunchHoleInMenu.None"},
    };
    for (const auto& c : cases) {
        // The same change can appear in several rows, such as Staple=TopLeft answered with yes,
        // answered with no and dimmed. The trace is then equal, and the failing values tell the
        // rows apart.
        SCOPED_TRACE(std::string(c.feature) + "=" + c.option);
        CSample sample;
        ASSERT_TRUE(sample.ready);
        sample.Apply(c.settings);
        // Must follow the building of the sample, whose constructor resets the boxes, and come
        // before the change that asks.
        QvEmu::ScriptBoxAnswers(c.answers);
        // The starting value stays only if no action was created, so such a failure shows up in
        // the comparison of the codes as well.
        int32_t code = -1;
        EXPECT_EQ(sample.Set(c.feature, c.option, code), c.result);
        EXPECT_EQ(code, c.code);
        const auto shown = QvEmu::ShownBoxes();
        // A fatal check, because the loop below uses the index of a shown box to read the expected
        // ones.
        ASSERT_EQ(shown.size(), c.boxes.size());
        for (size_t i = 0; i < shown.size(); ++i) {
            // The handle given to the message creator must arrive at the box unchanged, or the box
            // would belong to another window.
            EXPECT_EQ(shown[i].owner, Owner());
            EXPECT_EQ(shown[i].caption, c.boxes[i].caption);
            EXPECT_EQ(shown[i].text, c.boxes[i].text);
            EXPECT_EQ(shown[i].style, c.boxes[i].style);
            EXPECT_EQ(shown[i].hasCheck, c.boxes[i].hasCheck);
        }
        // Checked for failed changes too. A declined or forbidden change must leave the watched
        // settings as they were, while an accepted one must have written the requested setting and
        // its solutions.
        EXPECT_EQ(sample.Currents(watched), c.after);
    }
}

// Ticks the check box once and follows the effect through later changes of the same sample and
// then into a second one. Silencing removes only the boxes: the action classes stay the same and
// the solutions are still applied.
TEST(CstSamplePrinterTest, DontShowAgainSilencesTheQuestionsForThePrinter)
{
    CSample sample;
    ASSERT_TRUE(sample.ready);
    // The user interface keeps the printer's per-user key, where the warnings' state lives.
    std::u16string userKey;
    // The first call fills in the key's name and the second needs it, so the order is fixed. Both
    // come before the change that has to store the answer.
    ASSERT_TRUE(GetPerPrinterUserKey(sample.context.Printer(), userKey));
    ASSERT_TRUE(EnsurePerPrinterUserKey(sample.context.Printer(), userKey));
    sample.Apply(With(kFinisher, {{"PaperType", "Labels"}}));
    // Yes with the box ticked. The answer applies the change and the tick turns the warnings off,
    // and the two are checked separately below.
    QvEmu::ScriptBoxAnswers({{IDYES, true}});
    int32_t code = -1;
    EXPECT_TRUE(sample.Set("Staple", "TopLeft", code));
    ASSERT_EQ(QvEmu::ShownBoxes().size(), 1u);
    EXPECT_TRUE(QvEmu::ShownBoxes().front().checked);
    EXPECT_EQ(sample.Current("WarningDisplaying"), "NotShow");

    // Neither the question nor the list of changes shows any more; both apply.
    QvEmu::ResetBoxes();
    // Restores the labels and removes the staple, so the next staple request meets the same
    // conflict again. WarningDisplaying is not touched and stays at NotShow.
    sample.Apply({{"Staple", "None"}, {"PaperType", "Labels"}});
    EXPECT_TRUE(sample.Set("Staple", "DualLeft", code));
    // The class is still the one that would ask. With the warnings off the change goes through as
    // if it had been confirmed.
    EXPECT_EQ(code, kActionSelectionChange);
    // This relies on the staple just set: narrow paper drops it, which is a CHANGE that would
    // otherwise list the dropped setting in a box.
    EXPECT_TRUE(sample.Set("PaperSize", "A5", code));
    EXPECT_EQ(code, kActionChange);
    EXPECT_TRUE(QvEmu::ShownBoxes().empty());
    // The plain paper comes from the staple request and the missing staple from the paper request,
    // so both silent solutions are visible in one text.
    EXPECT_EQ(sample.Currents({"PaperSize", "PaperType", "Staple"}),
              "PaperSize.A5;PaperType.Plain;Staple.None");

    // Another manager of the same printer starts with the warnings off.
    CSample other;
    ASSERT_TRUE(other.ready);
    EXPECT_EQ(other.Current("WarningDisplaying"), "NotShow");
}

// The tray the output-bin rule picks from the sample's finisher, finishing, output method and job,
// applied as the manager applies it when it loads the settings of a job.
TEST(CstSamplePrinterTest, OutputBinFollowsFinisherOutputMethodAndJob)
{
    // The base state written before every case. All cases share one sample, so a setting that a
    // case changes and this list leaves out would carry over into the cases after it. OutputBin is
    // here because each case writes its own tray at the end.
    const Settings defaults = {
        {"Finisher", "None"},         {"Stacker", "False"},
        {"OutputMethod", "None"},     {"OffsetStacking", "None"},
        {"OffsetCatchTray", "False"}, {"InnerOutputTray", "False"},
        {"StapleInMenu", "Off"},      {"PunchHoleInMenu", "None"},
        {"FoldingType", "Off"},       {"BookletFinishing", "None"},
        {"PageLayout", "None"},       {"EnablePerfectBinding", "False"},
        {"AddFrontCover", "Off"},     {"FrontCoverTray", "Tray1"},
        {"JobType", "NormalPrint"},   {"SideOutputTray", "False"},
        {"UseSpecialPaper", "False"}, {"PaperSize", "A4"},
        {"PaperType", "Plain"},       {"InputBin", "Auto"},
        {"PDLKind", "PCL"},           {"FitToNewPage", "Off"},
        {"OutputBin", "CenterTray"},
    };
    // Only the finisher's own staple setting is given. It is enough to move a C finisher from the
    // top tray to the finisher tray.
    const Settings staple = {{"StapleInMenu", "Staple1"}};
    // All three together send long paper to the side tray with a D finisher. Replacing Legal by A4
    // brings back the top tray, and the saddle finisher keeps its own tray in spite of them.
    const Settings longToSide = {
        {"UseSpecialPaper", "True"}, {"SideOutputTray", "True"}, {"PaperSize", "Legal"}};
    // Makes the side tray available without choosing it: an A finisher with plain A4 still uses
    // its own tray, and only A3 or a refused paper type goes to the side.
    const Settings aSide = {{"SideOutputTray", "True"}};
    const struct
    {
        Settings settings;
        // The tray expected as the current OutputBin at the end, also where the rule has nothing
        // to change.
        const char* tray;
    } cases[] = {
        // No finisher.
        {{}, "CenterTray"},
        {{{"InnerOutputTray", "True"}}, "CenterTrayLower"},
        {{{"Stacker", "True"}}, "HCSTopTray"},
        {{{"Stacker", "True"}, {"OffsetStacking", "Job"}}, "HCSTray"},
        {{{"Stacker", "True"}, {"EnablePerfectBinding", "True"}}, "PerfectBindingTray"},
        // Output methods.
        {{{"OutputMethod", "Top"}}, "CenterTray"},
        {{{"OutputMethod", "Top"}, {"Finisher", "DFinisher"}}, "TopTray"},
        {{{"OutputMethod", "FaceDown"}, {"InnerOutputTray", "True"}}, "CenterTrayUpper"},
        {{{"OutputMethod", "FaceDown"}, {"InnerOutputTray", "True"}, {"Finisher", "CFinisher"}},
         "CenterTray"},
        {{{"OutputMethod", "LargeStack"}}, "FinisherTray"},
        {{{"OutputMethod", "HCStack"}}, "HCSTray"},
        {{{"OutputMethod", "MailBin3"}}, "MainBin3"},
        // Mailbox jobs by the finisher alone, whatever the output method.
        {{{"JobType", "SaveToMailBox"}, {"Finisher", "AFinisher"}, {"OutputMethod", "Top"}},
         "FinisherTray"},
        {{{"JobType", "SaveToMailBox"}, {"Finisher", "CFinisher"}}, "CenterTrayALT"},
        {{{"JobType", "SaveToMailBox"}, {"Finisher", "GB4Finisher"}}, "CenterTray"},
        // C finishers: the top tray unless the description names the centre.
        {{{"Finisher", "CFinisher"}}, "TopTray"},
        {With({{"Finisher", "CFinisher"}}, staple), "FinisherTray"},
        {{{"Finisher", "CFinisher"}, {"FoldingType", "ZTriFoldSingle"}}, "FoldTray"},
        {{{"Finisher", "CFinisher"}, {"FoldingType", "BiFoldSingle"}}, "BookletTray"},
        {{{"Finisher", "C3Finisher"}, {"FoldingType", "BiFoldAndStapleMultiple"}}, "BookletTray"},
        {{{"Finisher", "CFinisher"},
          {"PageLayout", "Booklet"},
          {"BookletFinishing", "FoldAndStaple"}},
         "BookletTray"},
        // Punching with offset: the sample's C3 tray type sends it to the finisher tray.
        {{{"Finisher", "C3Finisher"}, {"PunchHoleInMenu", "2Holes"}}, "TopTray"},
        {{{"Finisher", "C3Finisher"}, {"PunchHoleInMenu", "2Holes"}, {"OffsetStacking", "Job"}},
         "FinisherTray"},
        // D finishers.
        {{{"Finisher", "DFinisher"}}, "TopTray"},
        {{{"Finisher", "DFinisher"}, {"Stacker", "True"}}, "HCSTopTray"},
        {{{"Finisher", "DFinisher"}, {"Stacker", "True"}, {"PunchHoleInMenu", "CoilPunch"}},
         "HCSTopTray"},
        {{{"Finisher", "DFinisher"}, {"Stacker", "True"}, {"PunchHoleInMenu", "2Holes"}},
         "TopTray"},
        {{{"Finisher", "DFinisher"},
          {"Stacker", "True"},
          {"AddFrontCover", "On"},
          {"FrontCoverTray", "Interposer"}},
         "TopTray"},
        {{{"Finisher", "D2GFinisher"},
          {"Stacker", "True"},
          {"AddFrontCover", "On"},
          {"FrontCoverTray", "Interposer"}},
         "HCSTopTray"},
        {{{"Finisher", "DFinisher"}, {"Stacker", "True"}, {"OffsetStacking", "Job"}},
         "FinisherTray"},
        {{{"Finisher", "D2GFinisher"}, {"EnablePerfectBinding", "True"}}, "PerfectBindingTray"},
        // The saddle finisher, and long paper to the side tray.
        {{{"Finisher", "GB4Finisher"}}, "CenterTrayALT"},
        {With({{"Finisher", "GB4Finisher"}}, staple), "FinisherTray"},
        {{{"Finisher", "GB4Finisher"}, {"OffsetStacking", "Job"}, {"OffsetCatchTray", "True"}},
         "FinisherTray"},
        {With({{"Finisher", "GB4Finisher"}}, longToSide), "CenterTrayALT"},
        {With({{"Finisher", "DFinisher"}}, longToSide), "SideTray"},
        {With(longToSide, {{"Finisher", "DFinisher"}, {"PaperSize", "A4"}}), "TopTray"},
        // A finishers: paper sizes and types their own tray refuses go to the side.
        {{{"Finisher", "AFinisher"}}, "FinisherTray"},
        {With({{"Finisher", "AFinisher"}}, aSide), "FinisherTray"},
        {With({{"Finisher", "AFinisher"}, {"PaperSize", "A3"}}, aSide), "SideTray"},
        {With({{"Finisher", "AFinisher"}, {"PaperType", "Transparency"}}, aSide), "SideTray"},
        {With({{"Finisher", "AFinisher"}, {"InputBin", "Tray1"}, {"PaperType", "Transparency"}},
              aSide),
         "FinisherTray"},
        {With({{"Finisher", "GAFinisher"}, {"PaperSize", "Legal"}}, aSide), "FinisherTray"},
        {With({{"Finisher", "GAFinisher"}, {"PaperType", "Transparency"}}, aSide), "FinisherTray"},
        {With({{"Finisher", "GAFinisher"}, {"InputBin", "Bypass"}, {"BypassPaperType", "Labels"}},
              aSide),
         "SideTray"},
    };
    // One sample for the whole table. This works because each round first writes the base state
    // over whatever the last one left.
    CSample sample;
    ASSERT_TRUE(sample.ready);
    for (const auto& c : cases) {
        std::string trace;
        // The request is the same in every case, so the trace lists the settings that make the
        // case different. It is empty for the case that uses the defaults alone.
        for (const auto& [feature, option] : c.settings)
            trace += feature + "=" + option + " ";
        SCOPED_TRACE(trace);
        // The defaults must go first, as the later write wins. In the other order they would wipe
        // out the case.
        sample.Apply(defaults);
        sample.Apply(c.settings);
        CCstHandler_OutputBin rule(sample.handler.get(), &sample.manager);
        CFinalSolutionsInfo finals;
        // True does not mean that a tray was found to set: the cases that stay in the centre tray
        // return it too, with empty finals.
        EXPECT_TRUE(rule.ApplyChange("", "", finals));
        // The rule reports only a difference from the current tray, and the defaults have set
        // CenterTray. A case for TopTray thus expects "OutputBin.TopTray", and one for CenterTray
        // expects an empty text.
        const std::string expected =
            std::string(c.tray) == "CenterTray" ? "" : std::string("OutputBin.") + c.tray;
        EXPECT_EQ(Join(finals), expected);
        // The test writes the finals to the manager itself, so the reading below checks the
        // resulting tray and the second run of the rule starts from it.
        for (const auto& e : finals.GetList())
            EXPECT_EQ(sample.manager.SetCurrentOptionString(e.feature, e.option), S_OK);
        EXPECT_EQ(sample.Current("OutputBin"), c.tray);
        // Once written, the rule has nothing more to say.
        CFinalSolutionsInfo again;
        EXPECT_TRUE(rule.ApplyChange("", "", again));
        EXPECT_EQ(Join(again), "");
    }
}

} // namespace
