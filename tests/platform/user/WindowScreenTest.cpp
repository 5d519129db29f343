// The screen's metrics at 96, 120 and 144 dots per inch, the non-client metrics, activation
// contexts, and the window system's modules loaded by name.
#include "platform/WinUser.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/WinModule.h"
#include "platform/WinSystem.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuWindows.h"
#include "platform/kernel/internal/Machine.h"
#include "tests/platform/user/WindowProbe.h"

namespace {

TEST(WindowScreenTest, MetricsFollowTheDotsPerInch)
{
    // The expected values scale from 96 and round to nearest, halves up: the caption of 23 gives
    // 28.75, so 29, at 120 and 34.5, so 35, at 144. The screen size, the border and the monitor
    // count stay as they are, and an index that names no metric answers 0.
    const struct
    {
        int index;
        int at96, at120, at144;
    } cases[] = {
        {SM_CXSCREEN, 1920, 1920, 1920}, {SM_CXBORDER, 1, 1, 1},  {SM_CYCAPTION, 23, 29, 35},
        {SM_CXVSCROLL, 17, 21, 26},      {SM_CXEDGE, 2, 3, 3},    {SM_CXSMICON, 16, 20, 24},
        {SM_CXFRAME, 4, 5, 6},           {SM_CMONITORS, 1, 1, 1}, {12345, 0, 0, 0},
    };
    for (const int dpi : {96, 120, 144}) {
        ASSERT_TRUE(QvEmu::SetScreenDpi(dpi));
        NONCLIENTMETRICSW m{};
        m.cbSize = sizeof(m);
        ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(m), &m, 0));
        // A negative height means the height of the characters rather than of the cell. Nine
        // points come to -12, -15 and -18 at the three settings.
        EXPECT_EQ(m.lfMessageFont.lfHeight, -(9 * dpi / 72));
        EXPECT_EQ(std::u16string(m.lfMessageFont.lfFaceName), u"Segoe UI");
        // The same width is reachable through two calls, and layout code may mix them, so they
        // must agree.
        EXPECT_EQ(m.iScrollWidth, GetSystemMetrics(SM_CXVSCROLL));
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << dpi << " dpi, metric " << c.index);
            // The last arm stands for 144 by elimination. A further setting in the loop needs its
            // own column and its own arm here.
            EXPECT_EQ(GetSystemMetrics(c.index), dpi == 96    ? c.at96
                                                 : dpi == 120 ? c.at120
                                                              : c.at144);
        }
    }
    EXPECT_FALSE(QvEmu::SetScreenDpi(100));
    // The size without the padded border is taken; a wrong one is not, and other actions neither.
    NONCLIENTMETRICSW m{};
    // The full structure is 504 bytes; 500 leaves out the four of iPaddedBorderWidth at its end.
    // The 77 is a marker: if it survives, the call wrote no further than the size it was given.
    m.cbSize = 500;
    m.iPaddedBorderWidth = 77;
    EXPECT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 500, &m, 0));
    EXPECT_EQ(m.iPaddedBorderWidth, 77);
    m.cbSize = 400;
    EXPECT_FALSE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 400, &m, 0));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
    EXPECT_FALSE(SystemParametersInfoW(0x30, 0, &m, 0));
}

TEST(WindowScreenTest, AFrameFollowsTheDotsPerInch)
{
    // Set before the window is made, so that its frame is worked out at 144.
    ASSERT_TRUE(QvEmu::SetScreenDpi(144));
    QvTest::CProbeClass probe;
    const HWND w = probe.Make(nullptr, WS_CAPTION, {0, 0, 200, 200});
    RECT client{};
    ASSERT_TRUE(GetClientRect(w, &client));
    // 3 scaled by 1.5 is 4.5 and rounds to 5 on each side, and 23 becomes 34.5 and then 35. The
    // client area is thus 190 by 155.
    EXPECT_EQ(client.right, 200 - 2 * 5);       // dialog frame 3 at 96 dpi
    EXPECT_EQ(client.bottom, 200 - 2 * 5 - 35); // caption 23 at 96 dpi
}

TEST(WindowScreenTest, ActivationContextsNestAndCanBeMadeToFail)
{
    ACTCTXW spec{};
    spec.cbSize = sizeof(spec);
    spec.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
    spec.hModule = GetModuleHandleW(nullptr);
    spec.lpResourceName = MAKEINTRESOURCEW(2);
    const HANDLE outer = CreateActCtxW(&spec);
    // A second context from the same description gets its own handle, which lets the checks below
    // tell which of the two is active.
    const HANDLE inner = CreateActCtxW(&spec);
    ASSERT_NE(outer, INVALID_HANDLE_VALUE);
    ASSERT_NE(inner, outer);
    ULONG_PTR c1 = 0;
    ULONG_PTR c2 = 0;
    ASSERT_TRUE(ActivateActCtx(outer, &c1));
    // Each activation hands back its own cookie, and the later one goes on top of the earlier.
    ASSERT_TRUE(ActivateActCtx(inner, &c2));
    HANDLE current = nullptr;
    ASSERT_TRUE(GetCurrentActCtx(&current));
    EXPECT_EQ(current, inner);
    ACTIVATION_CONTEXT_BASIC_INFORMATION info{};
    SIZE_T written = 0;
    // With this flag the active context is asked about, so the handle passed is null.
    ASSERT_TRUE(QueryActCtxW(QUERY_ACTCTX_FLAG_USE_ACTIVE_ACTCTX, nullptr, nullptr,
                             ActivationContextBasicInformation, &info, sizeof(info), &written));
    EXPECT_EQ(info.hActCtx, inner);
    EXPECT_EQ(written, sizeof(info));
    // Eight bytes are fewer than the structure needs, and the call must refuse rather than write a
    // part of it.
    EXPECT_FALSE(
        QueryActCtxW(0, outer, nullptr, ActivationContextBasicInformation, &info, 8, &written));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INSUFFICIENT_BUFFER});
    // Only the innermost activation can end.
    EXPECT_FALSE(DeactivateActCtx(0, c1));
    // Cookies are given back in reverse order. The refused attempt with c1 has left the nesting
    // unchanged, so both calls now succeed.
    EXPECT_TRUE(DeactivateActCtx(0, c2));
    EXPECT_TRUE(DeactivateActCtx(0, c1));
    // With nothing active the call still succeeds and answers a null handle.
    ASSERT_TRUE(GetCurrentActCtx(&current));
    EXPECT_EQ(current, nullptr);

    QvEmu::SetActivationFails(true);
    EXPECT_FALSE(ActivateActCtx(outer, &c1));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_SXS_CANT_GEN_ACTCTX});
    // The switch has to be off again before the next check, so that the activation there fails
    // because its context was released and not because of the switch.
    QvEmu::SetActivationFails(false);
    ReleaseActCtx(outer);
    EXPECT_FALSE(ActivateActCtx(outer, &c1));
    spec.cbSize = 20;
    // Failure is INVALID_HANDLE_VALUE here, not null, so a null check would miss it.
    EXPECT_EQ(CreateActCtxW(&spec), INVALID_HANDLE_VALUE);
}

TEST(WindowScreenTest, ANewMachineStartsWithoutWindowsAtNinetySixDotsPerInch)
{
    // The fresh machine drops this class's registration while the probe object lives on. Its
    // destructor touches nothing but the handler, so it does not depend on the old machine.
    QvTest::CProbeClass probe;
    const HWND w = probe.Make(nullptr, WS_OVERLAPPED | WS_VISIBLE, {0, 0, 10, 10});
    // From here on the old machine is given one piece of state after another: focus, a posted
    // message, another setting of dots per inch and the failure switch. The checks after the
    // change look for each of them.
    SetFocus(w);
    PostMessageW(w, WM_USER, 0, 0);
    ASSERT_TRUE(QvEmu::SetScreenDpi(120));
    QvEmu::SetActivationFails(true);
    (void)QvEmu::UseFreshMachine();
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(GetFocus(), nullptr);
    // 23 is the caption at 96; a setting of 120 carried over would give 29.
    EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 23);
    MSG msg{};
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    WNDCLASSEXW wc{};
    EXPECT_FALSE(GetClassInfoExW(nullptr, u"Probe", &wc));
    ACTCTXW spec{sizeof(ACTCTXW), 0, u"C:\\app.manifest"};
    ULONG_PTR cookie = 0;
    // Succeeds only if the failure switch was reset along with the rest.
    EXPECT_TRUE(ActivateActCtx(CreateActCtxW(&spec), &cookie));
    EXPECT_TRUE(DeactivateActCtx(0, cookie));
}

TEST(WindowScreenTest, TheWindowSystemsModulesLoadByName)
{
    // The names vary in case, and the last has no extension: the lookup ignores case and supplies
    // ".dll".
    for (const char16_t* name : {u"Comctl32.dll", u"Comdlg32.dll", u"Shell32.dll", u"User32"}) {
        SCOPED_TRACE(QvPlatform::Utf16ToUtf8(name));
        EXPECT_NE(LoadLibraryW(name), nullptr);
    }
    const HMODULE user = LoadLibraryW(u"user32.dll");
    // The address found by name must be that of the function linked directly, so that code using
    // either way reaches the same window system. The casts make the two pointer types comparable.
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(user, "SendMessageW")),
              reinterpret_cast<void*>(&SendMessageW));
    EXPECT_NE(GetProcAddress(LoadLibraryW(u"kernel32.dll"), "ActivateActCtx"), nullptr);
}

} // namespace
