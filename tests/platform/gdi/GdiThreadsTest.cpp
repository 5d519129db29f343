// Screen DCs taken and released on two threads at once: the stock objects, in every DC, and a
// font both threads select keep their selection counts. Also built under ThreadSanitizer
// (platform_tsan_tests).
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/WinGdi.h"
#include "platform/WinUser.h"

namespace {

TEST(GdiThreadsTest, ScreenDcsOnTwoThreadsKeepTheSelectionCounts)
{
    LOGFONTW lf{};
    lf.lfHeight = 12;
    HFONT font = CreateFontIndirectW(&lf);
    ASSERT_NE(font, nullptr);
    constexpr int kRounds = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([font] {
            for (int i = 0; i < kRounds; ++i) {
                HDC dc = GetDC(nullptr);
                if (dc == nullptr)
                    continue;
                SelectObject(dc, font);
                SelectObject(dc, GetStockObject(BLACK_PEN));
                ReleaseDC(nullptr, dc);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // A count torn by the threads would keep the font selected and its deletion refused.
    EXPECT_TRUE(DeleteObject(font));
}

} // namespace
