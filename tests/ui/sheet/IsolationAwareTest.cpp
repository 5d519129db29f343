// The common controls initialised inside the plug-in's own activation context, and the failure
// when the context cannot be activated.
#include "ui/sheet/IsolationAware.h"

#include <gtest/gtest.h>

#include "platform/WinUser.h"
#include "platform/emu/EmuWindows.h"

namespace {

using namespace Qvpf;

TEST(IsolationAwareTest, CommonControlsStartInsideTheContextOrFailWithItsError)
{
    INITCOMMONCONTROLSEX init{sizeof(init), ICC_WIN95_CLASSES};
    EXPECT_TRUE(IsolationAwareInitCommonControlsEx(&init));
    {
        // Inside a scope the context is the active one, and it ends with the scope.
        const CIsolationScope scope;
        ASSERT_TRUE(scope.Active());
        HANDLE active = nullptr;
        EXPECT_TRUE(GetCurrentActCtx(&active));
        EXPECT_NE(active, nullptr);
    }
    HANDLE after = nullptr;
    EXPECT_TRUE(GetCurrentActCtx(&after));
    EXPECT_EQ(after, nullptr);

    QvEmu::SetActivationFails(true);
    SetLastError(0);
    EXPECT_FALSE(IsolationAwareInitCommonControlsEx(&init));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SXS_CANT_GEN_ACTCTX));
    QvEmu::SetActivationFails(false);

    // After the clean-up the next call makes the context again.
    IsolationAwareCleanup();
    EXPECT_TRUE(IsolationAwareInitCommonControlsEx(&init));
}

} // namespace
