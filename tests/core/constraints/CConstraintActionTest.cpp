// Constraint actions of every class with their messages, the change adjustment under
// customisation locks, and the "don't show again" protocol.
#include "core/constraints/CConstraintAction.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/constraints/ApplyConstrainedChange.h"
#include "core/constraints/CConstraint.h"
#include "core/constraints/CCstHandler.h"
#include "core/constraints/CCstMessage.h"
#include "core/constraints/CCstMessageCreator.h"
#include "core/constraints/CFinalSolutionsInfo.h"
#include "core/constraints/CWhyCstInfo.h"
#include "core/datamgr/CDataMgr.h"
#include "core/util/PrinterData.h"
#include "platform/WinReg.h"
#include "platform/WinUser.h"
#include "platform/emu/EmuUser.h"
#include "tests/core/constraints/CstTestModel.h"

namespace {

using namespace Qvpf;

// Runs constraint actions against a small description and checks three effects: the message boxes
// shown, the writes made to the model in their order, and the resulting options. The handler
// evaluates a requested change and picks the action; the action then asks or informs through the
// message creator and writes the solutions before the change itself. The model records its writes
// and can refuse some, while the emulated user interface records boxes and supplies scripted
// answers. Recorded boxes outlive a single call, so SetUp clears them, and some tests call SetUp
// again to start afresh halfway through.
constexpr std::string_view kGpd = "*GPDSpecVersion: \"1.0\"\r\n"
                                  "*Feature: Core\r\n{\r\n    *DefaultOption: X\r\n"
                                  "    *Option: X\r\n    {\r\n    }\r\n}\r\n";

// Features: first option is the default unless "*DefaultOption:" says otherwise.
constexpr std::string_view kDescription = R"(*RegSubKey: CstActionTest
*Feature: WarningDisplaying
{
    *Option: Show
    {
    }
    *Option: NotShow
    {
    }
}
*Feature: InstallableOptionList
{
    *Option: FinisherUnit
    {
    }
}
*Feature: FinisherUnit
{
    *CustomizeFlag: NotChange
    *DefaultOption: NotInstalled
    *Option: NotInstalled
    {
    }
    *Option: Installed
    {
    }
}
*Feature: Locked
{
    *CustomizeFlag: NotChange
    *DefaultOption: A
    *Option: A
    {
    }
    *Option: B
    {
    }
}
*Feature: ImageOrder
{
    *CustomizeFlag: NotChange
    *DefaultOption: LR
    *Option: LR
    {
    }
    *Option: RL
    {
    }
}
*Feature: PaperSize
{
    *DefaultOption: A4
    *Option: A5
    {
    }
    *Option: A4
    {
    }
    *Option: A3
    {
    }
}
*ConstraintsArray: Sil
{
    *Constraint: LIST(Sil.On, SILENTCHANGE, Duplex.LongEdge)
}
*ConstraintsArray: Change
{
    *Constraint: LIST(Staple.TopLeft, CHANGE, LIST(Duplex.LongEdge, Punch.On))
}
*ConstraintsArray: SelCh
{
    *Constraint: LIST(SelCh.On, SELECTIONCHANGE, Color.Mono)
}
*ConstraintsArray: Sel
{
    *Constraint: LIST(Sel.On, SELECTION, Punch.On)
}
*ConstraintsArray: No
{
    *Constraint: LIST(Duplex.None, NORMAL, NONE)
    *Constraint: LIST(No.On, NOTALLOW, NONE)
}
*ConstraintsArray: Mark
{
    *Constraint: LIST(Mark.On, MARKED, NONE)
}
*ConstraintsArray: Hidden
{
    *Constraint: LIST(Hidden.On, DIMOUT, NONE)
}
*ConstraintsArray: Lk
{
    *Constraint: LIST(Lk.On, CHANGE, LIST(Duplex.LongEdge, Locked.B))
}
*ConstraintsArray: Inst
{
    *Constraint: LIST(Inst.On, SELECTIONCHANGE, FinisherUnit.Installed)
}
*ConstraintsArray: NUp
{
    *Constraint: LIST(MultipleUp.2, CHANGE, LIST(ImageOrder.RL, Duplex.LongEdge))
}
*ConstraintsArray: Paper
{
    *Constraint: LIST(PaperSize.A3, CHANGE, Locked.B)
}
*ConstraintsArray: PaperDuplex
{
    *Constraint: LIST(Duplex.LongEdge, NORMAL, NONE)
    *Constraint: LIST(PaperSize.A5, NOTALLOW, NONE)
}
*ConstraintsArray: Rotate
{
    *Constraint: LIST(Orientation.Landscape, CHANGE, LIST(MarginShiftPosition.Top, Locked.B))
}
)";

// Off comes first and so is the default, which means that none of the rules on these features
// holds until a test asks for On.
std::string OnOff(const char* name)
{
    return std::string("*Feature: ") + name +
           "\r\n{\r\n    *Option: Off\r\n    {\r\n    }\r\n    *Option: On\r\n    {\r\n    "
           "}\r\n}\r\n";
}

// Adds the two-option features named by the rules. Punch is among them although no rule targets
// it: it appears as a solution of other rules. Duplex, Staple, Color and the other ordinary
// settings are missing here because SetUp adds them to the model directly.
std::string Description()
{
    std::string text(kDescription);
    for (const char* name : {"Sil", "SelCh", "Sel", "No", "Mark", "Hidden", "Lk", "Inst", "Punch"})
        text += OnOff(name);
    return text;
}

// The test model with display names, a printer, a mode and writes it refuses.
class CActionModel : public QvTest::CCstTestModel
{
public:
    using CCstTestModel::CCstTestModel;

    // Without a printer there is no identity under which "don't show again" could be remembered,
    // so this field decides whether the box has a check.
    HANDLE printer = nullptr;
    // The user interface is the mode in which locks are enforced; the adjustment test switches to
    // rendering to see them ignored.
    Qvpf::InitMode mode = kInitModeUserInterface;
    // Keywords whose writes fail, used to break an action off halfway.
    std::set<std::string> refused;
    std::vector<std::string> writes;

    HANDLE GetPrinter() const override { return printer; }
    Qvpf::InitMode GetInitMode() const override { return mode; }
    // The attempt is recorded before the refusal is checked, so `writes` also holds writes that
    // failed. The rollback test relies on this to see the full sequence.
    HRESULT SetCurrentOptionString(const std::string& keyword, const std::string& option) override
    {
        writes.push_back(keyword + "=" + option);
        if (refused.count(keyword) != 0)
            return E_FAIL;
        return CCstTestModel::SetCurrentOptionString(keyword, option);
    }
    // The ampersand in "&Staple" is a menu accelerator mark. The expected messages contain
    // "Staple", so the message code has to take it out.
    bool GetDisplayNameStr(const std::string& keyword, std::u16string& name) override
    {
        name = Utf8ToWide(keyword == "Staple" ? "&Staple" : keyword);
        return true;
    }
    bool GetOptionDisplayNameStr(const std::string&, const std::string& option,
                                 std::u16string& name, DWORD) override
    {
        name = Utf8ToWide(option);
        return true;
    }
};

// The string table of the driver, as the sample's resource DLL holds it.
class CTestDataMgr : public CDataMgr
{
public:
    // The DLL name is ignored. In the texts %1 stands for the feature and %2 for the option, so
    // 4106 with Duplex and LongEdge becomes "  Duplex: LongEdge" and a line end. An unknown id
    // returns false and leaves `text` as it was.
    bool LoadStringFromDlls(const std::u16string&, UINT id, std::u16string& text) override
    {
        static const std::map<UINT, std::u16string> strings = {
            {4011, u"Setting Not Allowed"},
            {4012, u"%1: %2 cannot be used with:\n"},
            {4013, u"Confirm Settings"},
            {4014, u"%1: %2 conflicts with:\n"},
            {4015, u"These settings change with it:\n"},
            {4106, u"  %1: %2\n"},
            {4127, u"Settings Changed"},
            {4128, u"These settings were changed:\n"},
            {4158, u"Setting Locked"},
            {4159, u"A related setting is locked by the administrator."},
            {4160, u"Option Not Installed"},
            {4161, u"The setting needs an option that is not installed."},
        };
        const auto found = strings.find(id);
        if (found == strings.end())
            return false;
        text = found->second;
        return true;
    }
};

// Not a real window, just a recognisable value that must arrive unchanged as the owner of a box.
HWND Owner()
{
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x42));
}

class CConstraintActionTest : public ::testing::Test
{
protected:
    // Tests also call this directly to get a new model and handler. An assertion that fails in
    // such a call ends SetUp alone, and the calling test goes on.
    void SetUp() override
    {
        ASSERT_TRUE(context.Ready());
        model = std::make_unique<CActionModel>(&context.Description());
        for (const char* name :
             {"Duplex", "Color", "Staple", "Orientation", "MultipleUp", "MarginShiftPosition"})
            (void)name;
        model->AddFeature("Duplex", {"None", "LongEdge"}, "None");
        model->AddFeature("Color", {"Auto", "Mono"}, "Auto");
        model->AddFeature("Staple", {"None", "TopLeft"}, "None");
        model->AddFeature("Orientation", {"Portrait", "Landscape"}, "Portrait");
        model->AddFeature("MarginShiftPosition", {"None", "Top"}, "None");
        model->AddFeature("MultipleUp", {"1", "2"}, "1");
        model->printer = context.Printer();
        // The handler is built from the model's raw pointer, so it has to be created anew whenever
        // the model is replaced, and the data manager must then be given both new pointers.
        handler = CCstHandler::Create(&context.Description(), model.get());
        ASSERT_NE(handler, nullptr);
        data.SetDeviceModelMgr(model.get());
        data.SetCstHandler(handler.get());
        QvEmu::ResetBoxes();
    }

    // The data manager's set with messages: the action of the change, run.
    bool Set(const std::string& feature, const std::string& option)
    {
        // The handler fills this object while it chooses the action, and Execute reads the same
        // object for the conflicts and solutions. It therefore has to be new for each change and
        // must live across both calls.
        CWhyCstInfo why;
        const auto action = handler->CreateActionFor(feature, option, why);
        EXPECT_NE(action, nullptr);
        lastCode = action->GetCode();
        return action->Execute(feature, option, *model, why, *handler, messages);
    }
    // The silent path gets no message creator, so a change that would need a question or a warning
    // is decided by its class alone: a plain change is applied, a forbidden or dimmed one is
    // refused.
    bool SetSilently(const std::string& feature, const std::string& option)
    {
        CWhyCstInfo why;
        const auto action = handler->CreateActionFor(feature, option, why);
        return action->ExecuteSilently(feature, option, *model, *handler);
    }
    // A feature the model cannot read gives an empty string, which then fails the caller's
    // comparison.
    std::string Current(const std::string& feature)
    {
        std::string value;
        (void)model->GetCurrentOptionString(feature, value);
        return value;
    }

    // The order of these members is also their lifetime: the model and the handler use the
    // description in the context, and `messages` takes the address of `data`. Members are
    // destroyed in reverse, so each goes before what it points to.
    QvTest::CModelContext context{QvEmu::EPrintCoreKind::Unidrv, Description(), kGpd};
    std::unique_ptr<CActionModel> model;
    std::unique_ptr<CCstHandler> handler;
    CTestDataMgr data;
    CCstMessageCreator messages{&data, u"QVVC7Str.dll", Owner()};
    // Minus one means that no action has been created yet; it is none of the codes expected here.
    int32_t lastCode = -1;
};

// One change per action class, from a fresh model. The expected writes are in order, so the table
// also states that solutions are written before the requested option: Staple.TopLeft first sets
// Duplex and Punch, then Staple.
TEST_F(CConstraintActionTest, EachActionClassShowsItsBoxesAndApplies)
{
    const struct
    {
        const char* feature;
        int32_t code;
        bool result;
        std::vector<std::string> writes;
        std::vector<std::pair<std::u16string, std::u16string>> boxes; // caption, text
        // Compared for boxes that were shown, so the zero in rows without boxes is a filler.
        UINT style;
    } cases[] = {
        {"Duplex", kActionNormal, true, {"Duplex=LongEdge"}, {}, 0},
        {"Mark", kActionNormal, true, {"Mark=On"}, {}, 0},
        {"Sil", kActionSilentChange, true, {"Duplex=LongEdge", "Sil=On"}, {}, 0},
        {"Staple",
         kActionChange,
         true,
         {"Duplex=LongEdge", "Punch=On", "Staple=TopLeft"},
         {{u"Settings Changed",
           u"These settings were changed:\n  Duplex: LongEdge\n  Punch: On\n"}},
         MB_ICONEXCLAMATION},
        {"SelCh",
         kActionSelectionChange,
         true,
         {"Color=Mono", "SelCh=On"},
         {{u"Confirm Settings",
           u"SelCh: On conflicts with:\nThese settings change with it:\n  Color: Mono\n"}},
         MB_YESNO | MB_ICONINFORMATION},
        {"Sel", kActionSelection, true, {"Punch=On", "Sel=On"}, {}, 0},
        {"No",
         kActionNotAllow,
         false,
         {},
         {{u"Setting Not Allowed", u"No: On cannot be used with:\n  Duplex: None\n"}},
         MB_ICONEXCLAMATION},
        {"Hidden", kActionDimout, false, {}, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.feature);
        // Drops the writes, boxes and options of the previous row. Without it the Duplex.LongEdge
        // set by the first row would stay, and the rule for No, which needs Duplex.None, would no
        // longer hold.
        SetUp();
        const char* option = std::string(c.feature) == "Duplex"   ? "LongEdge"
                             : std::string(c.feature) == "Staple" ? "TopLeft"
                                                                  : "On";
        // NOTALLOW and DIMOUT both refuse the change and write nothing, but NOTALLOW explains
        // itself in a box that lists the condition Duplex: None, while DIMOUT stays silent. The
        // yes/no box of SelCh has no scripted answer here and the change goes through.
        EXPECT_EQ(Set(c.feature, option), c.result);
        EXPECT_EQ(lastCode, c.code);
        EXPECT_EQ(model->writes, c.writes);
        const auto shown = QvEmu::ShownBoxes();
        // Asserted, not just expected, because the loop below indexes the expected boxes by the
        // number shown.
        ASSERT_EQ(shown.size(), c.boxes.size());
        for (size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].owner, Owner());
            EXPECT_EQ(shown[i].caption, c.boxes[i].first);
            EXPECT_EQ(shown[i].text, c.boxes[i].second);
            EXPECT_EQ(shown[i].style, c.style);
        }
    }
}

TEST_F(CConstraintActionTest, SilentPathsShowNothingAndWarningsOffSkipTheQuestions)
{
    EXPECT_FALSE(SetSilently("No", "On"));
    EXPECT_TRUE(SetSilently("Staple", "TopLeft"));
    EXPECT_FALSE(SetSilently("Hidden", "On"));
    EXPECT_TRUE(QvEmu::ShownBoxes().empty());
    // The silent path still applies the solutions: Punch.On comes from the Staple rule.
    EXPECT_EQ(Current("Punch"), "On");

    SetUp();
    // With warnings off, the question for SelCh counts as accepted, so its solution Color.Mono is
    // applied without a box.
    model->Set("WarningDisplaying", "NotShow");
    EXPECT_TRUE(Set("Staple", "TopLeft"));
    EXPECT_TRUE(Set("SelCh", "On"));
    EXPECT_TRUE(QvEmu::ShownBoxes().empty());
    EXPECT_EQ(Current("Color"), "Mono");
}

TEST_F(CConstraintActionTest, DecliningTheSelectionChangesNothing)
{
    model->printer = nullptr; // no PRNID: the box without a check
    // The answer must be queued before the change, because the box is answered while Execute runs.
    QvEmu::ScriptBoxAnswers({{IDNO, false}});
    EXPECT_FALSE(Set("SelCh", "On"));
    // The question comes before the first write, so a refusal needs no rollback: not even the
    // solution Color.Mono was attempted.
    EXPECT_TRUE(model->writes.empty());
    ASSERT_EQ(QvEmu::ShownBoxes().size(), 1u);
    EXPECT_FALSE(QvEmu::ShownBoxes()[0].hasCheck);
}

TEST_F(CConstraintActionTest, RefusedWriteFailsTheActionAndRestoresEarlierWrites)
{
    model->refused.insert("Punch");
    EXPECT_FALSE(SetSilently("Staple", "TopLeft"));
    // Duplex is written, Punch is refused, and Duplex goes back to the None it had before.
    // Staple.TopLeft is not in the list because the action stops at the failed solution and does
    // not reach the change itself.
    EXPECT_EQ(model->writes,
              (std::vector<std::string>{"Duplex=LongEdge", "Punch=On", "Duplex=None"}));
    EXPECT_EQ(Current("Duplex"), "None");
    EXPECT_EQ(Current("Staple"), "None");
}

// Locked and FinisherUnit carry the same NotChange flag. What separates the two messages is that
// FinisherUnit is also listed under InstallableOptionList, so the user is told about a missing
// option and not about an administrator's lock.
TEST_F(CConstraintActionTest, LockedSolutionsWarnWithTheRightMessage)
{
    // A lock on an ordinary feature: WARNING_113, nothing applied.
    EXPECT_FALSE(Set("Lk", "On"));
    // A lock on an installable option: WARNING_115.
    EXPECT_FALSE(Set("Inst", "On"));
    // One blocked solution stops the whole change: the unlocked Duplex.LongEdge in the rule for Lk
    // is not written either.
    EXPECT_TRUE(model->writes.empty());
    const auto shown = QvEmu::ShownBoxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].caption, u"Setting Locked");
    EXPECT_EQ(shown[0].text, u"A related setting is locked by the administrator.");
    EXPECT_EQ(shown[1].caption, u"Option Not Installed");
    EXPECT_EQ(shown[0].style, MB_ICONEXCLAMATION);
}

TEST_F(CConstraintActionTest, ChangeAdjustmentRepairsLocksInTheUserInterfaceOnly)
{
    // Calls the adjustment directly, so the decision can be read from `finals` before an action
    // turns it into writes.
    const auto adjust = [&](const char* feature, const char* option, CFinalSolutionsInfo& finals) {
        return ApplyConstrainedChange(*handler, feature, option, finals);
    };
    std::string text;
    const auto join = [&](const CFinalSolutionsInfo& finals) {
        text.clear();
        for (const auto& e : finals.GetList())
            text += e.feature + "." + e.option + ";";
        return text;
    };

    // N-up keeps the locked image order and succeeds with the rest.
    CFinalSolutionsInfo nup;
    EXPECT_TRUE(adjust("MultipleUp", "2", nup));
    // The rule asks for ImageOrder.RL and Duplex.LongEdge. ImageOrder is locked at LR, so that
    // entry is dropped, the duplex solution stays, and the requested change stands last.
    EXPECT_EQ(join(nup), "Duplex.LongEdge;MultipleUp.2;");

    // Rotating with the margin shift among the solutions skips the locks.
    CFinalSolutionsInfo rotate;
    EXPECT_TRUE(adjust("Orientation", "Landscape", rotate));
    // Locked.B is blocked for other changes but passes here, because MarginShiftPosition is among
    // the solutions of the rotation.
    EXPECT_TRUE(rotate.Contains("Locked", "B"));

    // Another blocked feature: false, warned, not replaced.
    CFinalSolutionsInfo blocked;
    // Set beforehand to show that the call clears a replacement mark left from earlier use.
    blocked.SetReplaced(true);
    EXPECT_FALSE(adjust("Lk", "On", blocked));
    EXPECT_TRUE(blocked.GetWarning());
    EXPECT_FALSE(blocked.IsReplaced());

    // A blocked paper size while the committed one is fine: no replacement.
    CFinalSolutionsInfo paper;
    // A3 needs the locked Locked.B and is refused. The committed A4 breaks no rule, so the printer
    // can stay as it is and the requested entry remains in the list.
    EXPECT_FALSE(adjust("PaperSize", "A3", paper));
    EXPECT_FALSE(paper.IsReplaced());
    EXPECT_TRUE(paper.Contains("PaperSize", "A3"));

    // The committed A5 is no longer allowed with duplex: the default A4 replaces the change, and
    // the action applies it.
    model->Set("PaperSize", "A5");
    // Together with A5 this meets the PaperDuplex rule, so falling back to the committed size is
    // no longer possible and the default has to step in.
    model->Set("Duplex", "LongEdge");
    CFinalSolutionsInfo replaced;
    EXPECT_FALSE(adjust("PaperSize", "A3", replaced));
    EXPECT_TRUE(replaced.IsReplaced());
    EXPECT_EQ(join(replaced), "PaperSize.A4;");
    // The result is false because A3 was not applied, yet the model did change. A caller must not
    // take false to mean that nothing was written.
    EXPECT_FALSE(Set("PaperSize", "A3"));
    EXPECT_EQ(Current("PaperSize"), "A4");

    // Outside the user interface the handler's result stands.
    model->mode = kInitModeRender;
    CFinalSolutionsInfo render;
    EXPECT_TRUE(adjust("Lk", "On", render));
    EXPECT_TRUE(render.Contains("Locked", "B"));
}

TEST_F(CConstraintActionTest, DontShowAgainTurnsWarningsOffForThePrinter)
{
    // A printer of its own for the identity the check is remembered under.
    QvTest::CModelContext sample(QvSample::ESampleCore::Unidrv);
    ASSERT_TRUE(sample.Ready());
    model->printer = sample.Printer();
    std::u16string prnId;
    // The identity has to exist before the change, since the check is offered for printers that
    // have one. Its value does not matter here.
    ASSERT_TRUE(GetOrCreatePrnId(model->printer, &prnId));
    // Yes with the check ticked does two things: it accepts this change and switches
    // WarningDisplaying to NotShow for later ones.
    QvEmu::ScriptBoxAnswers({{IDYES, true}});
    EXPECT_TRUE(Set("SelCh", "On"));
    ASSERT_EQ(QvEmu::ShownBoxes().size(), 1u);
    EXPECT_TRUE(QvEmu::ShownBoxes()[0].hasCheck);
    EXPECT_EQ(QvEmu::ShownBoxes()[0].text.back(), u'\n');
    EXPECT_EQ(Current("WarningDisplaying"), "NotShow");
    EXPECT_EQ(Current("Color"), "Mono");

    // Warnings back on: the suppressed box answers 1 and the change goes through unasked.
    model->Set("WarningDisplaying", "Show");
    // Switches the feature back so that the next request is a real change and meets its rule
    // again.
    model->Set("SelCh", "Off");
    EXPECT_TRUE(Set("SelCh", "On"));
    // The count is still the one from the first change. The description's setting says Show again,
    // so the silence must come from what was remembered for the printer.
    EXPECT_EQ(QvEmu::ShownBoxes().size(), 1u);
}

TEST_F(CConstraintActionTest, MessagesNameEachSettingOnceAndSkipUntitledOnes)
{
    CCstMessage_07 notAllowed(&data, u"QVVC7Str.dll", Owner());
    // Duplex is given twice and appears once, with its first option None. HFDatePosition has an
    // empty option, which the message words as Off.
    EXPECT_TRUE(notAllowed.ConfirmChange(
        "Staple", "TopLeft", {{"Duplex", "None"}, {"Duplex", "LongEdge"}, {"HFDatePosition", ""}}));
    CCstMessage_16 change(&data, u"QVVC7Str.dll", Owner());
    // The requested feature is listed when its option differs.
    EXPECT_TRUE(change.ConfirmChange(
        "Staple", "TopLeft", {{"Staple", "None"}, {"Staple", "TopLeft"}, {"HFFont", "Arial"}}));
    const auto shown = QvEmu::ShownBoxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text,
              u"Staple: TopLeft cannot be used with:\n  Duplex: None\n  HFDatePosition: Off\n");
    EXPECT_EQ(shown[1].text, u"These settings were changed:\n  Staple: None\n  HFFont: Arial\n");

    // The creator's classes; MARKED acts as no rule.
    EXPECT_NE(dynamic_cast<CConstraintAction_Normal*>(CConstraintAction::Create(5).get()), nullptr);
    EXPECT_NE(dynamic_cast<CConstraintAction_NoSolution*>(CConstraintAction::Create(12).get()),
              nullptr);
    EXPECT_NE(dynamic_cast<CCstMessage_113*>(messages.CreateByWarningId("WARNING_113").get()),
              nullptr);
    EXPECT_NE(dynamic_cast<CCstMessage_08_WithCheck*>(messages.CreateByActionType(3, "").get()),
              nullptr);
    // A silent change also gets a message object, so callers can call Show without testing for
    // null.
    EXPECT_EQ(messages.CreateByActionType(1, "")->Show(), 0);

    std::u16string minimum;
    std::u16string maximum;
    // This message has no length limits to report, but the minimum is still filled with "0".
    EXPECT_FALSE(notAllowed.GetLengthLimits("Staple", minimum, maximum));
    EXPECT_EQ(minimum, u"0");
}

} // namespace
