// The dialog display's dispatch to scripted controls: which messages reach which control and
// what the window procedure answers, the focus convention of WM_INITDIALOG, validation by the
// current display, the hot-key table and the tooltip switch.
#include "ui/sheet/CDspBasic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/sheet/CMsgInfo.h"
#include "platform/WinCommCtrl.h"
#include "tests/ui/sheet/DisplayFixture.h"
#include "tests/ui/sheet/ScriptedControl.h"

namespace {

using namespace Qvpf;

using QvTest::CScriptedControl;

// Runs a real dialog display with scripted controls, which append entries such as "A.OnCommand" to
// one shared log. SetUp opens the fixture's dialog with no controls in its display, each test adds
// its own in the order it needs, and Send hands a message record straight to the display. The
// tests then compare the display's answer and the log. Adding a control logs its Init as well, so
// the tests clear the log before the step they measure.
class CDspBasicTest : public QvTest::CDisplayTest
{
protected:
    void SetUp() override
    {
        // The base opens the dialog, so it has to run before the GetDlgItem calls, which look the
        // items up in f.window.
        CDisplayTest::SetUp();
        duplex = GetDlgItem(f.window, 1001);
        duplexTitle = GetDlgItem(f.window, 1002);
        locked = GetDlgItem(f.window, 1003);
    }

    CScriptedControl& Add(const std::string& name, HWND window, HWND title, int id)
    {
        auto control = std::make_unique<CScriptedControl>(log, name, window, title, id);
        // The reference is taken before the move because the display owns the control afterwards.
        // It stays usable only while the display keeps the control, so a control whose Init fails
        // must not be added through this helper.
        CScriptedControl& kept = *control;
        f.display->AddControl(std::move(control));
        return kept;
    }
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam)
    {
        // The record bypasses the window procedure, so the result is OnMessage's own answer and
        // the fixture's update counter does not move.
        CMsgInfo record(message, wParam, lParam, f.window);
        return f.display->OnMessage(record);
    }

    std::vector<std::string> log;
    HWND duplex = nullptr;
    HWND duplexTitle = nullptr;
    HWND locked = nullptr;
};

TEST_F(CDspBasicTest, MessagesReachTheirControlAndAnswerAsTheDialogManagerWants)
{
    EXPECT_EQ(f.display->GetResourceId(), 300u);
    Add("A", duplex, duplexTitle, 1001);
    Add("B", locked, nullptr, 1003);
    ASSERT_EQ(log, (std::vector<std::string>{"A.Init+tip", "B.Init+tip"}));

    NMHDR click{locked, 1003, NM_CLICK};
    // The same sender as the click with a code the display has no handler for: the control is
    // found, yet nothing may be called.
    NMHDR unknownCode{locked, 1003, 12345u};
    // Without a sender window the control can only be found by its id, 1003.
    NMHDR delta{nullptr, 1003, UDN_DELTAPOS};
    NMTTDISPINFOW tip{};
    // A tooltip may carry the tool's window handle in idFrom instead of an id. The sender and
    // wParam are empty here, so A is found only if idFrom is also compared as a window.
    tip.hdr = {nullptr, reinterpret_cast<UINT_PTR>(duplex), TTN_GETDISPINFOW};
    DRAWITEMSTRUCT draw{};
    HELPINFO help{sizeof(HELPINFO), 0, 0, duplexTitle, 0, {}};
    const auto at = [](const void* p) { return reinterpret_cast<LPARAM>(p); };
    const struct
    {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        LRESULT answer;
        const char* reached; // "" for none
    } cases[] = {
        // A control's answer to these never reaches the dialog manager.
        {WM_COMMAND, MAKEWPARAM(1003, BN_CLICKED), 0, 0, "B.OnCommand"},
        {WM_COMMAND, 0, at(duplex), 0, "A.OnCommand"},
        {WM_HSCROLL, 0, at(locked), 0, "B.OnHScroll"},
        {WM_NOTIFY, 1003, at(&click), 6, "B.OnClick"},
        {WM_NOTIFY, 1003, at(&unknownCode), 0, ""},
        {WM_NOTIFY, 0, 0, 0, ""},
        {WM_NOTIFY, 1003, at(&delta), 6, "B.OnDeltaPos"},
        {WM_NOTIFY, 0, at(&tip), 6, "A.OnGetToolTipText"},
        {WM_DRAWITEM, 1001, at(&draw), 6, "A.OnDrawItem"},
        {WM_CTLCOLORSTATIC, 0, at(locked), 6, "B.OnCtlColorStatic"},
        // Help on a control's title reaches the control.
        {WM_HELP, 0, at(&help), 6, "A.OnHelp"},
        {WM_COMMAND, MAKEWPARAM(4242, BN_CLICKED), 0, 0, ""},
        {WM_USER + 7, 0, 0, 0, ""},
        // The update cycle: the OR of the controls' answers.
        {kWmUpdateRequest, 0, 0, 0x10, "A.OnUpdate,B.OnUpdate"},
    };
    for (const auto& c : cases) {
        // Several rows share a message number, so the expected log is part of the trace to tell
        // them apart.
        SCOPED_TRACE(std::to_string(c.message) + " " + c.reached);
        log.clear();
        EXPECT_EQ(Send(c.message, c.wParam, c.lParam), c.answer);
        // Joining the whole log shows extra calls and wrong order too: the update row must read
        // "A.OnUpdate,B.OnUpdate", not just contain both.
        std::string reached;
        for (const std::string& entry : log)
            reached += (reached.empty() ? "" : ",") + entry;
        EXPECT_EQ(reached, c.reached);
    }
}

TEST_F(CDspBasicTest, WindowMatchesComeFirstButListOrderWins)
{
    // A matches the command's id, B its window: the earlier control wins.
    Add("A", nullptr, nullptr, 1003);
    // B has id 0, so only its window can match. The command below carries both id 1003 and B's
    // window, and exactly one of the two controls may get it.
    Add("B", locked, nullptr, 0);
    log.clear();
    (void)Send(WM_COMMAND, MAKEWPARAM(1003, BN_CLICKED), reinterpret_cast<LPARAM>(locked));
    EXPECT_EQ(log, (std::vector<std::string>{"A.OnCommand"}));

    // A right-click on the dialog over the title's static reaches its control.
    Add("C", duplex, duplexTitle, 1001);
    // WM_CONTEXTMENU carries screen coordinates, as GetWindowRect returns them, so no conversion
    // is needed. The message names the dialog itself as the clicked window, which leaves only the
    // point to lead to C.
    RECT title{};
    (void)GetWindowRect(duplexTitle, &title);
    log.clear();
    EXPECT_EQ(Send(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(f.window),
                   MAKELPARAM(title.left + 2, title.top + 2)),
              6);
    EXPECT_EQ(log, (std::vector<std::string>{"C.OnContextMenu"}));
}

TEST_F(CDspBasicTest, FocusNameDecidesTheInitDialogAnswer)
{
    // An answer of 1 lets the dialog manager place the focus itself; 0 says the display has
    // already set it. An empty name and an unknown one both count as no choice. The test adds no
    // controls, so CHK_Locked has to lead to item 1003 through the layout description.
    const struct
    {
        const char* focus;
        LRESULT answer;
    } cases[] = {{"", 1}, {"CHK_Nowhere", 1}, {"CHK_Locked", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.focus);
        f.display->SetFocusControl(c.focus);
        CMsgInfo record(WM_INITDIALOG, 0, 0, f.window);
        EXPECT_EQ(f.display->InitControls(record), c.answer);
        if (c.answer == 0)
            EXPECT_EQ(GetFocus(), locked);
    }
}

TEST_F(CDspBasicTest, ValidationSkipsEditsUnlessThisIsTheCurrentDisplay)
{
    // The display under test is DLG_Test, so this value makes another display the current one.
    f.model->AddFeature("CurrentDisplay", {}, "DLG_Other");
    CScriptedControl& edit = Add("Edit", duplex, nullptr, 1001);
    edit.skips = true;
    edit.valid = false;
    Add("Box", locked, nullptr, 1003);
    log.clear();
    // Edit would fail if asked, so success shows that it was passed over and not merely tolerated.
    EXPECT_TRUE(f.display->Validate(0));
    EXPECT_EQ(log, (std::vector<std::string>{"Box.Validate"}));

    f.model->Set("CurrentDisplay", "DLG_Test");
    log.clear();
    EXPECT_FALSE(f.display->ValidateAll(0));
    // Now Edit is asked and fails, and the missing "Box.Validate" shows that validation stops at
    // the first failure.
    EXPECT_EQ(log, (std::vector<std::string>{"Edit.Validate"}));
}

TEST_F(CDspBasicTest, HotKeysAndTooltipsFollowTheControls)
{
    f.model->AddFeature("HotKeyTable", {}, "");
    f.model->AddFeature("pfsst_UseToolTip", {"On", "Off"}, "On");
    // The hot keys are set after the control was added, so the display has to ask for them when
    // the table message arrives. The table follows list order: "s" and then "lm" give "slm".
    Add("A", duplex, nullptr, 1001).hotKeys = "s";
    Add("B", locked, nullptr, 1003).hotKeys = "lm";
    EXPECT_EQ(Send(kWmHotKeyTable, 0, 0), 0);
    EXPECT_EQ(f.Setting("HotKeyTable"), "slm");

    EXPECT_TRUE(f.display->IsToolTipEnabled());
    // The second answer must follow the changed option, so the switch cannot be remembered from
    // the first call.
    f.model->Set("pfsst_UseToolTip", "Off");
    EXPECT_FALSE(f.display->IsToolTipEnabled());
    // A control that does not want the tooltip gets none; one whose Init fails is not kept.
    log.clear();
    auto quiet = std::make_unique<CScriptedControl>(log, "Quiet", nullptr, nullptr, 0);
    quiet->wantsTip = false;
    f.display->AddControl(std::move(quiet));
    auto failing = std::make_unique<CScriptedControl>(log, "Failing", nullptr, nullptr, 0);
    failing->initOk = false;
    f.display->AddControl(std::move(failing));
    // The switch is Off by now, yet Failing still receives the tooltip at Init: the control's own
    // wish decides that, not the option.
    EXPECT_EQ(log, (std::vector<std::string>{"Quiet.Init", "Failing.Init+tip"}));
    // A, B and Quiet remain; Failing was initialised but not kept.
    EXPECT_EQ(f.display->Controls().size(), 3u);
}

} // namespace
