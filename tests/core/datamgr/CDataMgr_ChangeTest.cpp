// The data manager's checked changes and constraint forwards over the sample printer's real
// manager, handler, layout and string table, with scripted message boxes.
#include "core/datamgr/CDataMgr.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/constraints/CConstraint.h"
#include "core/constraints/CCstFeaturesInfo.h"
#include "core/constraints/CCstHandler.h"
#include "core/constraints/CCstHandler_Override.h"
#include "core/constraints/CCstOptionsInfo.h"
#include "core/constraints/CFinalSolutionsInfo.h"
#include "core/datamgr/OptionStates.h"
#include "core/description/CResourceHandler.h"
#include "core/layout/CLayoutHandler.h"
#include "core/manager/CDeviceModelMgr.h"
#include "platform/WinUser.h"
#include "platform/emu/EmuUser.h"
#include "tests/core/model/ModelTestSupport.h"

namespace {

using namespace Qvpf;

// An arbitrary non-null handle with no window behind it. It is only compared with the owner
// recorded for a box, to show that ChangeOption passes its argument on.
HWND Owner()
{
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x42));
}

// The user interface's objects over the sample printer: its manager, a handler, the layout and
// the string DLLs behind one data manager.
class CDataMgr_ChangeTest : public testing::Test
{
protected:
    // Builds from the bottom up: the manager gets its description, devmode parts and printer
    // before Initialize, the settings are loaded, and only then are the handler and the layout
    // made on top of it. The data manager is handed plain pointers to all of them. Resetting the
    // boxes last gives each test an empty record.
    void SetUp() override
    {
        ASSERT_TRUE(context.Ready());
        manager.SetCoreHelperUni(context.HelperUni());
        manager.SetDeviceDescription(&context.Description());
        manager.SetPublicDevmode(context.Devmode());
        manager.SetPrivateDevmode(context.PrivatePart());
        manager.SetPrinter(context.Printer());
        ASSERT_EQ(manager.Initialize(kInitModeUserInterface), S_OK);
        manager.LoadSettings(context.Printer(), 4, true, false);
        handler = CCstHandler::Create(&context.Description(), &manager);
        ASSERT_NE(handler, nullptr);
        ASSERT_TRUE(layout.Initialize(&context.Description(), &manager));
        data.SetDeviceModelMgr(&manager);
        data.SetCstHandler(handler.get());
        data.SetLayoutHandler(&layout);
        data.SetResourceHandler(&resources);
        QvEmu::ResetBoxes();
    }
    std::string Current(const std::string& feature)
    {
        std::string value;
        return data.GetSetting(feature, value) == S_OK ? value : "<none>";
    }

    // Declaration order matters here. The handler and the layout were built on the manager and are
    // destroyed before it, and the data manager, which points to them all, is destroyed first.
    QvTest::CModelContext context{QvSample::ESampleCore::Unidrv};
    CDeviceModelMgr manager;
    std::unique_ptr<CCstHandler> handler;
    CLayoutHandler layout;
    // The initializer reads the context's description, so the context has to be declared above
    // this member.
    CResourceHandler resources{context.Description().GetBaseDirectory()};
    CDataMgr data;
};

// The rows form one sequence over a single manager, each starting from what the row before left
// behind. Stapling is refused in the first row and accepted in the third only because the second
// installed the finisher unit. Moving or removing a row changes what later rows should expect.
TEST_F(CDataMgr_ChangeTest, ChangesRunTheirActionWithTheSampleMessages)
{
    // The plain warning has no button flag, which means a single OK button, while the question
    // offers Yes and No. The recorded style is compared as a whole, so buttons and icon are both
    // checked.
    constexpr UINT kWarning = MB_ICONEXCLAMATION;
    constexpr UINT kQuestion = MB_YESNO | MB_ICONINFORMATION;
    const struct
    {
        const char* feature;
        const char* option;
        int answer; // 0: the box's first button
        bool result;
        const char16_t* caption; // null: no box
        UINT style;
        // Often a feature other than the changed one, to catch side effects: taking out the
        // finisher unit is checked through Staple, which must have gone back to "None".
        const char* checkFeature; // what the change leaves behind
        const char* checkOption;
    } steps[] = {
        // Without the finisher unit stapling is dimmed: refused without a word.
        {"Staple", "TopLeft", 0, false, nullptr, 0, "Staple", "None"},
        {"FinisherUnit", "Installed", 0, true, nullptr, 0, "FinisherUnit", "Installed"},
        // The finisher's own staple menu follows silently.
        {"Staple", "TopLeft", 0, true, nullptr, 0, "StapleInMenu", "Staple1"},
        // Taking the unit out takes the stapling with it, and says so.
        {"FinisherUnit", "NotInstalled", 0, true, u"Settings Changed", kWarning, "Staple", "None"},
        {"OutputBin", "FinisherTray", 0, false, u"Setting Not Allowed", kWarning, "OutputBin",
         "CenterTray"},
        {"FinisherUnit", "Installed", 0, true, nullptr, 0, "FinisherUnit", "Installed"},
        {"PaperType", "Labels", 0, true, nullptr, 0, "PaperType", "Labels"},
        // Stapling labels asks for plain paper: declined, then accepted.
        {"Staple", "TopLeft", IDNO, false, u"Confirm Settings", kQuestion, "PaperType", "Labels"},
        {"Staple", "TopLeft", IDYES, true, u"Confirm Settings", kQuestion, "PaperType", "Plain"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << step.feature << "=" << step.option);
        // Clears the boxes of the previous step, so the size check below counts this step alone.
        QvEmu::ResetBoxes();
        // Only the two question rows script a button. They ask for the same change, and the answer
        // decides: IDNO leaves PaperType at "Labels", IDYES turns it to "Plain".
        if (step.answer != 0)
            QvEmu::ScriptBoxAnswers({{step.answer, false}});
        EXPECT_EQ(data.ChangeOption(step.feature, std::string(step.option), handler.get(), Owner()),
                  step.result);
        const std::vector<QvEmu::ShownBox> shown = QvEmu::ShownBoxes();
        // Must be an ASSERT, because the entry at index 0 is read next. It also ends the sequence,
        // whose later rows would start from an unknown state.
        ASSERT_EQ(shown.size(), step.caption != nullptr ? 1u : 0u);
        if (step.caption != nullptr) {
            EXPECT_EQ(shown[0].owner, Owner());
            EXPECT_EQ(shown[0].caption, step.caption);
            EXPECT_EQ(shown[0].style, step.style);
            EXPECT_FALSE(shown[0].text.empty());
        }
        EXPECT_EQ(Current(step.checkFeature), step.checkOption);
        // A change that went through must also have set the option it asked for, besides the side
        // effect checked above. For a refused one the table's own check is enough.
        if (step.result) {
            EXPECT_EQ(Current(step.feature), step.option);
        }
    }
}

// The quiet form follows the same constraints as the one with boxes. Consequences are applied and
// forbidden options refused, but the caller learns of it only through the return value.
TEST_F(CDataMgr_ChangeTest, QuietChangesApplyTheSolutionsWithoutABox)
{
    // These two changes set the scene, in this order: stapling can be chosen only once the
    // finisher unit is installed. Removing the unit then has something to undo.
    ASSERT_TRUE(data.ChangeOptionQuiet("FinisherUnit", "Installed", handler.get()));
    ASSERT_TRUE(data.ChangeOptionQuiet("Staple", "TopLeft", handler.get()));
    EXPECT_TRUE(data.ChangeOptionQuiet("FinisherUnit", "NotInstalled", handler.get()));
    EXPECT_EQ(Current("Staple"), "None");
    // The finisher unit was taken out just before, so its tray is not allowed and the bin stays
    // where it was.
    EXPECT_FALSE(data.ChangeOptionQuiet("OutputBin", "FinisherTray", handler.get()));
    EXPECT_EQ(Current("OutputBin"), "CenterTray");
    EXPECT_TRUE(QvEmu::ShownBoxes().empty());

    // The integer forms write the option in decimal; no handler refuses every change.
    EXPECT_TRUE(data.ChangeOption("Copies", 12, handler.get(), Owner()));
    EXPECT_EQ(Current("Copies"), "12");
    // The handler that counts is the argument. The data manager still has the one stored by SetUp,
    // yet a null argument makes the change fail and "12" stays current.
    EXPECT_FALSE(data.ChangeOption("Copies", 3, nullptr, Owner()));
    EXPECT_FALSE(data.ChangeOptionQuiet("Copies", "3", nullptr));
    EXPECT_EQ(Current("Copies"), "12");
}

// Unlike the change calls, these queries take no handler argument and use the one stored with
// SetCstHandler. The last part repeats some of them without it.
TEST_F(CDataMgr_ChangeTest, ConstraintQueriesReachTheStoredHandler)
{
    CCstOptionsInfo options;
    ASSERT_TRUE(data.CheckArraysEx("Staple", options));
    bool dimmed = false;
    // Looks for one entry anywhere in the list, so other options and their order do not matter.
    // "TopLeft" is dimmed because no finisher unit is installed at this point.
    for (const CCstOptionsInfo::Entry& entry : options.GetList())
        dimmed = dimmed || (entry.key == "TopLeft" && entry.level == kActionDimout);
    EXPECT_TRUE(dimmed);
    // Dimmed is not marked.
    EXPECT_FALSE(IsOptionMarked(data, "Staple", "TopLeft"));

    EXPECT_TRUE(data.OnEvent());
    EXPECT_EQ(data.GetConstraintAction("pfsst_DeviceFontSubstitution"), kActionHide);
    std::vector<std::string> staples;
    EXPECT_TRUE(data.EvaluateMacro("@CM_Staple", "", staples));
    EXPECT_FALSE(staples.empty());

    CFinalSolutionsInfo finals;
    // With the unit installed and stapling on, removing the unit has a consequence to report:
    // Staple goes to "None".
    ASSERT_TRUE(data.ChangeOptionQuiet("FinisherUnit", "Installed", handler.get()));
    ASSERT_TRUE(data.ChangeOptionQuiet("Staple", "TopLeft", handler.get()));
    EXPECT_TRUE(data.ApplyConstrainedChange("FinisherUnit", "NotInstalled", finals));
    EXPECT_TRUE(finals.Contains("Staple", "None"));
    // Resolving writes nothing.
    EXPECT_EQ(Current("Staple"), "TopLeft");

    // Has a device model manager but no constraint handler, so the failures below can be put down
    // to the handler alone.
    CDataMgr unset;
    unset.SetDeviceModelMgr(&manager);
    CCstOptionsInfo none;
    EXPECT_FALSE(unset.CheckArraysEx("Staple", none));
    EXPECT_FALSE(unset.OnEvent());
    // With the stored handler the same feature answered kActionHide above, so 0 here means that no
    // action was found.
    EXPECT_EQ(unset.GetConstraintAction("pfsst_DeviceFontSubstitution"), 0);
    EXPECT_FALSE(unset.ApplyConstrainedChange("Staple", "None", finals));
}

// Answers a fixed option list for every feature.
class CMarkingHandler : public CCstHandler_Override
{
public:
    using CCstHandler_Override::CCstHandler_Override;
    // Fills the list before returning, even when the answer is false. That lets the test tell a
    // caller that checks the return value from one that looks only at the entries.
    bool CheckArraysEx(const std::string&, CCstOptionsInfo& options) override
    {
        options.Add("TopLeft", kActionMarked, "");
        options.Add("Dimmed", kActionDimout, "");
        return answer;
    }
    bool answer = true;
};

// Covers a marked option, one listed with another action, one not listed at all, and a marked one
// whose check reports failure.
TEST_F(CDataMgr_ChangeTest, OnlyActionFiveMarksAnOption)
{
    // Replaces the handler stored by SetUp for this test. It is a local object the data manager
    // only points to, so it has to outlive the calls below, which it does by lasting to the end of
    // the body.
    CMarkingHandler marking(handler.get());
    data.SetCstHandler(&marking);
    const struct
    {
        const char* option;
        bool answer;
        bool marked;
    } cases[] = {
        {"TopLeft", true, true},
        {"Dimmed", true, false},
        {"Other", true, false},
        {"TopLeft", false, false}, // a check that fails marks nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        marking.answer = c.answer;
        EXPECT_EQ(IsOptionMarked(data, "Staple", c.option), c.marked);
    }
    marking.answer = true;
    // Written straight to the manager, because a checked change to "TopLeft" is refused while the
    // finisher unit is not installed.
    ASSERT_EQ(manager.SetCurrentOptionString("Staple", "TopLeft"), S_OK);
    EXPECT_TRUE(IsCurrentOptionMarked(data, "Staple"));
    ASSERT_EQ(manager.SetCurrentOptionString("Staple", "None"), S_OK);
    EXPECT_FALSE(IsCurrentOptionMarked(data, "Staple"));
    // The handler lists "TopLeft" as marked for this name too, so the answer depends on the
    // feature's current option and not on the list alone.
    EXPECT_FALSE(IsCurrentOptionMarked(data, "NoSuchFeature"));
}

} // namespace
