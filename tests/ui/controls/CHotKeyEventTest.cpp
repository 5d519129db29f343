// The keys of an edit field on a page as a user presses them: F1 and Alt+H for help, Alt+D for
// the Defaults and Cancel buttons, and Alt with a page accelerator, which first has the page
// rewrite its hot-key table and takes the focus back to a value that may not stand.
#include "ui/controls/CHotKeyEvent.h"

#include <gtest/gtest.h>

#include "ui/controls/CCheckBox.h"
#include "ui/controls/CSubClassBase.h"
#include "tests/ui/controls/ControlsFixture.h"

namespace {

using namespace Qvpf;

// The edit field's owner, whose subclassed field hands each message to the key handling first,
// as the edit boxes do. An invalid value, when checked, takes the focus away as its message
// would.
class CEditOwner : public CCtrlBase, public CSubClassBase
{
public:
    CEditOwner(CSystemUIInfo* info, IDataMgr* data, HWND dialog, HWND away)
        : CCtrlBase(info, data, dialog, "EDT_Name", 0), m_away(away)
    {
        (void)Subclass(GetControlWindow());
    }
    bool valid = true;
    bool deleteAction = false;

    int checks = 0; // Validate calls

    bool Validate(intptr_t) override
    {
        ++checks;
        if (!valid)
            (void)SetFocus(m_away);
        return valid;
    }
    LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        const CMsgInfo record(message, wParam, lParam, window);
        const HWND dialog = GetDialogWindow();
        const LRESULT handled =
            deleteAction
                ? CHotKeyEvent_DeleteAction(record, GetDataMgr(), this, window, dialog).OnKey()
                : CHotKeyEvent(record, GetDataMgr(), this, window, dialog).OnKey();
        return handled != 0 ? 0 : CSubClassBase::WindowProc(window, message, wParam, lParam);
    }

private:
    HWND m_away;
};

class CHotKeyEventTest : public QvTest::CControlsTest
{
protected:
    void SetUp() override
    {
        CControlsTest::SetUp();
        away = Item(1013);
        edit = std::make_unique<CEditOwner>(&f.info, &f.data, f.window, away);
    }
    // The field goes before its owner.
    void TearDown() override
    {
        (void)DestroyWindow(f.window);
        f.window = nullptr;
        edit.reset();
        CControlsTest::TearDown();
    }
    // The check box on the page, bound by the page's first update.
    void PutCheckBox(const std::string& name)
    {
        ASSERT_NE(Put<CCheckBox>(name, 0), nullptr);
        Update();
    }
    void Reset(bool valid)
    {
        edit->valid = valid;
        edit->checks = 0;
        for (const char* flag : {"IsHelpHotKeyDown", "IsDefultCancelBtnDown"})
            ASSERT_EQ(f.data.SetCurrentOptionString(flag, "False"), S_OK);
        // Whatever the page writes replaces this.
        ASSERT_EQ(f.data.SetCurrentOptionString("HotKeyTable", "?"), S_OK);
        ASSERT_EQ(SetWindowTextW(Item(1031), u""), TRUE);
        ASSERT_TRUE(QvEmu::FocusWindow(Item(1031)));
    }
    // One key message straight to the field, as the keyboard sends it.
    void Key(UINT message, WPARAM key)
    {
        ASSERT_TRUE(PostMessageW(Item(1031), message, key, 0));
        (void)QvEmu::PumpMessages();
    }

    HWND away = nullptr;
    std::unique_ptr<CEditOwner> edit;
};

TEST_F(CHotKeyEventTest, KeysSetTheFlagsAndAcceleratorsRewriteTheTable)
{
    // The page's only accelerator is the check box's S.
    PutCheckBox("CHK_Staple");
    const struct
    {
        const char* what;
        UINT key;
        unsigned modifiers;
        bool valid;
        const char* help;  // "IsHelpHotKeyDown" after
        const char* table; // "HotKeyTable" after
        bool checked;      // the value was checked
        bool focusInEdit;  // where the focus ends
        const char* typed; // the field's text after
    } cases[] = {
        // The control's help ran and took the flag back.
        {"F1, valid", VK_F1, QvEmu::kNoKeys, true, "False", "?", true, true, ""},
        {"F1, invalid", VK_F1, QvEmu::kNoKeys, false, "True", "?", true, false, ""},
        {"Alt+H, valid", 'H', QvEmu::kAlt, true, "False", "?", true, true, ""},
        {"Alt+H, invalid", 'H', QvEmu::kAlt, false, "True", "?", true, false, ""},
        {"Alt+S, valid", 'S', QvEmu::kAlt, true, "False", "S", true, true, ""},
        // The page's accelerator: the focus back into the field.
        {"Alt+S, invalid", 'S', QvEmu::kAlt, false, "False", "S", true, true, ""},
        {"Alt+X, invalid", 'X', QvEmu::kAlt, false, "False", "S", false, true, ""},
        {"Alt+F1", VK_F1, QvEmu::kAlt, false, "False", "?", false, true, ""},
        // Not handled: the field types it.
        {"S", 'S', QvEmu::kNoKeys, false, "False", "?", false, true, "s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reset(c.valid);
        ASSERT_TRUE(QvEmu::PressKey(c.key, c.modifiers));
        (void)QvEmu::PumpMessages();
        EXPECT_EQ(f.Setting("IsHelpHotKeyDown"), c.help);
        EXPECT_EQ(f.Setting("IsDefultCancelBtnDown"), "False");
        EXPECT_EQ(f.Setting("HotKeyTable"), c.table);
        EXPECT_EQ(edit->checks != 0, c.checked);
        EXPECT_EQ(GetFocus() == Item(1031), c.focusInEdit);
        EXPECT_EQ(QvEmu::ReadEdit(Item(1031)).text, Qvpf::Utf8ToWide(c.typed));
    }
}

TEST_F(CHotKeyEventTest, EmptyTableLeavesAltKeysOnlyTheRewrite)
{
    // Mirror's name and options carry no accelerator.
    PutCheckBox("CHK_Mirror");
    Reset(false);
    ASSERT_TRUE(QvEmu::PressKey('S', QvEmu::kAlt));
    (void)QvEmu::PumpMessages();
    EXPECT_EQ(f.Setting("HotKeyTable"), "");
    EXPECT_EQ(edit->checks, 0);
}

TEST_F(CHotKeyEventTest, AltDMarksDefaultsOrCancelWhileHeldUnlessItDeletes)
{
    Reset(true);
    Key(WM_SYSKEYDOWN, 'D');
    EXPECT_EQ(f.Setting("IsDefultCancelBtnDown"), "True");
    Key(WM_SYSKEYUP, 'D');
    EXPECT_EQ(f.Setting("IsDefultCancelBtnDown"), "False");

    // Where Alt+D deletes, an invalid value only takes the focus back.
    edit->deleteAction = true;
    Reset(false);
    Key(WM_SYSKEYDOWN, 'D');
    EXPECT_EQ(f.Setting("IsDefultCancelBtnDown"), "False");
    EXPECT_EQ(GetFocus(), Item(1031));
    Reset(true);
    Key(WM_SYSKEYDOWN, 'D');
    EXPECT_EQ(f.Setting("IsDefultCancelBtnDown"), "True");
}

} // namespace
