// A control on a dialog display driven as a user drives it: clicks and keys change its feature
// through the constraint engine, one update message follows, and the update cycle brings every
// control's text and state in step.
#include "ui/controls/CCtrlBase.h"

#include <gtest/gtest.h>

#include "core/constraints/CCstMessageCreator.h"
#include "ui/controls/CTitleFont.h"
#include "ui/sheet/CMsgInfo.h"
#include "platform/emu/EmuWindows.h"
#include "tests/ui/sheet/DisplayFixture.h"

namespace {

using namespace Qvpf;

// A check box that flips its two-option feature through the engine and asks for the update twice,
// as two controls changed by one message would.
class CToggleControl : public CCtrlBase
{
public:
    CToggleControl(CSystemUIInfo* info, IDataMgr* data, HWND dialog, const std::string& name)
        : CCtrlBase(info, data, dialog, name, 0)
    {}

    LRESULT OnCommand(CMsgInfo& message) override
    {
        if (HIWORD(message.wParam) != BN_CLICKED || GetDspInfo() == nullptr)
            return 0;
        CCstMessageCreator messages(GetDataMgr(), u"", GetDialogWindow());
        const uint32_t next = GetDspInfo()->GetCurrentIndex() == 0 ? 1 : 0;
        (void)GetDspInfo()->SelectOption(&messages, GetDspInfo()->CountShown(next));
        RequestDialogUpdate(message);
        RequestDialogUpdate(message);
        return 7; // the dispatcher answers 0 whatever the control did
    }
    // Shown with its value from the start, as the generic controls are.
    LRESULT InitDisplay(CMsgInfo& message) override { return OnUpdate(message); }
    LRESULT OnUpdate(CMsgInfo& message) override
    {
        (void)CCtrlBase::OnUpdate(message);
        (void)SendMessageW(GetControlWindow(), BM_SETCHECK,
                           GetDspInfo()->GetCurrentIndex() == 1 ? BST_CHECKED : 0, 0);
        return 0;
    }
};

class CToggleCreator : public IDspControlCreator
{
public:
    CToggleCreator(IDataMgr& data, CSystemUIInfo& info) : m_data(data), m_info(info) {}
    std::unique_ptr<IDspControl> Create(const std::string& name, HWND dialog, const std::string&,
                                        void*) override
    {
        return std::make_unique<CToggleControl>(&m_info, &m_data, dialog, name);
    }

private:
    IDataMgr& m_data;
    CSystemUIInfo& m_info;
};

std::unique_ptr<IDspControlCreator> MakeToggleCreator(IDataMgr& data, CSystemUIInfo& info)
{
    return std::make_unique<CToggleCreator>(data, info);
}

// The registered creator for one test, restored after it.
class ControlOnDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previous = GetControlCreatorMaker();
        SetControlCreatorMaker(&MakeToggleCreator);
        ASSERT_TRUE(f.ready);
    }
    void TearDown() override { SetControlCreatorMaker(m_previous); }

    POINT CentreOf(HWND window)
    {
        RECT rect{};
        (void)GetWindowRect(window, &rect);
        return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }
    std::u16string Text(int id)
    {
        WCHAR text[64] = {};
        (void)GetDlgItemTextW(f.window, id, text, 64);
        return text;
    }

    QvTest::CDisplayFixture f;
    ControlCreatorMaker m_previous = nullptr;
};

TEST_F(ControlOnDialogTest, ClicksAndKeysChangeTheSettingWithOneUpdateEach)
{
    ASSERT_NE(f.Open("CHK_Duplex"), nullptr);
    // The control without a feature in the model is dropped, hidden and disabled with its title.
    ASSERT_EQ(f.display->Controls().size(), 2u);
    for (int id : {1005, 1006}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(f.window, id)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(f.window, id)));
    }
    const HWND duplex = GetDlgItem(f.window, 1001);
    EXPECT_EQ(GetFocus(), duplex);
    // Initialising bound both controls: their titles and the bold font.
    EXPECT_EQ(Text(1002), u"Two-&sided");
    EXPECT_EQ(Text(1004), u"Locked");
    EXPECT_NE(CTitleFont::Current(), nullptr);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(GetDlgItem(f.window, 1002), WM_GETFONT, 0, 0)),
              CTitleFont::Current());
    EXPECT_TRUE(IsWindowEnabled(duplex));
    // The rules are evaluated by the update cycle, which has not run yet.
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(f.window, 1003)));

    ASSERT_TRUE(QvEmu::ClickAt(CentreOf(duplex)));
    (void)QvEmu::PumpMessages();
    EXPECT_EQ(f.Setting("Duplex"), "LongEdge");
    EXPECT_EQ(f.display->updates, 1);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(f.window, 1003)));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(f.window, 1003)));
    EXPECT_EQ(SendMessageW(duplex, BM_GETCHECK, 0, 0), BST_CHECKED);

    ASSERT_TRUE(QvEmu::FocusWindow(duplex));
    ASSERT_TRUE(QvEmu::PressKey(VK_SPACE));
    (void)QvEmu::PumpMessages();
    EXPECT_EQ(f.Setting("Duplex"), "None");
    EXPECT_EQ(f.display->updates, 2);

    // The font goes with the last control.
    (void)DestroyWindow(f.window);
    f.window = nullptr;
    f.display.reset();
    EXPECT_EQ(CTitleFont::Current(), nullptr);
}

} // namespace
