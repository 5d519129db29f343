// The control base on the tests' dialog: display states on both windows, the states a user
// without permission sees, accelerators, tooltip texts and the shared title font's lifetime.
#include "ui/controls/CCtrlBase.h"

#include <gtest/gtest.h>

#include "ui/controls/CTitleFont.h"
#include "ui/sheet/CMsgInfo.h"
#include "platform/WinCommCtrl.h"
#include "platform/emu/EmuDialogs.h"
#include "tests/core/description/DescriptionTestSupport.h"
#include "tests/ui/sheet/DisplayFixture.h"

namespace {

using namespace Qvpf;

class CCtrlBaseTest : public QvTest::CDisplayTest
{
protected:
    // A bound control of the node, updated once.
    std::unique_ptr<CCtrlBase> Bound(const std::string& node, int captionId = 0)
    {
        auto control = std::make_unique<CCtrlBase>(&f.info, &f.data, f.window, node, captionId);
        EXPECT_TRUE(control->Init(nullptr));
        CMsgInfo record(kWmUpdateRequest, 0, 0, f.window);
        (void)control->OnUpdate(record);
        return control;
    }
};

TEST_F(CCtrlBaseTest, StatesShowAndEnableBothWindows)
{
    const auto control = Bound("CHK_Duplex");
    const struct
    {
        int32_t state;
        bool visible;
        bool enabled;
    } cases[] = {
        {7, true, false}, {8, false, false}, {6, true, true}, {9, true, true}, {0, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        control->ShowState(c.state, nullptr);
        for (HWND window : {control->GetControlWindow(), control->GetTitleWindow()}) {
            EXPECT_EQ(IsWindowVisible(window) != FALSE, c.visible);
            EXPECT_EQ(IsWindowEnabled(window) != FALSE, c.enabled);
        }
    }
    // With a window given, only that one changes.
    control->ShowState(8, control->GetTitleWindow());
    EXPECT_TRUE(IsWindowVisible(control->GetControlWindow()));
    EXPECT_FALSE(IsWindowVisible(control->GetTitleWindow()));
}

TEST_F(CCtrlBaseTest, WithoutPermissionStatesTurnDisabledBySheetAndFeature)
{
    f.info.mayChange = 0;
    const auto control = Bound("CHK_Duplex");
    auto& duplex = f.model->At("Duplex").attributes;
    const struct
    {
        int32_t sheet;
        const char* dataType; // "" for none
        const char* property;
        int32_t in;
        int32_t out;
    } cases[] = {
        {kDocumentSheet, "EXTERNAL", "", 0, 7},
        {kDocumentSheet, "", "", 6, 7},
        {kDocumentSheet, "", "", 8, 8},
        {kDocumentSheet, "", "", 9, 9},
        {kDeviceSheet, "EXTERNAL", "", 0, 0},
        {kDeviceSheet, "EXTERNAL", "", 6, 6},
        {kDeviceSheet, "EXTERNAL_PRINTERDATA", "DEVICE_COMMUNICATION", 0, 0},
        {kDeviceSheet, "EXTERNAL_PRINTERDATA", "OTHER", 0, 7},
        {kDeviceSheet, "PRINTERDATA", "DEVICE_COMMUNICATION", 0, 7},
        {kDeviceSheet, "", "", 3, 7},
        {kDeviceSheet, "", "", 8, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.dataType) + " " + std::to_string(c.in));
        f.info.sheetKind = c.sheet;
        duplex.erase("*OEMDataType:");
        duplex.erase("*FeatureProperty:");
        if (*c.dataType != '\0')
            duplex["*OEMDataType:"] = {c.dataType};
        if (*c.property != '\0')
            duplex["*FeatureProperty:"] = {c.property};
        EXPECT_EQ(control->ApplyPermission(c.in), c.out);
    }
    // The effective state applies it; the user who may change sees the state itself.
    f.info.sheetKind = kDocumentSheet;
    EXPECT_EQ(control->GetEffectiveState(nullptr), 7);
    f.info.mayChange = 1;
    EXPECT_EQ(control->GetEffectiveState(nullptr), 0);
}

TEST_F(CCtrlBaseTest, AcceleratorsComeFromTheNameOrTheShownOptions)
{
    const auto named = Bound("CHK_Duplex");
    EXPECT_EQ(named->GetHotKeyText(), "s");

    // Dimmed by its rule: nothing.
    f.model->names["Locked.A"] = u"&Alpha";
    f.model->names["Locked.B"] = u"&Beta";
    (void)f.data.OnEvent();
    const auto options = Bound("CHK_Locked");
    EXPECT_EQ(options->GetDisplayState(), 7);
    EXPECT_EQ(options->GetHotKeyText(), "");

    // A name without a mark: the shown options' letters, up to the first option without one.
    auto info = std::make_unique<CDspInfo_Select>(&f.data, nullptr);
    ASSERT_TRUE(info->SetFeature("Locked"));
    info->AddOption("C", u"&Gamma", 8);
    info->AddOption("D", u"Delta", 0);
    info->AddOption("E", u"&Eps", 0);
    options->SetDspInfo(std::move(info));
    EXPECT_EQ(options->GetHotKeyText(), "AB");
}

TEST_F(CCtrlBaseTest, TooltipTextsDependOnTheNodeAndFeature)
{
    f.model->AddFeature("Cancel", {}, "");
    f.model->names["Cancel"] = u"&Cancel";
    f.model->names["Duplex"] = u"Two-&sided\rCHK_Duplex\rBoth &sides";
    const struct
    {
        const char* node;
        const char16_t* tip;
    } cases[] = {
        // A check box shows its display text: this control's variant, without the marks.
        {"CHK_Duplex", u"Both sides"},
        // A push button bound to "Cancel" shows the feature's name.
        {"BTN_Cancel", u"Cancel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node);
        const auto control = Bound(c.node);
        (void)control->GetDisplayText();
        NMTTDISPINFOW request{};
        request.hdr.code = TTN_GETDISPINFOW;
        CMsgInfo record(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&request), f.window);
        EXPECT_EQ(control->OnGetToolTipText(record), 0);
        EXPECT_EQ(std::u16string(request.lpszText), c.tip);
        EXPECT_EQ(request.lpszText, control->GetDisplayTextMember().data());
    }
}

TEST_F(CCtrlBaseTest, TheTitleFontLivesFromTheFirstTitleToTheLastControl)
{
    EXPECT_EQ(CTitleFont::Current(), nullptr);
    auto first = Bound("CHK_Duplex");
    const HFONT font = CTitleFont::Current();
    ASSERT_NE(font, nullptr);
    LOGFONTW face{};
    ASSERT_NE(GetObjectW(font, sizeof(face), &face), 0);
    EXPECT_EQ(face.lfWeight, FW_BOLD);
    auto second = Bound("CHK_Locked");
    EXPECT_EQ(CTitleFont::Current(), font);
    first.reset();
    EXPECT_EQ(CTitleFont::Current(), font);
    second.reset();
    EXPECT_EQ(CTitleFont::Current(), nullptr);
    EXPECT_EQ(CTitleFont::LiveControls(), 0u);
    // A later control, on a new dialog, makes a new one; "*SetTitleFont_NonBold:" "True" keeps
    // the titles plain.
    (void)DestroyWindow(f.window);
    ASSERT_NE(f.Open(), nullptr);
    auto again = Bound("CHK_Duplex");
    EXPECT_NE(CTitleFont::Current(), nullptr);
    again.reset();
    f.model->descriptionValues["*SetTitleFont_NonBold:"] = "True";
    again = Bound("CHK_Duplex");
    EXPECT_EQ(CTitleFont::Current(), nullptr);
}

// The sheet's record with a help file of the test's own.
class CHelpInfo : public Qvpf::CSystemUIInfo
{
public:
    bool GetHelpFile(std::u16string& file) override
    {
        file = QvTest::WriteDescriptionFile(u"help.chm", "help");
        return true;
    }
};

TEST_F(CCtrlBaseTest, HelpShowsTheTopicUnlessTheHelpKeyAskedAndClosesWithTheDialog)
{
    CHelpInfo info;
    info.mayChange = 1;
    f.model->AddFeature("IsHelpHotKeyDown", {"True", "False"}, "False");
    auto control = std::make_unique<CCtrlBase>(&info, &f.data, f.window, "CHK_Duplex", 0);
    ASSERT_TRUE(control->Init(nullptr));
    CMsgInfo record(WM_HELP, 0, 0, f.window);
    EXPECT_EQ(control->OnHelp(record), 0);
    const auto shown = QvEmu::HelpCalls();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].file, u"C:\\drv\\help.chm::duplex.htm");
    EXPECT_EQ(shown[0].command, HH_DISPLAY_TOPIC);

    // The help key's request: no help, the flag cleared, the focus back on the control.
    f.model->Set("IsHelpHotKeyDown", "True");
    EXPECT_EQ(control->OnHelp(record), 0);
    EXPECT_EQ(QvEmu::HelpCalls().size(), 1u);
    EXPECT_EQ(f.Setting("IsHelpHotKeyDown"), "False");
    EXPECT_EQ(GetFocus(), control->GetControlWindow());

    // The dialog's end closes the help windows of the sheet's file.
    QvTest::CTestDialogDisplay display(&info, &f.data, "DLG_Test", true);
    CMsgInfo destroy(WM_DESTROY, 0, 0, f.window);
    EXPECT_EQ(display.OnMessage(destroy), 0);
    EXPECT_EQ(HtmlHelpW(nullptr, u"C:\\drv\\help.chm", HH_GET_WIN_HANDLE, 0), nullptr);
    EXPECT_EQ(QvEmu::HelpCalls()[2].command, HH_CLOSE_ALL);
}

} // namespace
