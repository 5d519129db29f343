// The push buttons on a dialog, clicked as a user clicks them: the dialogs and sheets their
// actions open, their texts, their permission and the Cancel button's mouse protocol.
#include "ui/controls/CButton.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "ui/sheet/SheetSettingNames.h"
#include "platform/WinPrsht.h"
#include "tests/ui/controls/GenericControlsFixture.h"

namespace {

using namespace Qvpf;

class ButtonsTest : public QvTest::CGenericControlsTest
{
protected:
    // What the modal loop's first turn sees, then Cancel pressed there.
    void OnModal(std::function<void(HWND)> look)
    {
        QvEmu::SetModalLoopHook([look = std::move(look), this](HWND window) {
            const QvEmu::CSheetView sheet = QvEmu::ReadSheet(window);
            if (sheet.known) {
                if (!seenSheet)
                    look(window);
                seenSheet = true;
                (void)QvEmu::PressSheetButton(window, QvEmu::ESheetButton::Cancel);
                return;
            }
            look(window);
            (void)SendMessageW(window, WM_COMMAND, IDCANCEL, 0);
        });
    }
    void Click(int id)
    {
        ASSERT_TRUE(QvEmu::ClickAt(CentreOf(Item(id))));
        (void)QvEmu::PumpMessages();
    }

    bool seenSheet = false;
};

TEST_F(ButtonsTest, TwoActionValuesRunADialogAndThreeASheetOnItsPage)
{
    ASSERT_NE(f.Open(), nullptr);
    ASSERT_NE(Control<CButton>("BTN_OpenPlain"), nullptr);

    // The dialog runs under the backup: what it changed goes back with Cancel.
    int dialogs = 0;
    OnModal([&](HWND window) {
        ++dialogs;
        EXPECT_FALSE(QvEmu::ReadSheet(window).known);
        EXPECT_EQ(GetWindow(window, GW_OWNER), f.window);
        ASSERT_EQ(f.data.SetCurrentOptionString("Duplex", "LongEdge"), S_OK);
    });
    Click(2005);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(f.Setting("Duplex"), "None");
    EXPECT_EQ(GetFocus(), Item(2005));
    // Nothing about the current setting stops a second run.
    Click(2005);
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(f.display->updates, 2);

    // Three values: the sheet of child pages, opened on the page the third names.
    int current = -1;
    size_t tabs = 0;
    OnModal([&](HWND window) {
        const QvEmu::CSheetView sheet = QvEmu::ReadSheet(window);
        current = sheet.current;
        tabs = sheet.tabs.size();
    });
    Click(2006);
    EXPECT_TRUE(seenSheet);
    EXPECT_EQ(tabs, 2u);
    EXPECT_EQ(current, 1);
}

TEST_F(ButtonsTest, ButtonsThatOpenSomethingGetTheSuffixButVersionsDoesNot)
{
    ASSERT_NE(f.Open(), nullptr);
    const struct
    {
        int id;
        std::u16string_view text;
    } cases[] = {
        {2005, u"Plain..."}, {2006, u"Sheet..."}, {2008, u"Menu..."},
        {2007, u"Versions"}, {2002, u"Defaults"}, {2001, u"Cancel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(Text(c.id), c.text);
    }
    // A button beside a field always has it.
    CButton_DOT dot(&f.info, &f.data, f.window, "BTN_OpenVersions", 0);
    ASSERT_TRUE(dot.Init(nullptr));
    CMsgInfo record(kWmUpdateRequest, 0, 0, f.window);
    (void)dot.InitDisplay(record);
    EXPECT_EQ(Text(2007), u"Versions...");
}

TEST_F(ButtonsTest, WithoutPermissionOnlyTheButtonsThatChangeNothingStayEnabled)
{
    f.info.mayChange = 0;
    ASSERT_NE(f.Open(), nullptr);
    Update();
    const struct
    {
        int id;
        bool enabled;
    } cases[] = {
        {2001, true}, {2003, true}, {2004, true}, {2005, true}, {2008, true}, {2002, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_TRUE(IsWindowVisible(Item(c.id)));
        EXPECT_EQ(IsWindowEnabled(Item(c.id)) != FALSE, c.enabled);
    }
}

TEST_F(ButtonsTest, AClickAbandonedOutsideCancelLetsTheWaitingEditValidate)
{
    ASSERT_NE(f.Open(), nullptr);
    QvTest::CRecordingEdit* edit = QvTest::CControlsCreator::Edit();
    ASSERT_NE(edit, nullptr);
    const HWND cancel = Item(2001);
    RECT outside{};
    (void)GetWindowRect(cancel, &outside);
    const POINT away{outside.right + 40, outside.bottom + 40};

    // The edit box lost the focus to the button while the mouse was down on it.
    ASSERT_EQ(SendMessageW(cancel, kWmEditValidate, 0, 2040), 1);
    ASSERT_TRUE(QvEmu::DragMouse(CentreOf(cancel), away));
    (void)QvEmu::PumpMessages();
    EXPECT_EQ(edit->codes, std::vector<WORD>{EN_KILLFOCUS});
    EXPECT_EQ(f.Setting(kSettingDefaultCancelDown), "False");
    // The id was used up: a second abandoned click posts nothing.
    ASSERT_TRUE(QvEmu::DragMouse(CentreOf(cancel), away));
    (void)QvEmu::PumpMessages();
    EXPECT_EQ(edit->codes.size(), 1u);

    // Released on the button: the click goes through and the edit box does not validate.
    ASSERT_EQ(SendMessageW(cancel, kWmEditValidate, 0, 2040), 1);
    f.model->writes.clear();
    ASSERT_TRUE(QvEmu::ClickAt(CentreOf(cancel)));
    (void)QvEmu::PumpMessages();
    EXPECT_EQ(edit->codes.size(), 1u);
    EXPECT_EQ(f.model->writes, (std::vector<std::string>{"IsDefultCancelBtnDown=True",
                                                         "IsDefultCancelBtnDown=False"}));

    // Other buttons keep the waiting id but have no protocol.
    f.model->writes.clear();
    const HWND plain = Item(2003);
    ASSERT_EQ(SendMessageW(plain, kWmEditValidate, 0, 2040), 1);
    ASSERT_TRUE(QvEmu::DragMouse(CentreOf(plain), away));
    (void)QvEmu::PumpMessages();
    EXPECT_EQ(edit->codes.size(), 1u);
    EXPECT_TRUE(f.model->writes.empty());
}

TEST_F(ButtonsTest, TheWindowGetsItsProcedureBackWhenTheButtonGoes)
{
    SetControlCreatorMaker(nullptr);
    ASSERT_NE(f.Open(), nullptr);
    const HWND window = Item(2003);
    const LONG_PTR own = GetWindowLongPtrW(window, GWLP_WNDPROC);
    {
        CButton button(&f.info, &f.data, f.window, "BTN_OK", 0);
        ASSERT_TRUE(button.Init(nullptr));
        CMsgInfo record(kWmUpdateRequest, 0, 0, f.window);
        (void)button.InitDisplay(record);
        EXPECT_NE(GetWindowLongPtrW(window, GWLP_WNDPROC), own);
        // The button's own procedure still answers through the object.
        EXPECT_EQ(Text(2003), u"OK");
    }
    EXPECT_EQ(GetWindowLongPtrW(window, GWLP_WNDPROC), own);
    EXPECT_EQ(GetWindowLongPtrW(window, GWLP_USERDATA), 0);
    EXPECT_EQ(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0), 2);
}

} // namespace
