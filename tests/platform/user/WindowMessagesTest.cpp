// Messages: sends within sends and their bound, posted against sent, the queue's order, timers on
// the machine's clock, quitting.
#include "platform/WinUser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <thread>
#include <vector>

#include "platform/WinSystem.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuWindows.h"
#include "tests/platform/user/WindowProbe.h"

namespace {

using QvTest::CProbeClass;
using QvTest::MessagesOf;
using QvTest::Seen;

constexpr uint64_t kStart = 133540924280000000ull; // a fixed FILETIME
// FILETIME counts in units of 100 nanoseconds, so one millisecond is 10000 of them.
constexpr uint64_t kMs = 10000;

TEST(WindowMessagesTest, SendsNestAndFailPastTheirBound)
{
    CProbeClass probe;
    const HWND w = probe.Make(nullptr, WS_OVERLAPPED, {0, 0, 10, 10});
    int deepest = 0;
    DWORD error = 0;
    // Each level sends to itself one deeper and adds 1 to the answer. At depth 200 the further
    // send fails with 0, so that level returns 1, the one above it 2, and the first 200.
    QvTest::Handler() = [&](HWND h, UINT m, WPARAM depth, LPARAM, LRESULT* r) {
        if (m != WM_USER)
            return false;
        deepest = std::max(deepest, static_cast<int>(depth));
        // Cleared before the send, so that an error found afterwards can only come from the sends
        // below this level.
        SetLastError(ERROR_SUCCESS);
        *r = SendMessageW(h, WM_USER, depth + 1, 0) + 1;
        if (GetLastError() == ERROR_STACK_OVERFLOW)
            error = ERROR_STACK_OVERFLOW;
        return true;
    };
    // A procedure sending to itself for ever is stopped at the bound, and each level answers.
    EXPECT_EQ(SendMessageW(w, WM_USER, 1, 0), 200);
    EXPECT_EQ(deepest, 200);
    EXPECT_EQ(error, DWORD{ERROR_STACK_OVERFLOW});
    // Afterwards sends work again.
    QvTest::Handler() = nullptr;
    EXPECT_EQ(SendMessageW(w, WM_GETTEXTLENGTH, 0, 0), 0);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_STACK_OVERFLOW}); // untouched by a good send
}

TEST(WindowMessagesTest, APostedMessageRunsAfterTheCurrentOneAndDiesWithItsWindow)
{
    CProbeClass probe;
    const HWND w = probe.Make(nullptr, WS_OVERLAPPED, {0, 0, 10, 10});
    const HWND gone = probe.Make(nullptr, WS_OVERLAPPED, {0, 0, 10, 10});
    // The post comes before the send, so the recorded order shows that a send runs at once while a
    // post waits for the queue, not that one was issued earlier.
    QvTest::Handler() = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT*) {
        if (m == WM_USER) {
            PostMessageW(h, WM_USER + 1, 0, 0);
            SendMessageW(h, WM_USER + 2, 0, 0);
        }
        return false;
    };
    ASSERT_TRUE(PostMessageW(gone, WM_USER + 3, 0, 0));
    ASSERT_TRUE(DestroyWindow(gone));
    Seen().clear();
    SendMessageW(w, WM_USER, 0, 0);
    EXPECT_EQ(MessagesOf(nullptr), (std::vector<UINT>{WM_USER, WM_USER + 2}));
    // Just the one post from the handler; the message posted to the destroyed window is no longer
    // there to be counted.
    EXPECT_EQ(QvEmu::PumpMessages(), 1u);
    EXPECT_EQ(MessagesOf(nullptr), (std::vector<UINT>{WM_USER, WM_USER + 2, WM_USER + 1}));

    // A queue nobody empties stops taking posts at its quota.
    int posted = 0;
    // The limit of 20000 only keeps the loop finite should no quota apply.
    while (posted < 20000 && PostMessageW(w, WM_USER + 6, 0, 0))
        ++posted;
    EXPECT_EQ(posted, 10000);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_NOT_ENOUGH_QUOTA});
    EXPECT_EQ(QvEmu::PumpMessages(), 10000u);
    EXPECT_TRUE(PostMessageW(w, WM_USER + 6, 0, 0));
}

TEST(WindowMessagesTest, PaintAndTimersComeOnlyWhenTheQueueIsEmpty)
{
    // The clock is set before the timer, so the timer falls due at exactly kStart + 100 ms, where
    // the clock is moved below.
    QvEmu::SetClock(kStart);
    CProbeClass probe;
    const HWND w = probe.Make(nullptr, WS_OVERLAPPED | WS_VISIBLE, {0, 0, 10, 10});
    ASSERT_EQ(SetTimer(w, 7, 100, nullptr), 7u);
    PostMessageW(w, WM_USER, 0, 0);
    PostMessageW(nullptr, WM_USER + 1, 0, 0);
    QvEmu::SetClock(kStart + 100 * kMs);
    Seen().clear();
    MSG msg{};
    std::vector<UINT> taken;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        taken.push_back(msg.message);
        // Dispatching is what validates the window. Without it WM_PAINT would be offered again and
        // again, and the loop would not end.
        DispatchMessageW(&msg);
    }
    EXPECT_EQ(taken, (std::vector<UINT>{WM_USER, WM_USER + 1, WM_PAINT, WM_TIMER}));
    // The thread's own message reached no window; the default procedure's BeginPaint drew the
    // frame and the background and validated the paint.
    EXPECT_EQ(MessagesOf(w),
              (std::vector<UINT>{WM_USER, WM_PAINT, WM_NCPAINT, WM_ERASEBKGND, WM_TIMER}));
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
    // A window filter takes only that window's messages.
    PostMessageW(nullptr, WM_USER + 4, 0, 0);
    EXPECT_FALSE(PeekMessageW(&msg, w, 0, 0, PM_NOREMOVE));
    // A window handle of -1 selects only messages posted to the thread with no window.
    EXPECT_TRUE(
        PeekMessageW(&msg, reinterpret_cast<HWND>(-1), WM_USER + 4, WM_USER + 4, PM_REMOVE));
    // WM_QUIT ends GetMessageW after the posted messages.
    PostQuitMessage(3);
    PostMessageW(w, WM_USER + 5, 0, 0);
    ASSERT_EQ(GetMessageW(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, UINT{WM_USER + 5});
    // WM_QUIT makes GetMessageW return FALSE, with the exit code given to PostQuitMessage in
    // wParam.
    EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.wParam, WPARAM{3});
}

TEST(WindowMessagesTest, AnotherThreadsPostsWakeAWaitingGetMessage)
{
    // Hands over the thread id only once the worker has a queue, since a post to a thread without
    // one fails.
    std::promise<DWORD> started;
    std::vector<WPARAM> got;
    std::thread worker([&] {
        MSG msg{};
        (void)PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE); // makes the queue
        started.set_value(GetCurrentThreadId());
        // Comparing with 0 ends the loop on WM_QUIT and also on the error result, -1, which a
        // plain truth test would take for a message.
        while (GetMessageW(&msg, nullptr, 0, 0) > 0)
            got.push_back(msg.wParam);
    });
    const DWORD id = started.get_future().get();
    for (WPARAM i = 1; i <= 3; ++i)
        ASSERT_TRUE(PostThreadMessageW(id, WM_USER, i, 0));
    ASSERT_TRUE(PostThreadMessageW(id, WM_QUIT, 0, 0));
    // After the join the worker no longer touches the vector, so it can be read without a lock.
    worker.join();
    EXPECT_EQ(got, (std::vector<WPARAM>{1, 2, 3}));
}

// Global because a timer procedure is given no pointer to a caller's data.
UINT g_procTicks = 0;
void CALLBACK CountTick(HWND, UINT, UINT_PTR, DWORD)
{
    ++g_procTicks;
}

TEST(WindowMessagesTest, TimersFireOnlyOnceTheClockHasPassed)
{
    QvEmu::SetClock(kStart);
    CProbeClass probe;
    const HWND w = probe.Make(nullptr, WS_OVERLAPPED, {0, 0, 10, 10});
    ASSERT_EQ(SetTimer(w, 1, 250, nullptr), 1u);
    const UINT_PTR free = SetTimer(nullptr, 0, 5, CountTick); // clamped to 10 ms
    ASSERT_NE(free, 0u);
    g_procTicks = 0;
    // The tick counts are running totals. However late it is, a timer fires once per pump and
    // counts its next period from then: the 10 ms timer fires at 10 and at 249, is next due at
    // 259, and so adds nothing at 250. It fires again at 499 and is not due at 500.
    const struct
    {
        uint64_t ms;
        size_t windowTicks;
        UINT procTicks;
    } steps[] = {{0, 0, 0},   {9, 0, 0},   {10, 0, 1},  {249, 0, 2},
                 {250, 1, 2}, {250, 1, 2}, {499, 1, 3}, {500, 2, 3}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.ms);
        QvEmu::SetClock(kStart + s.ms * kMs);
        QvEmu::PumpMessages();
        const std::vector<UINT> seen = MessagesOf(w);
        EXPECT_EQ(static_cast<size_t>(std::count(seen.begin(), seen.end(), UINT{WM_TIMER})),
                  s.windowTicks);
        EXPECT_EQ(g_procTicks, s.procTicks);
    }
    EXPECT_TRUE(KillTimer(w, 1));
    EXPECT_FALSE(KillTimer(w, 1));
    EXPECT_TRUE(KillTimer(nullptr, free));
    QvEmu::SetClock(kStart + 10000 * kMs);
    // Ten seconds later both timers would be long overdue, so an empty pump shows that killing
    // them worked.
    EXPECT_EQ(QvEmu::PumpMessages(), 0u);
    // A destroyed window's timers go with it.
    SetTimer(w, 2, 10, nullptr);
    DestroyWindow(w);
    EXPECT_FALSE(KillTimer(w, 2));
}

} // namespace
