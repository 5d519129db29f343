// Subclassing by window property: messages reach the object, and the window gets its own
// procedure back when it is destroyed.
#include "ui/controls/CSubClassBase.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Qvpf;

class CCounting : public CSubClassBase
{
public:
    std::vector<UINT> seen;
    LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        seen.push_back(message);
        return CSubClassBase::WindowProc(window, message, wParam, lParam);
    }
};

TEST(CSubClassBaseTest, MessagesPassThroughTheObjectUntilTheWindowGoes)
{
    const HWND window = CreateWindowExW(0, u"Static", u"text", WS_POPUP, 0, 0, 50, 10, nullptr,
                                        nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    const LONG_PTR own = GetWindowLongPtrW(window, GWLP_WNDPROC);
    CCounting object;
    EXPECT_FALSE(object.Subclass(nullptr));
    ASSERT_TRUE(object.Subclass(window));
    EXPECT_NE(GetWindowLongPtrW(window, GWLP_WNDPROC), own);
    // The static's own procedure still answers, through the object.
    EXPECT_EQ(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0), 4);
    ASSERT_EQ(object.seen.size(), 1u);
    EXPECT_EQ(object.seen[0], static_cast<UINT>(WM_GETTEXTLENGTH));

    // On WM_DESTROY the window gets its procedure back: later messages miss the object.
    (void)DestroyWindow(window);
    ASSERT_FALSE(object.seen.empty());
    EXPECT_EQ(object.seen.back(), static_cast<UINT>(WM_DESTROY));
}

} // namespace
