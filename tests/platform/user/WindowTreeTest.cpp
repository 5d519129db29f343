// The window tree: creation and destruction order, classes and longs, subclass chains, geometry,
// z-order, finding, properties.
#include "platform/WinUser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/WinSystem.h"
#include "platform/emu/EmuProcess.h"
#include "platform/emu/EmuWindows.h"
#include "tests/platform/user/WindowProbe.h"

namespace {

using QvTest::CProbeClass;
using QvTest::MessagesOf;
using QvTest::Seen;

// WS_VISIBLE matters to the expected lists: a child made with it also gets the messages of being
// shown.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

TEST(WindowTreeTest, CreationAndDestructionFollowWindowsOrder)
{
    CProbeClass probe;
    ASSERT_NE(probe.atom, 0);
    const HWND top = probe.Make(nullptr, WS_OVERLAPPED, {0, 0, 300, 200});
    ASSERT_NE(top, nullptr);
    Seen().clear();
    // The ids 10, 11 and 12 go in as the menu argument and come back in the parent's notification.
    const HWND a = probe.Make(top, kChild, {0, 0, 50, 20}, 10);
    const HWND b = probe.Make(top, kChild, {0, 30, 50, 50}, 11);
    const HWND b1 = probe.Make(b, kChild, {0, 0, 5, 5}, 12);
    ASSERT_NE(b1, nullptr);
    // The last three messages come from the child being shown; the five before them belong to
    // creation proper.
    const std::vector<UINT> made = {
        WM_NCCREATE,   WM_NCCALCSIZE,        WM_CREATE,          WM_SIZE, WM_MOVE,
        WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED};
    EXPECT_EQ(MessagesOf(a), made);
    // The parent hears of each child after the child's WM_CREATE and before it is shown.
    const std::vector<UINT> all = MessagesOf(nullptr);
    // Indices 0 to 4 are the first child's own messages up to WM_MOVE, so the notice to the parent
    // is at 5. A message added to creation would move it.
    EXPECT_EQ(all[5], UINT{WM_PARENTNOTIFY});
    EXPECT_EQ(Seen()[5].window, top);
    // The low word carries the event and the high word the child's id.
    EXPECT_EQ(Seen()[5].wParam, MAKEWPARAM(WM_CREATE, 10));
    EXPECT_EQ(GetWindow(top, GW_CHILD), a); // the first made is the first child
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);

    Seen().clear();
    ASSERT_TRUE(DestroyWindow(top));
    std::vector<std::pair<HWND, UINT>> order;
    for (const auto& s : Seen())
        if (s.message == WM_DESTROY || s.message == WM_NCDESTROY)
            order.emplace_back(s.window, s.message);
    // WM_DESTROY runs from the parent down, while the children still exist; WM_NCDESTROY follows
    // in exactly the reverse order, so a window gets its last message after all its descendants.
    // The handles are only compared here, which is still possible once the windows are gone.
    const std::vector<std::pair<HWND, UINT>> expected = {
        {top, WM_DESTROY},  {a, WM_DESTROY},   {b, WM_DESTROY},   {b1, WM_DESTROY},
        {b1, WM_NCDESTROY}, {b, WM_NCDESTROY}, {a, WM_NCDESTROY}, {top, WM_NCDESTROY}};
    EXPECT_EQ(order, expected);
    // Nothing reaches a destroyed window's procedure.
    Seen().clear();
    SetLastError(ERROR_SUCCESS);
    // 0 is also an ordinary answer of a procedure, so the error, cleared beforehand, tells the
    // difference.
    EXPECT_EQ(SendMessageW(b1, WM_USER, 1, 2), 0);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_WINDOW_HANDLE});
    EXPECT_FALSE(PostMessageW(a, WM_USER, 0, 0));
    EXPECT_TRUE(Seen().empty());
}

TEST(WindowTreeTest, AProcedureRefusingCreationLeavesNoWindow)
{
    CProbeClass probe;
    const HWND top = probe.Make(nullptr, WS_OVERLAPPED, {0, 0, 100, 100});
    for (const UINT refused : {UINT{WM_NCCREATE}, UINT{WM_CREATE}}) {
        SCOPED_TRACE(refused);
        // The handler is set after the parent has been made, or it would refuse that window as
        // well. Refusal is spelled differently for the two messages: FALSE for WM_NCCREATE, -1 for
        // WM_CREATE.
        QvTest::Handler() = [refused](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
            if (m != refused)
                return false;
            *r = m == WM_NCCREATE ? FALSE : -1;
            return true;
        };
        Seen().clear();
        EXPECT_EQ(probe.Make(top, kChild, {0, 0, 10, 10}), nullptr);
        // WM_NCDESTROY arrives last even when creation is refused, so a procedure can release
        // there what it set up in WM_NCCREATE. No window's message comes after it.
        EXPECT_EQ(MessagesOf(nullptr).back(), UINT{WM_NCDESTROY});
        EXPECT_EQ(GetWindow(top, GW_CHILD), nullptr);
    }
    // A child needs a parent; an unknown class is refused.
    EXPECT_EQ(
        CreateWindowExW(0, u"Probe", u"", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
        nullptr);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_TLW_WITH_WSCHILD});
    EXPECT_EQ(
        CreateWindowExW(0, u"NoSuchClass", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
        nullptr);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_CANNOT_FIND_WND_CLASS});
}

TEST(WindowTreeTest, ClassesAndWindowLongs)
{
    CProbeClass probe;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = QvTest::ProbeProc;
    wc.lpszClassName = u"PROBE"; // names compare without regard to case
    EXPECT_EQ(RegisterClassExW(&wc), 0);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_CLASS_ALREADY_EXISTS});
    // One fault to a row: a size that is too small, extra bytes above and below the range taken,
    // an empty name, and an integer in place of a name.
    const struct
    {
        UINT size;
        int windowExtra;
        LPCWSTR name;
    } bad[] = {{48, 0, u"Short"},
               {sizeof(wc), 4097, u"TooMuchExtra"},
               {sizeof(wc), -1, u"Negative"},
               {sizeof(wc), 0, u""},
               {sizeof(wc), 0, MAKEINTRESOURCEW(5)}};
    for (const auto& b : bad) {
        // The name cannot serve as the trace text, since the last row's is an integer in a
        // pointer's clothing and must not be read as a string.
        SCOPED_TRACE(b.windowExtra);
        // The three fields are overwritten in each round, so no row is affected by the one before.
        wc.cbSize = b.size;
        wc.cbWndExtra = b.windowExtra;
        wc.lpszClassName = b.name;
        EXPECT_EQ(RegisterClassExW(&wc), 0);
        EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
    }

    const HWND w = probe.Make(nullptr, WS_OVERLAPPED, {0, 0, 100, 100}, 0, u"Probe window");
    EXPECT_EQ(GetClassLongPtrW(w, GCL_STYLE), ULONG_PTR{CS_DBLCLKS});
    // The call answers the style it replaced, and the change belongs to the class rather than to
    // this window alone.
    EXPECT_EQ(SetClassLongPtrW(w, GCL_STYLE, CS_DBLCLKS | CS_HREDRAW), ULONG_PTR{CS_DBLCLKS});
    EXPECT_EQ(GetClassLongPtrW(w, GCL_STYLE), ULONG_PTR{CS_DBLCLKS | CS_HREDRAW});
    WCHAR name[16] = {};
    // The count leaves out the terminator. The name comes back as it was registered, not as
    // "PROBE" from the refused attempt.
    EXPECT_EQ(GetClassNameW(w, name, 16), 5);
    EXPECT_EQ(std::u16string(name), u"Probe");

    // The dialog longs live in the extra bytes; past them the index is refused.
    const struct
    {
        // The second value needs more than 32 bits and the third is negative, so a slot that cut
        // or zero-extended its value would show.
        int index;
        LONG_PTR value;
    } longs[] = {{DWLP_MSGRESULT, 7}, {DWLP_USER, 0x1234567890}, {GWLP_USERDATA, -5}};
    for (const auto& l : longs) {
        SCOPED_TRACE(l.index);
        // The previous value is returned, and it is 0 because the window's longs start out zeroed.
        EXPECT_EQ(SetWindowLongPtrW(w, l.index, l.value), 0);
        EXPECT_EQ(GetWindowLongPtrW(w, l.index), l.value);
    }
    SetLastError(ERROR_SUCCESS);
    // A long takes 8 bytes, so the last valid start is DLGWINDOWEXTRA - 8. One byte further on,
    // the slot would end beyond the extra bytes.
    EXPECT_EQ(GetWindowLongPtrW(w, DLGWINDOWEXTRA - 7), 0);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_INDEX});

    Seen().clear();
    // The call answers the old style, and WS_OVERLAPPED is 0. Success therefore looks like failure
    // unless the error is checked too.
    EXPECT_EQ(static_cast<DWORD>(SetWindowLongPtrW(w, GWL_STYLE, WS_POPUP | WS_BORDER)),
              WS_OVERLAPPED);
    EXPECT_EQ(MessagesOf(w), (std::vector<UINT>{WM_STYLECHANGING, WM_STYLECHANGED}));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(w, GWL_STYLE)), WS_POPUP | WS_BORDER);

    // The default procedure keeps the font it is given.
    const auto font = reinterpret_cast<HFONT>(static_cast<uintptr_t>(0xF0F0));
    // The handle is made up. That is enough here because the font is stored and handed back, not
    // drawn with.
    EXPECT_EQ(SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE), 0);
    EXPECT_EQ(SendMessageW(w, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font));

    // Texts pass through WM_SETTEXT and WM_GETTEXT.
    Seen().clear();
    EXPECT_TRUE(SetWindowTextW(w, u"Layout"));
    EXPECT_EQ(GetWindowTextLengthW(w), 6);
    WCHAR text[4] = {};
    // Four places hold three characters and the terminator.
    EXPECT_EQ(GetWindowTextW(w, text, 4), 3);
    EXPECT_EQ(std::u16string(text), u"Lay");
    // One message for each of the three calls, in the order they were made, which is what lets a
    // procedure answer for its own text.
    EXPECT_EQ(MessagesOf(w), (std::vector<UINT>{WM_SETTEXT, WM_GETTEXTLENGTH, WM_GETTEXT}));
}

// Two subclasses over the probe, each adding its mark to the answer on the way back.
WNDPROC g_below1 = nullptr;
// A window procedure has no argument for its own context, so the procedures below are kept in
// globals. They are filled once SetWindowLongPtrW has returned, and a message arriving before that
// would be passed to a null or outdated procedure.
WNDPROC g_below2 = nullptr;
LRESULT CALLBACK Sub1(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    // The lower procedure answers first and the mark is added afterwards. Other messages pass
    // through with their answer unchanged, which window creation and default handling depend on.
    return CallWindowProcW(g_below1, w, m, wp, lp) + (m == WM_USER ? 10 : 0);
}
LRESULT CALLBACK Sub2(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    return CallWindowProcW(g_below2, w, m, wp, lp) + (m == WM_USER ? 100 : 0);
}

TEST(WindowTreeTest, ATwoLevelSubclassChainPassesEachMessageDown)
{
    CProbeClass probe;
    QvTest::Handler() = [](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
        *r = 1;
        // The answer is written for any message, but ProbeProc uses it only when true is returned.
        return m == WM_USER;
    };
    const HWND w = probe.Make(nullptr, WS_OVERLAPPED, {0, 0, 10, 10});
    g_below1 = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Sub1)));
    EXPECT_EQ(g_below1, &QvTest::ProbeProc);
    g_below2 = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Sub2)));
    // The second subclass receives the first one as its lower procedure, not the class's; this is
    // what links the chain.
    EXPECT_EQ(g_below2, &Sub1);
    Seen().clear();
    // 1 from the handler, 10 from Sub1 and 100 from Sub2. Any procedure left out or called twice
    // would change the sum.
    EXPECT_EQ(SendMessageW(w, WM_USER, 0, 0), 111);
    // Three procedures ran, but the probe at the bottom recorded the message once.
    EXPECT_EQ(MessagesOf(w), std::vector<UINT>{WM_USER});
    // Unhooking the upper one leaves the lower one in place.
    SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_below2));
    // 1 and 10: Sub2 is out of the chain. Putting back its saved procedure works because it was
    // the uppermost; done from the middle, it would cut off the one above.
    EXPECT_EQ(SendMessageW(w, WM_USER, 0, 0), 11);
    // Subclassing changed this window alone. The class keeps its procedure, and new windows start
    // with it.
    EXPECT_EQ(GetClassLongPtrW(w, GCLP_WNDPROC), reinterpret_cast<ULONG_PTR>(&QvTest::ProbeProc));
}

TEST(WindowTreeTest, RectanglesMapBetweenClientAreasAndTheScreen)
{
    CProbeClass probe;
    // A captioned top-level window: frame 3, caption 23 at 96 dots per inch.
    const HWND top = probe.Make(nullptr, WS_CAPTION | WS_VISIBLE, {100, 50, 500, 350});
    const HWND child = probe.Make(top, kChild | WS_BORDER, {10, 20, 110, 50}, 5);
    RECT r{};
    ASSERT_TRUE(GetWindowRect(top, &r));
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}),
              (std::vector<LONG>{100, 50, 500, 350}));
    ASSERT_TRUE(GetClientRect(top, &r));
    // The window is 400 by 300: 400 - 2 * 3 = 394, and 300 - 2 * 3 - 23 = 271.
    EXPECT_EQ((std::vector<LONG>{r.right, r.bottom}), (std::vector<LONG>{394, 271}));
    ASSERT_TRUE(GetWindowRect(child, &r));
    // The child's place counts from the parent's client area: 100 + 3 + 10 = 113 across and 50 + 3
    // + 23 + 20 = 96 down.
    EXPECT_EQ((std::vector<LONG>{r.left, r.top}), (std::vector<LONG>{113, 96}));
    POINT p{114, 97};
    ASSERT_TRUE(ScreenToClient(child, &p)); // inside the child's one-pixel border
    EXPECT_EQ((std::vector<LONG>{p.x, p.y}), (std::vector<LONG>{0, 0}));
    POINT pts[2] = {{0, 0}, {5, 5}};
    const int shift = MapWindowPoints(child, top, pts, 2);
    // The shift is packed as two signed words, so the cast to SHORT is needed to read a shift to
    // the left or upwards. Here it is the child's place plus its border: 10 + 1, and 20 + 1 in the
    // high word.
    EXPECT_EQ(static_cast<SHORT>(LOWORD(static_cast<DWORD>(shift))), 11);
    EXPECT_EQ(static_cast<SHORT>(HIWORD(static_cast<DWORD>(shift))), 21);
    // 5 + 11 = 16 and 5 + 21 = 26.
    EXPECT_EQ((std::vector<LONG>{pts[1].x, pts[1].y}), (std::vector<LONG>{16, 26}));

    // Hit testing skips what the flags say.
    const HWND hidden = probe.Make(top, WS_CHILD, {0, 0, 50, 50}, 6);
    // A new child goes below its siblings, so the hidden one is raised; otherwise CWP_ALL would
    // meet the visible child first. The zeros are ignored because of the two flags.
    SetWindowPos(hidden, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    const struct
    {
        UINT flags;
        HWND found;
    } hits[] = {{CWP_ALL, hidden}, {CWP_SKIPINVISIBLE, child}};
    for (const auto& h : hits)
        EXPECT_EQ(ChildWindowFromPointEx(top, POINT{20, 25}, h.flags), h.found);
    EnableWindow(child, FALSE);
    // The point lies in both children, one hidden and one now disabled. With both skipped, the
    // parent itself is the answer.
    EXPECT_EQ(ChildWindowFromPointEx(top, POINT{20, 25}, CWP_SKIPINVISIBLE | CWP_SKIPDISABLED),
              top);
    // Outside the parent's client area the answer is null, not the parent.
    EXPECT_EQ(ChildWindowFromPointEx(top, POINT{-1, 25}, CWP_ALL), nullptr);
    // In screen coordinates the hidden child also covers this point and is passed over, while the
    // disabled one is still found.
    EXPECT_EQ(WindowFromPoint(POINT{120, 100}), child);
}

TEST(WindowTreeTest, SetWindowPosLetsTheProcedureChangeThePlaceAndReportsTheSize)
{
    CProbeClass probe;
    const HWND top = probe.Make(nullptr, WS_OVERLAPPED | WS_VISIBLE, {0, 0, 300, 300});
    const HWND a = probe.Make(top, kChild, {0, 0, 10, 10}, 1);
    const HWND b = probe.Make(top, kChild, {0, 0, 10, 10}, 2);
    // The handler changes the width and still returns false, so the default procedure runs as
    // well. It does so for any window and any change of position while it is set.
    QvTest::Handler() = [](HWND, UINT m, WPARAM, LPARAM l, LRESULT*) {
        if (m == WM_WINDOWPOSCHANGING)
            reinterpret_cast<WINDOWPOS*>(l)->cx = 77;
        return false;
    };
    Seen().clear();
    ASSERT_TRUE(SetWindowPos(a, HWND_BOTTOM, 5, 6, 40, 30, 0));
    EXPECT_EQ(MessagesOf(a), (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_NCCALCSIZE,
                                                WM_WINDOWPOSCHANGED, WM_SIZE, WM_MOVE}));
    const auto size = std::find_if(Seen().begin(), Seen().end(),
                                   [](const auto& s) { return s.message == WM_SIZE; });
    // 77 is the width written by the handler in place of the 40 asked for; the height of 30 is
    // untouched. The size reported is the one that took effect.
    EXPECT_EQ(size->lParam, MAKELPARAM(77, 30));
    EXPECT_EQ(GetWindow(top, GW_CHILD), b); // a went to the bottom
    Seen().clear();
    // Nothing moves or changes size; SWP_FRAMECHANGED alone brings WM_NCCALCSIZE. SWP_NOSIZE keeps
    // the handler's width out, so there is no WM_SIZE.
    ASSERT_TRUE(SetWindowPos(a, nullptr, 0, 0, 0, 0,
                             SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED));
    EXPECT_EQ(MessagesOf(a),
              (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED}));
    Seen().clear();
    // ShowWindow answers whether the window was visible before, as any nonzero value, so the check
    // is against FALSE and not for TRUE.
    EXPECT_FALSE(ShowWindow(a, SW_HIDE) == FALSE);
    EXPECT_FALSE(IsWindowVisible(a));
    EXPECT_EQ(MessagesOf(a),
              (std::vector<UINT>{WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED}));
    ShowWindow(top, SW_HIDE);
    // This child was not hidden itself; visibility is judged over the whole line of parents.
    EXPECT_FALSE(IsWindowVisible(b)); // a hidden parent hides its children
}

// The list travels as an LPARAM and must outlive the enumeration, which is finished when
// EnumChildWindows returns. Answering FALSE would stop it early.
BOOL CALLBACK Collect(HWND window, LPARAM list)
{
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

TEST(WindowTreeTest, FindingEnumeratingAndProperties)
{
    CProbeClass probe;
    const HWND top = probe.Make(nullptr, WS_OVERLAPPED, {0, 0, 100, 100}, 0, u"Top");
    const HWND a = probe.Make(top, kChild, {0, 0, 1, 1}, 1, u"one");
    const HWND a1 = probe.Make(a, kChild, {0, 0, 1, 1}, 2, u"inner");
    const HWND b = probe.Make(top, kChild, {0, 0, 1, 1}, 3, u"two");
    std::vector<HWND> all;
    EXPECT_TRUE(EnumChildWindows(top, Collect, reinterpret_cast<LPARAM>(&all)));
    // Descendants of every level are listed, each child followed by its own children before the
    // next sibling.
    EXPECT_EQ(all, (std::vector<HWND>{a, a1, b}));
    EXPECT_EQ(FindWindowExW(top, nullptr, u"probe", u"two"), b);
    // With neither class nor text given, the next sibling after the one named is the match.
    EXPECT_EQ(FindWindowExW(top, a, nullptr, nullptr), b);
    EXPECT_EQ(FindWindowW(u"Probe", u"Top"), top);
    // IsChild looks through all levels, but siblings do not count.
    EXPECT_TRUE(IsChild(top, a1));
    EXPECT_FALSE(IsChild(a, b));
    EXPECT_EQ(GetAncestor(a1, GA_ROOT), top);
    EXPECT_EQ(GetWindowLongPtrW(a1, GWLP_ID), 2);

    // An owned window: GetParent answers the owner, GA_PARENT does not.
    const HWND owned = probe.Make(a1, WS_POPUP, {0, 0, 1, 1});
    // The owner asked for was a1, a child. Ownership is held by top-level windows, so it went to
    // a1's root.
    EXPECT_EQ(GetParent(owned), top);
    EXPECT_EQ(GetAncestor(owned, GA_PARENT), nullptr);
    EXPECT_EQ(GetWindow(owned, GW_OWNER), top);

    const auto data = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0xBEEF));
    EXPECT_TRUE(SetPropW(a, u"QvSheet", data));
    // An integer atom serves as a property's name beside a string, and the two are kept as
    // separate entries.
    EXPECT_TRUE(SetPropW(a, MAKEINTRESOURCEW(0xC123), data));
    EXPECT_EQ(GetPropW(a, u"qvsheet"), data);
    // Removal hands back the stored value, which gives the caller the chance to free what it
    // stands for.
    EXPECT_EQ(RemovePropW(a, MAKEINTRESOURCEW(0xC123)), data);
    EXPECT_EQ(GetPropW(a, MAKEINTRESOURCEW(0xC123)), nullptr);

    // Only its own thread destroys a window.
    const HWND foreign = QvEmu::AddWindow({nullptr, u"App", u"", nullptr, u"", 0, 77});
    EXPECT_FALSE(DestroyWindow(foreign));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_ACCESS_DENIED});

    // Destroying the owner takes the owned window with it.
    ASSERT_TRUE(DestroyWindow(top));
    // The popup was no child of the destroyed window, so it is the owner's link that took it
    // along.
    EXPECT_FALSE(IsWindow(owned));
    // The child carrying the property was destroyed too, and the property went with it.
    EXPECT_EQ(GetPropW(a, u"QvSheet"), nullptr);
}

} // namespace
