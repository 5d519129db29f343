// The painting cycle on window surfaces: order, update regions, DCs and their bounds.
#include <gtest/gtest.h>

#include <map>

#include "platform/WinGdi.h"
#include "platform/WinUser.h"
#include "platform/emu/EmuWindows.h"
#include "tests/platform/user/WindowProbe.h"

using namespace QvTest;

namespace {

// Each probe window paints its client area in the colour kept in GWLP_USERDATA.
void PaintInOwnColour()
{
    // Returning false hands a message on to DefWindowProcW, so the WM_NCPAINT and WM_ERASEBKGND
    // that BeginPaint sends are still recorded and get their default treatment. The lambda
    // captures nothing and reads the colour at paint time, so a test can store a new colour and
    // repaint without setting the handler again.
    Handler() = [](HWND w, UINT message, WPARAM, LPARAM, LRESULT* answer) {
        if (message != WM_PAINT)
            return false;
        PAINTSTRUCT ps{};
        const HDC dc = BeginPaint(w, &ps);
        // The brush belongs to this one paint. FillRect takes it as an argument and it is never
        // selected into the DC, so it can be deleted before EndPaint.
        const HBRUSH brush =
            CreateSolidBrush(static_cast<COLORREF>(GetWindowLongPtrW(w, GWLP_USERDATA)));
        RECT client{};
        (void)GetClientRect(w, &client);
        (void)FillRect(dc, &client, brush);
        (void)DeleteObject(brush);
        (void)EndPaint(w, &ps);
        *answer = 0;
        return true;
    };
}

// The colour is stored after creation returns; a WM_PAINT handled before that would read 0 and
// paint black. The tests therefore pump messages after the windows are made.
HWND Coloured(const CProbeClass& probe, HWND parent, DWORD style, RECT r, COLORREF colour)
{
    const HWND w = probe.Make(parent, style, r);
    (void)SetWindowLongPtrW(w, GWLP_USERDATA, static_cast<LONG_PTR>(colour));
    return w;
}

// A COLORREF keeps red in its low byte, while the pictures are compared as 0xRRGGBB. kRed,
// RGB(200, 0, 0), is 0x0000C8 and becomes 0xC80000 here.
uint32_t Rgb(COLORREF c)
{
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

// ProbeProc records a message before any handler runs, so this is the order in which the paints
// began, even where one procedure call leads to another.
std::vector<HWND> PaintOrder()
{
    std::vector<HWND> order;
    for (const CSeen& s : Seen())
        if (s.message == WM_PAINT)
            order.push_back(s.window);
    return order;
}

constexpr COLORREF kGreen = RGB(0, 160, 0);
constexpr COLORREF kRed = RGB(200, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 200);

} // namespace

TEST(WindowPaintTest, AParentPaintsBeforeItsChildrenAndTheTopChildShowsWhereTheyOverlap)
{
    CProbeClass probe;
    // This has to follow the probe, whose constructor sets the handler to null; set earlier, the
    // painting would be lost.
    PaintInOwnColour();
    const HWND parent = Coloured(probe, nullptr, WS_POPUP | WS_VISIBLE, {0, 0, 100, 80}, kGreen);
    const HWND top = Coloured(probe, parent, WS_CHILD | WS_VISIBLE, {10, 10, 50, 50}, kRed);
    const HWND below = Coloured(probe, parent, WS_CHILD | WS_VISIBLE, {30, 30, 90, 70}, kBlue);
    // Drops the messages of creation, so what is checked next comes from the pump alone.
    Seen().clear();
    QvEmu::PumpMessages();
    // The later child sits below the first; the bottom one paints first.
    EXPECT_EQ(PaintOrder(), (std::vector<HWND>{parent, below, top}));
    // Each WM_PAINT's BeginPaint drew the frame and asked for the background first.
    EXPECT_EQ(MessagesOf(parent, {WM_SETCURSOR}),
              (std::vector<UINT>{WM_PAINT, WM_NCPAINT, WM_ERASEBKGND}));

    // A WS_POPUP window without a border has no frame, so picture points, client points and the
    // children's rectangles share one origin.
    const QvEmu::CPicture picture = QvEmu::SnapshotWindow(parent);
    ASSERT_EQ(picture.width, 100);
    ASSERT_EQ(picture.height, 80);
    EXPECT_EQ(picture.At(5, 5), Rgb(kGreen));
    // Inside the top child (10 to 50), before the lower one begins at 30.
    EXPECT_EQ(picture.At(20, 20), Rgb(kRed));
    EXPECT_EQ(picture.At(40, 40), Rgb(kRed)); // both children; the top one's
    // Inside the lower child (30 to 90 by 30 to 70) and past the top one's edge at 50.
    EXPECT_EQ(picture.At(80, 60), Rgb(kBlue));
    EXPECT_EQ(picture.At(95, 75), Rgb(kGreen));

    // Clipping the lower child to its siblings keeps it out from under the top one even when it
    // paints last.
    (void)SetWindowLongPtrW(below, GWL_STYLE, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
    (void)SetWindowLongPtrW(top, GWLP_USERDATA, static_cast<LONG_PTR>(RGB(250, 250, 0)));
    (void)RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    (void)RedrawWindow(below, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // The new yellow proves that the top child did repaint: the old red would mean it had not, and
    // blue that the lower child, painted second, drew over it.
    EXPECT_EQ(QvEmu::SnapshotWindow(parent).At(40, 40), Rgb(RGB(250, 250, 0)));
    (void)DestroyWindow(parent);
}

TEST(WindowPaintTest, BeginPaintValidatesSoOnlyANewInvalidationPaintsAgain)
{
    CProbeClass probe;
    PaintInOwnColour();
    const HWND w = Coloured(probe, nullptr, WS_POPUP | WS_VISIBLE, {0, 0, 60, 40}, kGreen);
    QvEmu::PumpMessages();
    MSG msg{};
    // WM_PAINT is made up from a non-empty update region rather than stored as a posted message,
    // so after the pump there is nothing to find.
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
    RECT update{};
    EXPECT_FALSE(GetUpdateRect(w, &update, FALSE));

    // A part invalidated: one WM_PAINT for just that part, and only it is drawn.
    (void)SetWindowLongPtrW(w, GWLP_USERDATA, static_cast<LONG_PTR>(kRed));
    const RECT part{10, 10, 20, 30};
    // FALSE asks for no background erasing. That is why fErase is false below and no WM_ERASEBKGND
    // is recorded.
    ASSERT_TRUE(InvalidateRect(w, &part, FALSE));
    EXPECT_TRUE(GetUpdateRect(w, &update, FALSE));
    EXPECT_EQ(update.left, 10);
    EXPECT_EQ(update.bottom, 30);
    Seen().clear();
    RECT painted{};
    // This handler holds a reference to a local, painted, so it must be replaced or cleared before
    // the test's locals go; the next handler takes its place.
    Handler() = [&](HWND window, UINT message, WPARAM, LPARAM, LRESULT* answer) {
        if (message != WM_PAINT)
            return false;
        PAINTSTRUCT ps{};
        const HDC dc = BeginPaint(window, &ps);
        painted = ps.rcPaint;
        EXPECT_FALSE(ps.fErase); // not asked
        // Deliberately larger than the update region: the fill asks for the whole client area, and
        // the clipping of BeginPaint's DC has to hold it to the part.
        RECT all{0, 0, 60, 40};
        const HBRUSH brush = CreateSolidBrush(kRed);
        (void)FillRect(dc, &all, brush);
        (void)DeleteObject(brush);
        (void)EndPaint(window, &ps);
        *answer = 0;
        return true;
    };
    QvEmu::PumpMessages();
    // WM_PAINT stands alone: the frame was not invalidated, so there is no WM_NCPAINT, and erasing
    // was not asked for.
    EXPECT_EQ(MessagesOf(w, {WM_SETCURSOR}), (std::vector<UINT>{WM_PAINT}));
    EXPECT_EQ(painted.left, 10);
    EXPECT_EQ(painted.right, 20);
    const QvEmu::CPicture now = QvEmu::WindowPicture(w);
    EXPECT_EQ(now.At(15, 15), Rgb(kRed));
    EXPECT_EQ(now.At(30, 15), Rgb(kGreen)); // outside the update region

    // A procedure that draws nothing still validates through BeginPaint.
    Handler() = [](HWND window, UINT message, WPARAM, LPARAM, LRESULT* answer) {
        if (message != WM_PAINT)
            return false;
        PAINTSTRUCT ps{};
        (void)BeginPaint(window, &ps);
        (void)EndPaint(window, &ps);
        *answer = 0;
        return true;
    };
    // TRUE marks the background for erasing, which BeginPaint passes on as the WM_ERASEBKGND
    // expected below.
    ASSERT_TRUE(InvalidateRect(w, nullptr, TRUE));
    Seen().clear();
    QvEmu::PumpMessages();
    // The second pump must add nothing. Had BeginPaint left the update region in place, another
    // WM_PAINT would turn up here.
    QvEmu::PumpMessages();
    EXPECT_EQ(MessagesOf(w, {WM_SETCURSOR}), (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));

    // Validation takes an invalidation back; RDW_UPDATENOW paints at once, frame first.
    ASSERT_TRUE(InvalidateRect(w, nullptr, FALSE));
    ASSERT_TRUE(ValidateRect(w, nullptr));
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
    Seen().clear();
    // RDW_UPDATENOW sends the messages within the call, so no pump is needed. RDW_FRAME brings
    // WM_NCPAINT, here ahead of WM_PAINT, and without RDW_ERASE no WM_ERASEBKGND follows.
    ASSERT_TRUE(RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW));
    EXPECT_EQ(MessagesOf(w, {WM_SETCURSOR}), (std::vector<UINT>{WM_NCPAINT, WM_PAINT}));
    // RDW_INTERNALPAINT asks for a WM_PAINT although the update region is empty; peeking without
    // removal is enough to see it.
    ASSERT_TRUE(RedrawWindow(w, nullptr, nullptr, RDW_INTERNALPAINT));
    EXPECT_TRUE(PeekMessageW(&msg, w, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    (void)DestroyWindow(w);
}

TEST(WindowPaintTest, WindowDcsFollowTheScreenAndStayInsideTheirWindow)
{
    CProbeClass probe;
    ASSERT_TRUE(QvEmu::SetScreenDpi(144));
    const HWND parent = probe.Make(nullptr, WS_POPUP | WS_VISIBLE, {0, 0, 40, 40});
    const HWND child = probe.Make(parent, WS_CHILD | WS_VISIBLE, {10, 10, 20, 20});
    // The parent is whitened before the child is blackened. It has no WS_CLIPCHILDREN, so filling
    // it afterwards would cover the child's pixels.
    const HDC whole = GetDC(parent);
    const RECT all{0, 0, 40, 40};
    (void)FillRect(whole, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    (void)ReleaseDC(parent, whole);
    const HDC dc = GetDC(child);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 144);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASDISPLAY);
    // A fill past the child's edges reaches only the child.
    const RECT wide{-50, -50, 100, 100};
    (void)FillRect(dc, &wide, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(ReleaseDC(child, dc), 1);
    const QvEmu::CPicture picture = QvEmu::WindowPicture(parent);
    // The child covers 10 to 20 in both directions of the parent. This point is inside it; the
    // next two lie up and left of it and to its right, and must have stayed white.
    EXPECT_EQ(picture.At(15, 15), 0u);
    EXPECT_NE(picture.At(5, 5), 0u);
    EXPECT_NE(picture.At(25, 15), 0u);

    // Compatible bitmaps: a screen DC's are 32 bits, a fresh memory DC's monochrome.
    const HDC screen = GetDC(parent);
    // A new memory DC holds a one by one monochrome bitmap, and CreateCompatibleBitmap copies the
    // format of what is selected. A colour bitmap must therefore be asked for with the screen DC.
    const HDC memory = CreateCompatibleDC(screen);
    BITMAP info{};
    const HBITMAP colour = CreateCompatibleBitmap(screen, 8, 4);
    // For a bitmap, GetObjectW answers the number of bytes it wrote, so a full BITMAP means
    // success.
    ASSERT_EQ(GetObjectW(colour, sizeof(info), &info), static_cast<int>(sizeof(info)));
    EXPECT_EQ(info.bmBitsPixel, 32);
    EXPECT_EQ(info.bmWidth, 8);
    const HBITMAP mono = CreateCompatibleBitmap(memory, 8, 4);
    ASSERT_NE(GetObjectW(mono, sizeof(info), &info), 0);
    EXPECT_EQ(info.bmBitsPixel, 1);
    // Eight pixels of one bit fill one byte, and bitmap rows are rounded up to 16-bit words, which
    // gives 2.
    EXPECT_EQ(info.bmWidthBytes, 2);
    (void)DeleteObject(colour);
    (void)DeleteObject(mono);
    (void)DeleteDC(memory);
    (void)ReleaseDC(parent, screen);
    (void)DestroyWindow(parent);
}

TEST(WindowPaintTest, AWindowPastTheSurfaceBoundGetsNoDcButStillValidates)
{
    CProbeClass probe;
    // One pixel over the bound in width. The window itself is still made; what is refused is the
    // surface to draw on.
    const HWND huge =
        probe.Make(nullptr, WS_POPUP | WS_VISIBLE, {0, 0, QVPF_MAX_SURFACE_SIDE + 1, 10});
    ASSERT_NE(huge, nullptr);
    SetLastError(0);
    EXPECT_EQ(GetDC(huge), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    PAINTSTRUCT ps{};
    // With no DC to hand out, BeginPaint must still empty the update region. Otherwise WM_PAINT
    // would be due again without end and a message loop could not come to rest.
    EXPECT_EQ(BeginPaint(huge, &ps), nullptr);
    EXPECT_FALSE(GetUpdateRect(huge, nullptr, FALSE));
    EXPECT_TRUE(QvEmu::SnapshotWindow(huge).Empty());
    // At the bound itself the surface is made.
    const HWND edge = probe.Make(nullptr, WS_POPUP, {0, 0, QVPF_MAX_SURFACE_SIDE, 2});
    // This window is not visible, and it gets a DC all the same. The width equals the bound, so
    // the limit is inclusive.
    const HDC dc = GetDC(edge);
    EXPECT_NE(dc, nullptr);
    (void)ReleaseDC(edge, dc);
    (void)DestroyWindow(edge);
    (void)DestroyWindow(huge);
}
