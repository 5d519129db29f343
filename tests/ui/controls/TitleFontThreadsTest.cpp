// Controls made, titled and destroyed on two threads at once: the shared bold font is made by
// one, never deleted while another control lives, and gone with the last. Also built under
// ThreadSanitizer (platform_tsan_tests).
#include "ui/controls/CTitleFont.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/WinGdi.h"
#include "platform/WinUser.h"

namespace {

using Qvpf::CTitleFont;

TEST(TitleFontThreadsTest, TitlesOnTwoThreadsShareOneFontThatOutlivesNoControl)
{
    constexpr int kRounds = 200;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&wrong] {
            LOGFONTW face{};
            face.lfHeight = 12;
            const HFONT own = CreateFontIndirectW(&face);
            const HWND title = CreateWindowExW(0, u"Static", u"Title", WS_POPUP, 0, 0, 80, 12,
                                               nullptr, nullptr, nullptr, nullptr);
            if (own == nullptr || title == nullptr) {
                ++wrong;
                return;
            }
            for (int i = 0; i < kRounds; ++i) {
                // The title starts from its own font each round, as a new page's would.
                (void)SendMessageW(title, WM_SETFONT, reinterpret_cast<WPARAM>(own), FALSE);
                CTitleFont::AddControl();
                CTitleFont::Apply(title);
                const auto set = reinterpret_cast<HFONT>(SendMessageW(title, WM_GETFONT, 0, 0));
                LOGFONTW read{};
                // While this control lives the font it got is the shared one, alive and bold.
                if (set != CTitleFont::Current() || GetObjectW(set, sizeof(read), &read) == 0 ||
                    read.lfWeight != FW_BOLD)
                    ++wrong;
                CTitleFont::ReleaseControl();
            }
            (void)DestroyWindow(title);
            (void)DeleteObject(own);
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(CTitleFont::LiveControls(), 0u);
    EXPECT_EQ(CTitleFont::Current(), nullptr);
}

} // namespace
