// Trackbars, up-downs and tab controls as a user and their parent see them: the scroll codes of
// keys and drags, an up-down refused by its parent and its buddy's text, a refused tab change.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/emu/EmuMachine.h"
#include "tests/platform/commctrl/CommonControlProbe.h"

using namespace QvTest;

namespace {

// The scroll messages the parent got from the control: (message, code, position).
struct CScroll
{
    UINT message;
    int code;
    // Zero for codes that carry no position, such as line, page and end messages; there the test
    // has to ask the control itself.
    int pos;
    bool operator==(const CScroll&) const = default;
};

std::vector<CScroll> Scrolls(HWND parent, HWND control)
{
    // Reads the whole log, so a test clears Seen() just before the action it wants to look at.
    // lParam names the sending control, which keeps another control's messages out.
    std::vector<CScroll> out;
    for (const CSeen& s : Seen())
        if (s.window == parent && (s.message == WM_HSCROLL || s.message == WM_VSCROLL) &&
            reinterpret_cast<HWND>(s.lParam) == control)
            out.push_back({s.message, LOWORD(static_cast<DWORD>(s.wParam)),
                           static_cast<short>(HIWORD(static_cast<DWORD>(s.wParam)))});
    return out;
}

} // namespace

TEST(ControlBarsTest, TrackbarCodesFromKeysAndADrag)
{
    CControlParent f;
    const HWND bar = f.Make(TRACKBAR_CLASSW, TBS_AUTOTICKS, RECT{10, 10, 230, 50});
    (void)SendMessageW(bar, TBM_SETRANGEMIN, FALSE, 0);
    (void)SendMessageW(bar, TBM_SETRANGEMAX, TRUE, 10);
    (void)SendMessageW(bar, TBM_SETPAGESIZE, 0, 3);
    (void)SendMessageW(bar, TBM_SETLINESIZE, 0, 1);
    (void)SendMessageW(bar, TBM_SETTICFREQ, 2, 0);
    (void)SendMessageW(bar, TBM_SETPOS, TRUE, 5);
    EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 5);
    (void)SendMessageW(bar, TBM_SETPOS, TRUE, 40); // clamped to the range
    EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 10);
    (void)SendMessageW(bar, TBM_SETPOS, TRUE, 5);
    // Pressed keys go to the focus window. The messages this causes are pumped now so they do not
    // mix with the first case.
    ASSERT_TRUE(QvEmu::FocusWindow(bar));
    (void)QvEmu::PumpMessages();
    struct CCase
    {
        UINT key;
        int code;
        int pos;
    };
    // Each case starts where the one before ended. From 5: right 6, left 5, a page of 3 up to 8
    // and back to 5, then the ends 10 and 0. The last key cannot move below 0, yet the parent is
    // still told.
    const CCase cases[] = {
        {VK_RIGHT, TB_LINEDOWN, 6}, {VK_LEFT, TB_LINEUP, 5}, {VK_NEXT, TB_PAGEDOWN, 8},
        {VK_PRIOR, TB_PAGEUP, 5},   {VK_END, TB_BOTTOM, 10}, {VK_HOME, TB_TOP, 0},
        {VK_UP, TB_LINEUP, 0},
    };
    for (const CCase& c : cases) {
        Seen().clear();
        ASSERT_TRUE(QvEmu::PressKey(c.key));
        (void)QvEmu::PumpMessages();
        EXPECT_EQ(Scrolls(f.parent, bar),
                  (std::vector<CScroll>{{WM_HSCROLL, c.code, 0}, {WM_HSCROLL, TB_ENDTRACK, 0}}))
            << c.key;
        EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), c.pos) << c.key;
    }
    Seen().clear();
    ASSERT_TRUE(QvEmu::DragTrackbarThumb(bar, 7));
    const std::vector<CScroll> drag = Scrolls(f.parent, bar);
    // Guards the indexes below, which reach back three entries from the end.
    ASSERT_GE(drag.size(), 3u);
    // All but the last two entries are tracking steps. Writing i + 2 on the left avoids
    // subtracting from an unsigned size.
    for (size_t i = 0; i + 2 < drag.size(); ++i)
        EXPECT_EQ(drag[i].code, TB_THUMBTRACK);
    EXPECT_EQ(drag[drag.size() - 3].pos, 7);
    EXPECT_EQ(drag[drag.size() - 2], (CScroll{WM_HSCROLL, TB_THUMBPOSITION, 7}));
    EXPECT_EQ(drag.back(), (CScroll{WM_HSCROLL, TB_ENDTRACK, 0}));
    EXPECT_EQ(QvEmu::ReadRange(bar).pos, 7);
    // A click on the channel beyond the thumb pages toward it.
    Seen().clear();
    RECT thumb{};
    (void)SendMessageW(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    // Far enough right to miss the thumb, so the click lands on the channel.
    POINT p{thumb.right + 30, (thumb.top + thumb.bottom) / 2};
    (void)ClientToScreen(bar, &p);
    ASSERT_TRUE(QvEmu::ClickAt(p));
    (void)QvEmu::PumpMessages();
    EXPECT_EQ(Scrolls(f.parent, bar),
              (std::vector<CScroll>{{WM_HSCROLL, TB_PAGEDOWN, 0}, {WM_HSCROLL, TB_ENDTRACK, 0}}));
    // One page of 3 from the dragged position: 7 + 3 = 10.
    EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 10);
}

// A range over the whole of int: every step, drag and drawing stays inside it.
TEST(ControlBarsTest, ATrackbarOverTheWholeIntRangeMovesToBothEnds)
{
    CControlParent f;
    const HWND bar = f.Make(TRACKBAR_CLASSW, TBS_AUTOTICKS, RECT{10, 10, 230, 50});
    (void)SendMessageW(bar, TBM_SETRANGEMIN, FALSE, INT_MIN);
    (void)SendMessageW(bar, TBM_SETRANGEMAX, TRUE, INT_MAX);
    (void)SendMessageW(bar, TBM_SETPAGESIZE, 0, 1000);
    (void)SendMessageW(bar, TBM_SETPOS, TRUE, INT_MAX - 10);
    ASSERT_TRUE(QvEmu::FocusWindow(bar));
    (void)QvEmu::PumpMessages();
    // Each step would leave the range of int if it were added before clamping: INT_MAX - 10 plus a
    // page of 1000, or INT_MIN minus 1. The keys run in order, each from the position the last one
    // left.
    const struct
    {
        UINT key;
        int pos;
    } steps[] = {{VK_NEXT, INT_MAX}, {VK_HOME, INT_MIN}, {VK_PRIOR, INT_MIN},
                 {VK_LEFT, INT_MIN}, {VK_END, INT_MAX},  {VK_RIGHT, INT_MAX}};
    for (const auto& step : steps) {
        ASSERT_TRUE(QvEmu::PressKey(step.key));
        (void)QvEmu::PumpMessages();
        EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), step.pos) << step.key;
    }
    RECT thumb{};
    (void)SendMessageW(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    RECT client{};
    (void)GetClientRect(bar, &client);
    EXPECT_LE(thumb.right, client.right) << "the thumb at the top end stays on the bar";
    ASSERT_TRUE(QvEmu::DragTrackbarThumb(bar, 0));
    const int middle = static_cast<int>(SendMessageW(bar, TBM_GETPOS, 0, 0));
    // One pixel stands for a wide span: 2^32 positions over at most 220 pixels is over 19 million
    // each, so a drag to 0 can only come close. The bound of about 43 million allows roughly two
    // pixels either way.
    EXPECT_LT(middle, INT_MAX / 50);
    EXPECT_GT(middle, INT_MIN / 50);
}

TEST(ControlBarsTest, AnUpDownAsksItsParentFirstAndShowsItsPositionInItsBuddy)
{
    CControlParent f;
    const HWND edit = f.Make(u"Edit", WS_BORDER | ES_NUMBER, RECT{10, 10, 90, 32}, 20);
    const HWND spin = f.Make(UPDOWN_CLASSW, UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS,
                             RECT{0, 0, 16, 22}, 21);
    // Returns the previous buddy, and there was none.
    EXPECT_EQ(SendMessageW(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0), 0);
    (void)SendMessageW(spin, UDM_SETRANGE32, 1, 999);
    // Returns the position before the call, which is 1, the lower end of the range just set.
    EXPECT_EQ(SendMessageW(spin, UDM_SETPOS32, 0, 998), 1);
    // Aligned right: the pair keeps the buddy's old width.
    RECT e{}, s{};
    (void)GetWindowRect(edit, &e);
    (void)GetWindowRect(spin, &s);
    EXPECT_EQ(e.right, s.left);
    // The edit was made from 10 to 90, 80 wide. The up-down takes its room out of that width
    // instead of adding to it.
    EXPECT_EQ(s.right - e.left, 80);
    EXPECT_EQ(QvEmu::ReadRange(spin).buddyText, u"998");
    // Drops what the setup caused, so the click's own messages are all that is left to compare.
    f.notes.clear();
    Seen().clear();
    ASSERT_TRUE(QvEmu::ClickUpDown(spin, true));
    ASSERT_EQ(f.Codes(), (std::vector<UINT>{UDN_DELTAPOS}));
    EXPECT_EQ(f.notes[0].pos, 998); // before the change
    EXPECT_EQ(f.notes[0].delta, 1);
    // The change is reported with the new position, 999, while the notification before it still
    // carried 998.
    EXPECT_EQ(Scrolls(f.parent, spin), (std::vector<CScroll>{{WM_VSCROLL, SB_THUMBPOSITION, 999},
                                                             {WM_VSCROLL, SB_ENDSCROLL, 0}}));
    EXPECT_EQ(QvEmu::ReadRange(spin).buddyText, u"999");
    ASSERT_TRUE(QvEmu::ClickUpDown(spin, true)); // at the top: stays
    // Without UDS_WRAP a step past the upper end stops there instead of going round to 1.
    EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, 0), 999);

    // Refused: no change, no scroll message, the buddy untouched.
    f.answer = [](const CNote& n) { return LRESULT{n.code == UDN_DELTAPOS ? 1 : 0}; };
    Seen().clear();
    ASSERT_TRUE(QvEmu::ClickUpDown(spin, false));
    // The end message still comes when the button is let go; what a refusal takes away is
    // SB_THUMBPOSITION.
    EXPECT_EQ(Scrolls(f.parent, spin), (std::vector<CScroll>{{WM_VSCROLL, SB_ENDSCROLL, 0}}));
    EXPECT_EQ(QvEmu::ReadRange(spin).buddyText, u"999");
    // The rule is lifted so that the arrow key further down can change the position again.
    f.answer = nullptr;

    // The buddy's text is the position; a text that is no number in range is an error.
    (void)SetWindowTextW(edit, u"1,234");
    BOOL error = FALSE;
    // On an error the control answers with its last good position, so the flag is the only sign
    // that the text was not used.
    EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error)), 999);
    EXPECT_TRUE(error);
    (void)SetWindowTextW(edit, u"42");
    // The position follows the text the user typed, with no message to the up-down in between.
    EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error)), 42);
    EXPECT_FALSE(error);
    // The buddy's Down arrow spins with UDS_ARROWKEYS.
    ASSERT_TRUE(QvEmu::FocusWindow(edit));
    ASSERT_TRUE(QvEmu::PressKey(VK_DOWN));
    (void)QvEmu::PumpMessages();
    // 42 - 1: the step starts from the typed text, not from the 999 held before.
    EXPECT_EQ(QvEmu::ReadRange(spin).buddyText, u"41");

    // Without UDS_SETBUDDYINT the buddy's text stays.
    const HWND quiet = f.Make(UPDOWN_CLASSW, 0, RECT{100, 10, 116, 32}, 22);
    const HWND other = f.Make(u"Edit", WS_BORDER, RECT{120, 10, 180, 32}, 23);
    (void)SetWindowTextW(other, u"text");
    (void)SendMessageW(quiet, UDM_SETBUDDY, reinterpret_cast<WPARAM>(other), 0);
    (void)SendMessageW(quiet, UDM_SETRANGE32, 0, 10);
    ASSERT_TRUE(QvEmu::ClickUpDown(quiet, true));
    // The position went from 0 to 1, so the click worked and only the text was left alone.
    EXPECT_EQ(QvEmu::ReadRange(quiet).pos, 1);
    EXPECT_EQ(QvEmu::ReadRange(quiet).buddyText, u"text");
}

TEST(ControlBarsTest, ATabChangeAsksTheParentWhichMayRefuseIt)
{
    CControlParent f;
    const HWND tabs = f.Make(WC_TABCONTROLW, 0, RECT{10, 10, 300, 200});
    for (const char16_t* text : {u"Basic", u"Paper", u"Finishing"}) {
        TCITEMW item{};
        // The index 9 in the insert below is past the end each time, which appends; the tabs
        // therefore keep the order of the list.
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<LPWSTR>(text);
        (void)SendMessageW(tabs, TCM_INSERTITEMW, 9, reinterpret_cast<LPARAM>(&item));
    }
    TCITEMW bad{};
    // An item with this mask bit is refused with -1 and adds no tab, as the three texts below
    // confirm.
    bad.mask = 0x0100u;
    EXPECT_EQ(SendMessageW(tabs, TCM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&bad)), -1);
    EXPECT_EQ(QvEmu::ReadTabs(tabs).texts,
              (std::vector<std::u16string>{u"Basic", u"Paper", u"Finishing"}));
    // The first tab inserted became the current one without being selected.
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(SendMessageW(tabs, TCM_SETCURSEL, 7, 0), -1);
    // FALSE turns the whole control's rectangle into the page area below the tabs. TRUE does the
    // reverse, so applying both must lead back to the start.
    RECT page{0, 0, 290, 190};
    (void)SendMessageW(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&page));
    RECT tab{};
    ASSERT_TRUE(SendMessageW(tabs, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&tab)));
    EXPECT_GE(page.top, tab.bottom);
    RECT back = page;
    (void)SendMessageW(tabs, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&back));
    EXPECT_EQ(back.top, 0);
    EXPECT_EQ(back.right, 290);

    f.answer = [](const CNote& n) { return LRESULT{n.code == TCN_SELCHANGING ? 1 : 0}; };
    ASSERT_TRUE(QvEmu::ClickTab(tabs, 2));
    // The notes were not cleared since the control was made, so this also shows that the setup
    // above notified nobody. The refusal stops the sequence before TCN_SELCHANGE.
    EXPECT_EQ(f.Codes({NM_CLICK}), (std::vector<UINT>{TCN_SELCHANGING}));
    EXPECT_EQ(QvEmu::ReadTabs(tabs).current, 0);
    f.answer = nullptr;
    f.notes.clear();
    ASSERT_TRUE(QvEmu::ClickTab(tabs, 2));
    EXPECT_EQ(f.Codes({NM_CLICK}), (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE}));
    EXPECT_EQ(QvEmu::ReadTabs(tabs).current, 2);
    f.notes.clear();
    // No focus is set here: the clicks have left it on the tabs, as the key's notifications show.
    ASSERT_TRUE(QvEmu::PressKey(VK_LEFT));
    (void)QvEmu::PumpMessages();
    EXPECT_EQ(f.Codes(), (std::vector<UINT>{TCN_KEYDOWN, TCN_SELCHANGING, TCN_SELCHANGE}));
    EXPECT_EQ(QvEmu::ReadTabs(tabs).current, 1);
    // Setting it by message tells nobody.
    f.notes.clear();
    // Returns the tab that was current before, the one the arrow key moved to.
    EXPECT_EQ(SendMessageW(tabs, TCM_SETCURSEL, 0, 0), 1);
    EXPECT_TRUE(f.notes.empty());
}
