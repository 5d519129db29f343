// The dialog manager and modal dialogs: Tab order past hidden and disabled items, groups, Enter,
// Esc, WM_NEXTDLGCTL and mnemonics; modal loops ended by the hook and by a posted message, the
// owner's disabling, failures and nesting; the resource source's dialog block.
#include "platform/WinUser.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/WinSystem.h"
#include "platform/emu/EmuWindows.h"
#include "platform/user/internal/DialogTemplate.h"
#include "tests/platform/user/DialogProbe.h"

namespace {

using namespace QvTest;

// A modeless dialog, created and then shown, for tests that drive the keyboard themselves without
// a modal loop.
struct CShownDialog : CDialogFixture
{
    CShownDialog()
    {
        dialog = Modeless();
        EXPECT_NE(dialog, nullptr);
        (void)ShowWindow(dialog, SW_SHOW);
    }
    // The check allows for a test that has already destroyed the dialog. The derived destructor
    // runs first, so the dialog goes while the base fixture still exists.
    ~CShownDialog()
    {
        if (IsWindow(dialog))
            (void)DestroyWindow(dialog);
    }
    HWND Item(int id) const { return GetDlgItem(dialog, id); }
    // Tab, Enter and Esc get their dialog meaning only when the pump knows the dialog, so the
    // queued key is drained with PumpDialog and not with the plain pump.
    void Press(UINT key, unsigned modifiers = QvEmu::kNoKeys) const
    {
        ASSERT_TRUE(QvEmu::PressKey(key, modifiers));
        PumpDialog(dialog);
    }
    HWND dialog = nullptr;
};

TEST(DialogManagerTest, TabAndShiftTabPassHiddenAndDisabledItems)
{
    CShownDialog d;
    ASSERT_EQ(GetFocus(), d.Item(101));
    // One full round starting from 101. The last step wraps from Cancel back to the first field.
    const int forward[] = {104, IDOK, IDCANCEL, 101};
    for (int id : forward) {
        SCOPED_TRACE(id);
        d.Press(VK_TAB);
        EXPECT_EQ(GetFocus(), d.Item(id));
    }
    const int back[] = {IDCANCEL, IDOK, 104, 101};
    for (int id : back) {
        SCOPED_TRACE(id);
        d.Press(VK_TAB, QvEmu::kShift);
        EXPECT_EQ(GetFocus(), d.Item(id));
    }
    // A control that wants Tab keeps it.
    ControlCodes()[101] = DLGC_WANTTAB;
    // With DLGC_WANTTAB as its code, control 101 receives the key itself and the manager leaves
    // the focus alone.
    d.Press(VK_TAB);
    EXPECT_EQ(GetFocus(), d.Item(101));

    // The group from the label to OK, less its hidden and disabled members.
    EXPECT_EQ(GetNextDlgGroupItem(d.dialog, d.Item(101), FALSE), d.Item(104));
    EXPECT_EQ(GetNextDlgGroupItem(d.dialog, d.Item(104), FALSE), d.Item(100));
    EXPECT_EQ(GetNextDlgGroupItem(d.dialog, d.Item(100), TRUE), d.Item(104));
    // OK starts a group of its own, so the search stays with the buttons and does not return to
    // the fields.
    EXPECT_EQ(GetNextDlgGroupItem(d.dialog, d.Item(IDOK), FALSE), d.Item(IDCANCEL));
    // Without a starting control, going backwards begins at the end and finds the last tab stop.
    EXPECT_EQ(GetNextDlgTabItem(d.dialog, nullptr, TRUE), d.Item(IDCANCEL));
}

TEST(DialogManagerTest, EnterEscNextDlgCtlAndMnemonicsMoveAndCommand)
{
    CShownDialog d;
    // Enter from a field presses the default button; from a push button, that button.
    d.Press(VK_RETURN);
    (void)SetFocus(d.Item(IDCANCEL));
    d.Press(VK_RETURN);
    d.Press(VK_ESCAPE);
    // IDOK comes from Enter in the field, the first IDCANCEL from Enter on the Cancel button, and
    // the second from Esc.
    EXPECT_EQ(Commands(), (std::vector<int>{IDOK, IDCANCEL, IDCANCEL}));

    // DM_SETDEFID names another default; a disabled one does nothing, nor does a disabled Cancel.
    DialogCalls().clear();
    (void)SendMessageW(d.dialog, DM_SETDEFID, 104, 0);
    // The low word is the id and the high word the flag saying that there is a default.
    EXPECT_EQ(SendMessageW(d.dialog, DM_GETDEFID, 0, 0), MAKELONG(104, DC_HASDEFID));
    (void)SetFocus(d.Item(101));
    d.Press(VK_RETURN);
    (void)EnableWindow(d.Item(104), FALSE);
    (void)EnableWindow(d.Item(IDCANCEL), FALSE);
    d.Press(VK_RETURN);
    d.Press(VK_ESCAPE);
    // Three keys but one command: 104 comes from the first Enter, and the second Enter and Esc met
    // disabled buttons.
    EXPECT_EQ(Commands(), (std::vector<int>{104}));
    (void)EnableWindow(d.Item(104), TRUE);

    (void)SendMessageW(d.dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(d.Item(IDOK)), TRUE);
    // With TRUE in lParam, wParam is the window to focus. With FALSE it is a direction: non-zero
    // goes back, here to 104, and zero goes forward, here to OK again.
    EXPECT_EQ(GetFocus(), d.Item(IDOK));
    (void)SendMessageW(d.dialog, WM_NEXTDLGCTL, 1, FALSE);
    EXPECT_EQ(GetFocus(), d.Item(104));
    (void)SendMessageW(d.dialog, WM_NEXTDLGCTL, 0, FALSE);
    EXPECT_EQ(GetFocus(), d.Item(IDOK));

    // Alt+letter: a field takes the focus; a label gives it to the tab stop after it; a button
    // is clicked.
    d.Press('S', QvEmu::kAlt);
    EXPECT_EQ(GetFocus(), d.Item(104));
    d.Press('L', QvEmu::kAlt);
    EXPECT_EQ(GetFocus(), d.Item(101));
    DialogCalls().clear();
    (void)SetDlgItemTextW(d.dialog, IDOK, u"&Go");
    // The caption was changed a moment ago, so the mnemonic has to be looked up in the current
    // text.
    d.Press('G', QvEmu::kAlt);
    EXPECT_EQ(GetFocus(), d.Item(IDOK));
    EXPECT_EQ(Commands(), (std::vector<int>{IDOK}));
}

TEST(DialogManagerTest, ModalLoopEndedByTheHookEnablesTheOwnerBeforeTheDialogGoes)
{
    CDialogFixture fixture;
    // Static because the handler below captures nothing yet needs the owner.
    static HWND owner = nullptr;
    owner = fixture.probe.Make(nullptr, WS_POPUP | WS_VISIBLE, {0, 0, 400, 300});
    static bool enabledAtDestroy = false;
    // A static is initialised only once, so the reset is what makes a repeated run start clean.
    enabledAtDestroy = false;
    DialogHandler() = [](HWND, UINT message, WPARAM, LPARAM, INT_PTR*) {
        // Looks at the owner while the dialog is going. If it were still disabled at this point,
        // it could not take over the activation and another window would come to the front.
        if (message == WM_DESTROY)
            enabledAtDestroy = IsWindowEnabled(owner) != FALSE;
        return false;
    };
    int turns = 0;
    HWND running = nullptr;
    bool ownerDisabled = false;
    QvEmu::SetModalLoopHook([&](HWND dialog) {
        running = dialog;
        ownerDisabled = !IsWindowEnabled(owner);
        // Ending on the third turn shows that the loop keeps running until told to stop. The count
        // of 3 checked below shows that it does not turn again afterwards.
        if (++turns == 3) {
            EXPECT_TRUE(EndDialog(dialog, 7));
            // EndDialog only marks: the dialog stays until its loop turns.
            EXPECT_TRUE(IsWindow(dialog));
            EXPECT_TRUE(DialogMessages({WM_DESTROY}).empty());
        }
    });
    const INT_PTR result =
        DialogBoxParamW(fixture.module, MAKEINTRESOURCEW(300), owner, ProbeDialogProc, 0);
    // The hook refers to local variables of this test, so it must not stay installed.
    QvEmu::SetModalLoopHook(nullptr);
    EXPECT_EQ(result, 7);
    EXPECT_EQ(turns, 3);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(enabledAtDestroy);
    EXPECT_FALSE(IsWindow(running));
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(DialogMessages({WM_INITDIALOG, WM_DESTROY}),
              (std::vector<UINT>{WM_INITDIALOG, WM_DESTROY}));
    EXPECT_TRUE(DestroyWindow(owner));
}

TEST(DialogManagerTest, ModalLoopEndsOnAPostedMessageAndKeysReachItsManager)
{
    CDialogFixture fixture;
    DialogHandler() = [](HWND d, UINT message, WPARAM wParam, LPARAM, INT_PTR*) {
        if (message == WM_APP) {
            // The Tab queued before this message has already moved the focus from 101 to 104, so
            // the loop handled the keys in order and through the dialog manager.
            EXPECT_EQ(GetFocus(), GetDlgItem(d, 104));
            EXPECT_TRUE(EndDialog(d, 9));
            return true;
        }
        if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
            EXPECT_TRUE(EndDialog(d, IDCANCEL));
            return true;
        }
        return false;
    };
    // Typing and a Tab are queued on the first turn; the posted end comes after them.
    int turns = 0;
    QvEmu::SetModalLoopHook([&](HWND dialog) {
        // Queue the input once only; later turns just let the loop work through it.
        if (++turns > 1)
            return;
        EXPECT_TRUE(QvEmu::TypeText(u"ab"));
        EXPECT_TRUE(QvEmu::PressKey(VK_TAB));
        EXPECT_TRUE(PostMessageW(dialog, WM_APP, 0, 0));
    });
    EXPECT_EQ(DialogBoxParamW(fixture.module, MAKEINTRESOURCEW(300), nullptr, ProbeDialogProc, 0),
              9);
    size_t chars = 0;
    for (const CSeen& s : Seen())
        chars += s.message == WM_CHAR && s.window != nullptr ? 1 : 0;
    // Only the two letters become WM_CHAR in a window. The Tab was used up for navigation.
    EXPECT_EQ(chars, 2u);

    // Esc ends the next one through the procedure's IDCANCEL.
    turns = 0;
    QvEmu::SetModalLoopHook([&](HWND) {
        if (++turns == 1) {
            EXPECT_TRUE(QvEmu::PressKey(VK_ESCAPE));
        }
    });
    EXPECT_EQ(DialogBoxParamW(fixture.module, MAKEINTRESOURCEW(300), nullptr, ProbeDialogProc, 0),
              IDCANCEL);

    // WM_QUIT ends the loop with 0 and stays for the loop outside it.
    QvEmu::SetModalLoopHook([](HWND) { PostQuitMessage(3); });
    EXPECT_EQ(DialogBoxParamW(fixture.module, MAKEINTRESOURCEW(300), nullptr, ProbeDialogProc, 0),
              0);
    QvEmu::SetModalLoopHook(nullptr);
    MSG msg{};
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3u);
}

TEST(DialogManagerTest, MissingTemplateOrModuleAnswersMinusOneWithTheError)
{
    CDialogFixture fixture;
    // The first row has a good module but no such dialog, the second an invented module handle.
    // The two must fail with different errors.
    const struct
    {
        HINSTANCE module;
        LPCWSTR name;
        DWORD error;
    } cases[] = {
        {fixture.module, MAKEINTRESOURCEW(999), ERROR_RESOURCE_NAME_NOT_FOUND},
        {reinterpret_cast<HINSTANCE>(0x5000), MAKEINTRESOURCEW(300), ERROR_INVALID_HANDLE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        SetLastError(0);
        // The modal call reports failure as -1, because 0 can be a regular result, while the
        // modeless one returns a null window. The last error is zeroed before each, so the code
        // read belongs to that call.
        EXPECT_EQ(DialogBoxParamW(c.module, c.name, nullptr, ProbeDialogProc, 0), -1);
        EXPECT_EQ(GetLastError(), c.error);
        SetLastError(0);
        EXPECT_EQ(CreateDialogParamW(c.module, c.name, nullptr, ProbeDialogProc, 0), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // The dialog procedure must not have been called for a dialog that was never made.
    EXPECT_TRUE(DialogCalls().empty());
}

TEST(DialogManagerTest, NestedModalLoopsStopAtTheirBound)
{
    CDialogFixture fixture;
    // Static for the handler, which captures nothing, and reset for each run.
    static int depth = 0, deepest = 0, refused = 0;
    depth = deepest = refused = 0;
    static HMODULE module = nullptr;
    module = fixture.module;
    DialogHandler() = [](HWND d, UINT message, WPARAM, LPARAM, INT_PTR*) {
        if (message != WM_INITDIALOG)
            return false;
        // Every dialog opens another one from its own WM_INITDIALOG, so only the refusal at the
        // bound ends the recursion.
        deepest = std::max(deepest, ++depth);
        const INT_PTR inner = DialogBoxParamW(module, MAKEINTRESOURCEW(300), d, ProbeDialogProc, 0);
        if (inner == -1 && GetLastError() == ERROR_STACK_OVERFLOW)
            ++refused;
        --depth;
        // The innermost dialog gets -1 from the refused call and ends with 0, and each one outside
        // adds 1. With a bound of 3 the results would be 0, 1 and 2, so the outermost returns the
        // bound less one.
        EXPECT_TRUE(EndDialog(d, inner + 1));
        return false;
    };
    EXPECT_EQ(DialogBoxParamW(module, MAKEINTRESOURCEW(300), nullptr, ProbeDialogProc, 0),
              QVPF_MAX_MODAL_DEPTH - 1);
    EXPECT_EQ(deepest, QVPF_MAX_MODAL_DEPTH);
    // Only the deepest dialog meets the refusal; the others receive a regular result from the one
    // inside.
    EXPECT_EQ(refused, 1);
    // No window of the dialog class may be left once the nest has unwound.
    EXPECT_EQ(FindWindowW(u"#32770", nullptr), nullptr);
}

TEST(DialogManagerTest, DialogBlockCompilesToAnExtendedTemplate)
{
    QvEmu::CResourceModuleBuilder builder;
    std::string error;
    ASSERT_TRUE(QvEmu::CompileResourceSource(kDialogSource, "/nonexistent", builder, error))
        << error;
    ASSERT_TRUE(builder.Save(u"C:\\Drivers\\one.dll"));
    // The module is loaded for its resources only: its imports are not resolved and its entry
    // point is not run.
    const HMODULE module =
        LoadLibraryExW(u"C:\\Drivers\\one.dll", nullptr,
                       LOAD_WITH_ALTERED_SEARCH_PATH | DONT_RESOLVE_DLL_REFERENCES);
    const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(300), MAKEINTRESOURCEW(5));
    ASSERT_NE(found, nullptr);
    const auto* data = static_cast<const std::byte*>(LockResource(LoadResource(module, found)));
    // The compiled bytes are read back from the loaded module, so compiler, saved file and
    // template reader are checked together.
    const auto t = QvPlatform::ReadDialogTemplate({data, SizeofResource(module, found)});
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->extended);
    EXPECT_EQ(t->style, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT);
    EXPECT_EQ(t->title, u"Probe dialog");
    EXPECT_EQ(t->face, u"Segoe UI");
    EXPECT_EQ(t->pointSize, 9);
    EXPECT_EQ((std::vector<short>{t->x, t->y, t->cx, t->cy}),
              (std::vector<short>{10, 20, 200, 100}));
    ASSERT_EQ(t->items.size(), 7u);
    // Without WS_VISIBLE this item is hidden although it is a tab stop.
    EXPECT_EQ(t->items[2].style, WS_CHILD | WS_TABSTOP);
    EXPECT_EQ(t->items[5].id, static_cast<DWORD>(IDOK));
    EXPECT_EQ(t->items[5].className.text, u"Ctl");

    // Line numbers count from 1. A dialog without an end is reported at its opening line, but a
    // repeated id only at the line that closes the second block. The width of 40000 fails because
    // it doesn't fit a signed 16-bit field, whose limit is 32767.
    const struct
    {
        const char* source;
        const char* error;
    } broken[] = {
        {"dialog 1\nstyle WS_NOSUCH\nend\n", "line 2: unknown style WS_NOSUCH"},
        {"dialog 1\ncaption \"x\"\n", "line 1: dialog without end"},
        {"dialog 1\nitem 1 Button \"OK\" 1 2 3\nend\n",
         "line 2: item takes an id, a class, a quoted text, a rectangle and styles"},
        {"dialog 1\nfont 0 \"x\"\nend\n",
         "line 2: font takes points (1 to 72), a quoted face, then a weight and italic"},
        {"dialog 1\nrect 0 0 40000 1\nend\n",
         "line 2: rect takes x, y, width and height in dialog units"},
        {"dialog 1\nstring 1 \"x\"\nend\n", "line 2: unknown dialog statement string"},
        {"dialog 1\nend\ndialog 1\nend\n", "line 4: resource given twice"},
    };
    for (const auto& b : broken) {
        SCOPED_TRACE(b.source);
        // A new builder each time, or the repeated id 1 could clash with a resource left by an
        // earlier row.
        QvEmu::CResourceModuleBuilder other;
        EXPECT_FALSE(QvEmu::CompileResourceSource(b.source, "/nonexistent", other, error));
        EXPECT_EQ(error, b.error);
    }
}

} // namespace
