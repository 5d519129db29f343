// Focus and input: focus order with a message box between, keys to the focus window, F1 and the
// context menu climbing to the parent, capture, mouse tracking, cursors, the listed tree.
#include "platform/WinUser.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/WinSystem.h"
#include "platform/emu/EmuUser.h"
#include "platform/emu/EmuWindows.h"
#include "tests/platform/user/WindowProbe.h"

namespace {

using QvTest::CProbeClass;
using QvTest::CSeen;
using QvTest::MessagesOf;
using QvTest::Seen;

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// Picks the given messages out of the shared record for all windows, in the order they arrived.
// The entries are copies, so a later Seen().clear() does not disturb them.
std::vector<CSeen> SeenOf(std::initializer_list<UINT> messages)
{
    std::vector<CSeen> out;
    for (const CSeen& s : Seen())
        if (std::find(messages.begin(), messages.end(), s.message) != messages.end())
            out.push_back(s);
    return out;
}

// The order of the members matters: the probe must exist before it can make windows, and top
// before its two children. With top's corner at (-300, 40) and no border, field a covers x -290 to
// -190 and y 50 to 70 on the screen, and field b the same columns at y 80 to 100.
struct CTwoFields
{
    CProbeClass probe;
    HWND top = probe.Make(nullptr, WS_POPUP | WS_VISIBLE, {-300, 40, 0, 240});
    HWND a = probe.Make(top, kChild | WS_TABSTOP, {10, 10, 110, 30}, 101);
    HWND b = probe.Make(top, kChild | WS_TABSTOP, {10, 40, 110, 60}, 102);
};

TEST(WindowInputTest, FocusMovesKillingFirstAndAMessageBoxGivesItBack)
{
    CTwoFields f;
    EXPECT_EQ(SetFocus(f.a), nullptr);
    Seen().clear();
    EXPECT_EQ(SetFocus(f.b), f.a);
    auto moves = SeenOf({WM_KILLFOCUS, WM_SETFOCUS});
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].window, f.a);
    EXPECT_EQ(moves[0].message, UINT{WM_KILLFOCUS});
    // Each message names the other window: WM_KILLFOCUS the one gaining the focus, WM_SETFOCUS the
    // one losing it.
    EXPECT_EQ(moves[0].wParam, reinterpret_cast<WPARAM>(f.b));
    EXPECT_EQ(moves[1].window, f.b);
    EXPECT_EQ(moves[1].wParam, reinterpret_cast<WPARAM>(f.a));

    // While the box is up nothing of ours has the focus; afterwards the field has it again.
    HWND focusDuringBox = f.top;
    QvEmu::SetBoxHook([&](const QvEmu::ShownBox&) { focusDuringBox = GetFocus(); });
    Seen().clear();
    EXPECT_EQ(MessageBoxW(f.top, u"Sure?", u"Q", MB_OK), IDOK);
    EXPECT_EQ(focusDuringBox, nullptr);
    EXPECT_EQ(GetFocus(), f.b);
    EXPECT_EQ(MessagesOf(f.b), (std::vector<UINT>{WM_KILLFOCUS, WM_SETFOCUS}));

    // Disabling the focus window's parent takes the focus away; destroying it clears it.
    EnableWindow(f.top, FALSE);
    EXPECT_EQ(GetFocus(), nullptr);
    EnableWindow(f.top, TRUE);
    // The focus is set again because enabling the parent does not bring it back, and the destroy
    // must hit the window that has it.
    SetFocus(f.a);
    DestroyWindow(f.a);
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST(WindowInputTest, KeysReachTheFocusWindowAndBecomeCharacters)
{
    CTwoFields f;
    ASSERT_TRUE(QvEmu::FocusWindow(f.a));
    bool shiftSeen = false;
    QvTest::Handler() = [&](HWND, UINT m, WPARAM key, LPARAM, LRESULT*) {
        // Key state follows the messages as they are taken, so Shift is read while the key's own
        // message is handled. After the pump it is up again, as the last check shows.
        if (m == WM_KEYDOWN && key == 'Q')
            shiftSeen = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
        return false;
    };
    Seen().clear();
    ASSERT_TRUE(QvEmu::PressKey('Q', QvEmu::kShift));
    ASSERT_TRUE(QvEmu::PressKey('7'));
    ASSERT_TRUE(QvEmu::PressKey('X', QvEmu::kAlt));
    ASSERT_TRUE(QvEmu::TypeText(u"\u00e9"));
    // The keys are only queued until now; this delivers them and turns key presses into
    // characters.
    QvEmu::PumpMessages();
    EXPECT_TRUE(shiftSeen);
    // Painting messages are left out. The ten that remain are three for Q, three for 7, three of
    // the system kind for Alt+X, and a lone WM_CHAR for the typed text, which has no key behind
    // it.
    EXPECT_EQ(MessagesOf(f.a, {WM_PAINT, WM_NCPAINT, WM_ERASEBKGND}),
              (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_KEYDOWN, WM_CHAR, WM_KEYUP,
                                 WM_SYSKEYDOWN, WM_SYSCHAR, WM_SYSKEYUP, WM_CHAR}));
    std::u16string typed;
    for (const CSeen& s : SeenOf({WM_CHAR, WM_SYSCHAR}))
        typed += static_cast<char16_t>(s.wParam);
    // Shift makes the Q a capital, while Alt alone leaves the x small.
    EXPECT_EQ(typed, u"Q7x\u00e9");
    EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
}

TEST(WindowInputTest, HelpAndContextMenusClimbToTheParent)
{
    CTwoFields f;
    QvEmu::FocusWindow(f.b);
    const struct
    {
        UINT key;
        unsigned modifiers;
        UINT message;
    } keys[] = {{VK_F1, QvEmu::kNoKeys, WM_HELP},
                {VK_F10, QvEmu::kShift, WM_CONTEXTMENU},
                {VK_APPS, QvEmu::kNoKeys, WM_CONTEXTMENU}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.key);
        Seen().clear();
        // Declared anew for each key, and the handler is set again each time so that it refers to
        // this round's copy.
        HELPINFO help{};
        QvTest::Handler() = [&](HWND, UINT m, WPARAM, LPARAM l, LRESULT*) {
            if (m == WM_HELP)
                help = *reinterpret_cast<const HELPINFO*>(l);
            // The handler only looks on. Returning false leaves the message to the default
            // procedure, which is what passes it up to the parent.
            return false;
        };
        ASSERT_TRUE(QvEmu::PressKey(k.key, k.modifiers));
        QvEmu::PumpMessages();
        const auto got = SeenOf({k.message});
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].window, f.b);
        EXPECT_EQ(got[1].window, f.top);
        if (k.message == WM_HELP) {
            EXPECT_EQ(help.cbSize, sizeof(HELPINFO));
            EXPECT_EQ(help.iContextType, HELPINFO_WINDOW);
            EXPECT_EQ(help.iCtrlId, 102);
            EXPECT_EQ(help.hItemHandle, static_cast<HANDLE>(f.b));
        } else {
            // The parent's copy still names the field where the key was pressed, and -1 for both
            // coordinates marks a menu asked for by keyboard.
            EXPECT_EQ(got[1].wParam, reinterpret_cast<WPARAM>(f.b));
            EXPECT_EQ(GET_X_LPARAM(got[1].lParam), -1);
            EXPECT_EQ(GET_Y_LPARAM(got[1].lParam), -1);
        }
    }
    // A right click left of the screen's origin gives negative 16-bit coordinates.
    Seen().clear();
    ASSERT_TRUE(QvEmu::RightClickAt(POINT{-280, 55}));
    QvEmu::PumpMessages();
    EXPECT_EQ(MessagesOf(f.a, {WM_NCHITTEST, WM_SETCURSOR, WM_MOUSEMOVE}),
              (std::vector<UINT>{WM_RBUTTONDOWN, WM_RBUTTONUP, WM_CONTEXTMENU}));
    const auto menu = SeenOf({WM_CONTEXTMENU});
    ASSERT_EQ(menu.size(), 2u);
    // The macro extends the sign of the 16-bit half. Read as unsigned, -280 would come out as
    // 65256.
    EXPECT_EQ(GET_X_LPARAM(menu[1].lParam), -280);
    EXPECT_EQ(GET_Y_LPARAM(menu[1].lParam), 55);
    const auto down = SeenOf({WM_RBUTTONDOWN});
    // Field a starts at (-290, 50) on the screen, so the click at (-280, 55) is (10, 5) inside it.
    EXPECT_EQ(down[0].lParam, MAKELPARAM(10, 5)); // in the field's client coordinates
}

TEST(WindowInputTest, CaptureTrackingAndCursors)
{
    CTwoFields f;
    Seen().clear();
    EXPECT_EQ(SetCapture(f.a), nullptr);
    EXPECT_EQ(SetCapture(f.b), f.a);
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(GetCapture(), nullptr);
    const auto changed = SeenOf({WM_CAPTURECHANGED});
    // One from each loss: a loses the capture to b, then b loses it on release.
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(changed[0].window, f.a);
    EXPECT_EQ(changed[0].lParam, reinterpret_cast<LPARAM>(f.b));
    EXPECT_EQ(changed[1].window, f.b);

    // WM_MOUSELEAVE once the cursor leaves the tracked window, and once only.
    QvEmu::MoveMouse(POINT{-285, 55});
    TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, f.a, 0};
    ASSERT_TRUE(_TrackMouseEvent(&track));
    // Still inside field a, so no leave message is due. The next move, to y = 85, is over field b
    // and triggers it, and the one after finds the tracking request already used up.
    QvEmu::MoveMouse(POINT{-284, 56});
    QvEmu::MoveMouse(POINT{-280, 85});
    QvEmu::MoveMouse(POINT{-281, 85});
    QvEmu::PumpMessages();
    EXPECT_EQ(SeenOf({WM_MOUSELEAVE}).size(), 1u);
    POINT at{};
    ASSERT_TRUE(GetCursorPos(&at));
    EXPECT_EQ(at.x, -281);

    // The class cursor is set over the client area, through the parent's refusal.
    const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(LoadCursorW(nullptr, IDC_ARROW), arrow);
    EXPECT_NE(LoadCursorW(nullptr, IDC_WAIT), arrow);
    EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(4)), nullptr);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_RESOURCE_NAME_NOT_FOUND});
    // Cleared first, so the arrow found after the click must have been set by the click.
    SetCursor(nullptr);
    ASSERT_TRUE(QvEmu::ClickAt(POINT{-280, 55}));
    EXPECT_EQ(QvEmu::CurrentCursor(), arrow);
    // A disabled window takes no click.
    EnableWindow(f.a, FALSE);
    EXPECT_FALSE(QvEmu::ClickAt(POINT{-280, 55}));
}

TEST(WindowInputTest, TheListedTreeShowsWhatAUserSees)
{
    CTwoFields f;
    SetWindowTextW(f.b, u"Copies");
    EnableWindow(f.a, FALSE);
    QvEmu::FocusWindow(f.b);
    // Made without WS_VISIBLE, as a child of field b, to give the list a hidden entry on a second
    // level.
    const HWND inner = f.probe.Make(f.b, WS_CHILD, {1, 2, 3, 4}, 7);
    const auto views = QvEmu::ListChildren(f.top);
    // Field a, field b and the inner window; top itself is not in the list, and a child follows
    // its parent.
    ASSERT_EQ(views.size(), 3u);
    EXPECT_EQ(views[0].handle, f.a);
    EXPECT_FALSE(views[0].enabled);
    EXPECT_EQ(views[1].id, 102);
    EXPECT_EQ(views[1].text, u"Copies");
    EXPECT_EQ(views[1].className, u"Probe");
    EXPECT_TRUE(views[1].focused);
    // Screen coordinates: -300 + 10 = -290 and 40 + 40 = 80. The inner window adds its own offset
    // of 1, giving -289.
    EXPECT_EQ(views[1].windowRect.left, -290);
    EXPECT_EQ(views[1].windowRect.top, 80);
    EXPECT_EQ(views[2].handle, inner);
    EXPECT_EQ(views[2].depth, 2);
    EXPECT_FALSE(views[2].visible);
    EXPECT_EQ(views[2].windowRect.left, -289);
}

} // namespace

TEST(WindowInputTest, AGroupBoxLetsThePointThroughToTheWindowsBelow)
{
    CProbeClass probe;
    const HWND top = probe.Make(nullptr, WS_POPUP | WS_VISIBLE, {-300, 40, 0, 240});
    // Made first, the group box lies above the button it holds.
    const HWND group = CreateWindowExW(0, u"Button", u"Group", kChild | BS_GROUPBOX, 10, 10, 200,
                                       120, top, nullptr, nullptr, nullptr);
    const HWND radio = CreateWindowExW(0, u"Button", u"&One", kChild | BS_AUTORADIOBUTTON, 20, 30,
                                       150, 20, top, nullptr, nullptr, nullptr);
    ASSERT_NE(group, nullptr);
    ASSERT_NE(radio, nullptr);
    RECT r{};
    ASSERT_TRUE(GetWindowRect(radio, &r));
    // The button spans x -280 to -130 and y 70 to 90, so its centre is (-205, 80), which also lies
    // within the group box.
    const POINT onRadio{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // HTTRANSPARENT tells the hit test to go on to the windows below. Without it the group box,
    // being on top, would take every click meant for the button.
    EXPECT_EQ(SendMessageW(group, WM_NCHITTEST, 0, MAKELPARAM(onRadio.x, onRadio.y)),
              HTTRANSPARENT);
    EXPECT_EQ(WindowFromPoint(onRadio), radio);
    // Inside the box with nothing below it but the parent.
    EXPECT_EQ(WindowFromPoint(POINT{onRadio.x, r.bottom + 30}), top);
    ASSERT_TRUE(QvEmu::ClickAt(onRadio));
    (void)QvEmu::PumpMessages();
    EXPECT_EQ(SendMessageW(radio, BM_GETCHECK, 0, 0), BST_CHECKED);
    (void)DestroyWindow(top);
}
