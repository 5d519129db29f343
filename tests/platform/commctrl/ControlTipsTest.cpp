// Tooltips and date pickers as a user and their parent see them: a callback tip's text asked
// when the tip is due on the machine's clock and again on each update, tool records of unknown
// sizes refused, and a date picker's fields changed by keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/WinTime.h"
#include "platform/emu/EmuMachine.h"
#include "tests/platform/commctrl/CommonControlProbe.h"

using namespace QvTest;

namespace {

// These tests drive a tooltip and two date pickers through messages, simulated input and a clock
// they set by hand, so that delays are exact and nothing really waits. The tooltip test moves the
// clock to fixed offsets from kStart and pumps messages after each step, since the tip only shows
// or pops then. Its parent's handler supplies the text and counts the requests. The date picker
// test changes the date by message and by key, and compares the shown text, the recorded
// notifications and the date read back.
constexpr uint64_t kStart = 133500000000000000ull;
// Offsets in milliseconds are scaled by this, so 500 * kMs moves the clock 5,000,000 units on from
// kStart.
constexpr uint64_t kMs = 10000;

// TTF_IDISHWND makes uId a window handle, and TTF_SUBCLASS lets the tip watch that window's mouse
// messages itself. The owner and uId together identify the tool in later messages. The size can be
// forged to test refusals.
TOOLINFOW WindowTool(HWND owner, HWND tool, LPWSTR text, UINT size = sizeof(TOOLINFOW))
{
    TOOLINFOW info{};
    info.cbSize = size;
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = owner;
    info.uId = reinterpret_cast<UINT_PTR>(tool);
    info.lpszText = text;
    return info;
}

} // namespace

TEST(ControlTipsTest, ACallbackTipAsksForItsTextWhenItIsDueAndOnEachUpdate)
{
    // The clock is fixed before the mouse moves, because the delay is measured from the moment the
    // cursor enters the tool.
    QvEmu::SetClock(kStart);
    CControlParent f;
    const HWND button = f.Make(u"Button", 0, RECT{20, 20, 120, 44}, 30);
    const HWND tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, u"",
                                     WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, f.parent,
                                     nullptr, nullptr, nullptr);
    ASSERT_NE(tip, nullptr);
    // The message returns the previous maximum width, which is -1 while none has been set.
    EXPECT_EQ(SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, 200), -1);
    // Records of an unknown size fail; the system's two sizes and the first one are taken.
    for (UINT size : {0u, 48u, 60u, 80u}) {
        TOOLINFOW bad = WindowTool(f.parent, button, LPSTR_TEXTCALLBACKW, size);
        EXPECT_FALSE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&bad))) << size;
    }
    TOOLINFOW info = WindowTool(f.parent, button, LPSTR_TEXTCALLBACKW, TTTOOLINFOW_V2_SIZE);
    ASSERT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)));
    EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1);

    int asked = 0;
    std::u16string answer = u"Copies to print";
    // The handler captures by reference, so assigning a new answer changes the next reply. It
    // returns false for whatever is not a WM_NOTIFY to the parent, leaving that to the normal
    // handling.
    Handler() = [&](HWND w, UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
        if (w != f.parent || message != WM_NOTIFY)
            return false;
        auto* note = reinterpret_cast<NMTTDISPINFOW*>(lParam);
        if (note->hdr.code == TTN_GETDISPINFOW) {
            EXPECT_EQ(note->hdr.hwndFrom, tip);
            EXPECT_EQ(note->hdr.idFrom, reinterpret_cast<UINT_PTR>(button));
            ++asked;
            // szText is a fixed array of 80 characters, so an answer must stay shorter than that.
            // "Copies to print" takes 15 plus the NUL written below.
            std::copy(answer.begin(), answer.end(), note->szText);
            note->szText[answer.size()] = 0;
        }
        *result = 0;
        return true;
    };
    RECT r{};
    (void)GetWindowRect(button, &r);
    QvEmu::MoveMouse(POINT{r.left + 10, r.top + 10});
    (void)QvEmu::PumpMessages();
    EXPECT_EQ(asked, 0); // not yet due
    EXPECT_EQ(QvEmu::ShownTipText(tip), u"");
    // At 499 ms the tip is one millisecond short of its delay and must not have asked; at 500 ms
    // it asks exactly once.
    QvEmu::SetClock(kStart + 499 * kMs);
    (void)QvEmu::PumpMessages();
    EXPECT_EQ(asked, 0);
    QvEmu::SetClock(kStart + 500 * kMs);
    (void)QvEmu::PumpMessages();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(QvEmu::ShownTipText(tip), u"Copies to print");
    EXPECT_TRUE(IsWindowVisible(tip));
    // Each update asks again; a moving cursor on the same tool does not.
    answer = u"Copies: 1 to 999";
    (void)SendMessageW(tip, TTM_UPDATE, 0, 0);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(QvEmu::ShownTipText(tip), u"Copies: 1 to 999");
    QvEmu::MoveMouse(POINT{r.left + 12, r.top + 10});
    (void)QvEmu::PumpMessages();
    EXPECT_EQ(asked, 2);
    // A fixed text replaces the callback.
    TOOLINFOW text = WindowTool(f.parent, button, const_cast<LPWSTR>(u"Fixed"));
    (void)SendMessageW(tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&text));
    // The record names the same owner and button as the added tool, so it replaces that tool's
    // text. The count stays at 2 because a fixed text needs no request.
    EXPECT_EQ(QvEmu::ShownTipText(tip), u"Fixed");
    EXPECT_EQ(asked, 2);
    (void)SendMessageW(tip, TTM_POP, 0, 0);
    EXPECT_EQ(QvEmu::ShownTipText(tip), u"");
    EXPECT_FALSE(IsWindowVisible(tip));
    // The tip pops by itself after its automatic delay.
    QvEmu::MoveMouse(POINT{r.left - 5, r.top - 5});
    (void)QvEmu::PumpMessages();
    // Leaving the button and coming back starts a new delay. The clock still stands at 500 ms, so
    // the tip is due at 1000 ms and is showing by 1100 ms.
    QvEmu::MoveMouse(POINT{r.left + 10, r.top + 10});
    (void)QvEmu::PumpMessages();
    QvEmu::SetClock(kStart + 1100 * kMs);
    (void)QvEmu::PumpMessages();
    EXPECT_EQ(QvEmu::ShownTipText(tip), u"Fixed");
    // This is 5100 ms after the last check found the tip showing, long enough for its automatic
    // delay to run out.
    QvEmu::SetClock(kStart + 6200 * kMs);
    (void)QvEmu::PumpMessages();
    EXPECT_EQ(QvEmu::ShownTipText(tip), u"");
    // Inactive, or without the tool, nothing shows.
    (void)SendMessageW(tip, TTM_ACTIVATE, FALSE, 0);
    QvEmu::MoveMouse(POINT{r.left + 14, r.top + 10});
    // 1800 ms pass with the cursor on the button, well over the 500 ms delay, so only the
    // deactivation can keep the tip away.
    QvEmu::SetClock(kStart + 8000 * kMs);
    (void)QvEmu::PumpMessages();
    EXPECT_EQ(QvEmu::ShownTipText(tip), u"");
    (void)SendMessageW(tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&text));
    EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 0);
    QvEmu::SetClock(0);
}

TEST(ControlTipsTest, ADatePickersFieldsChangeByKeysAndTellTheParent)
{
    CControlParent f;
    const HWND picker = f.Make(DATETIMEPICK_CLASSW, DTS_SHORTDATEFORMAT, RECT{10, 10, 200, 34});
    // The third field is the weekday, left at 0 although 28 February 2024 was a Wednesday; the set
    // must still succeed.
    SYSTEMTIME day{2024, 2, 0, 28, 9, 30, 0, 0};
    ASSERT_TRUE(SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&day)));
    EXPECT_EQ(QvEmu::ReadDatePicker(picker).text, u"2/28/2024");
    SYSTEMTIME bad = day;
    // February never has 30 days, so the set must fail and leave the shown date alone.
    bad.wDay = 30;
    EXPECT_FALSE(SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&bad)));
    EXPECT_FALSE(SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_NONE, 0)); // no DTS_SHOWNONE
    // Dates set by message, accepted or refused, do not notify the parent; only the user's changes
    // do.
    EXPECT_TRUE(f.notes.empty());
    // The quoted dots are literal text. The new format also puts the day first, which is why the
    // Up key below acts on the day.
    ASSERT_TRUE(SendMessageW(picker, DTM_SETFORMATW, 0,
                             reinterpret_cast<LPARAM>(u"dd'.'MM'.'yyyy")));
    EXPECT_EQ(QvEmu::ReadDatePicker(picker).text, u"28.02.2024");

    ASSERT_TRUE(QvEmu::FocusWindow(picker));
    (void)QvEmu::PumpMessages();
    f.notes.clear();
    ASSERT_TRUE(QvEmu::PressKey(VK_UP)); // the day: 29 in a leap year
    (void)QvEmu::PumpMessages();
    ASSERT_TRUE(QvEmu::PressKey(VK_UP)); // wraps to the first
    (void)QvEmu::PumpMessages();
    // The day wraps within its own field, 28 to 29 to 1, without carrying into the month.
    EXPECT_EQ(QvEmu::ReadDatePicker(picker).text, u"01.02.2024");
    ASSERT_TRUE(QvEmu::PressKey(VK_RIGHT));
    (void)QvEmu::PumpMessages();
    ASSERT_TRUE(QvEmu::TypeText(u"12"));
    (void)QvEmu::PumpMessages();
    EXPECT_EQ(QvEmu::ReadDatePicker(picker).text, u"01.12.2024");
    EXPECT_EQ(QvEmu::ReadDatePicker(picker).field, 1);
    // Four changes are one for each Up and one for each typed digit; moving to the month with
    // Right changes no date.
    EXPECT_EQ(f.Codes(), (std::vector<UINT>(4, DTN_DATETIMECHANGE)));
    SYSTEMTIME got{};
    EXPECT_EQ(SendMessageW(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&got)), GDT_VALID);
    EXPECT_EQ(got.wMonth, 12);
    EXPECT_EQ(got.wDay, 1);
    // The weekday is worked out from the new date, not kept from the 0 passed in earlier.
    EXPECT_EQ(got.wDayOfWeek, 0); // a Sunday
    EXPECT_EQ(SendMessageW(picker, DTM_GETSYSTEMTIME, 0, 0), GDT_ERROR);

    // With DTS_SHOWNONE the control accepts "no date", which the first picker refused, and reading
    // it then reports GDT_NONE.
    const HWND none = f.Make(DATETIMEPICK_CLASSW, DTS_SHOWNONE, RECT{10, 40, 200, 64}, 8);
    ASSERT_TRUE(SendMessageW(none, DTM_SETSYSTEMTIME, GDT_NONE, 0));
    EXPECT_EQ(SendMessageW(none, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&got)), GDT_NONE);
}
