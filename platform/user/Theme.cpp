// The plain theme: the classic scheme's system colours, edges, frame controls, focus rectangles,
// and the frames and captions of windows.
#include "platform/user/internal/Theme.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

#include "platform/gdi/internal/GdiObjects.h"
#include "platform/user/internal/WindowTree.h"

using namespace QvPlatform;

namespace {

// The classic scheme, by COLOR_ index (0x00BBGGRR).
constexpr std::array<COLORREF, COLOR_MAX_INDEX + 1> kColors = {
    RGB(192, 192, 192), // scroll bar
    RGB(0, 128, 128),   // desktop
    RGB(0, 0, 128),     // active caption
    RGB(128, 128, 128), // inactive caption
    RGB(192, 192, 192), // menu
    RGB(255, 255, 255), // window
    RGB(0, 0, 0),       // window frame
    RGB(0, 0, 0),       // menu text
    RGB(0, 0, 0),       // window text
    RGB(255, 255, 255), // caption text
    RGB(192, 192, 192), // active border
    RGB(192, 192, 192), // inactive border
    RGB(128, 128, 128), // application workspace
    RGB(0, 0, 128),     // highlight
    RGB(255, 255, 255), // highlight text
    RGB(192, 192, 192), // 3-D face
    RGB(128, 128, 128), // 3-D shadow
    RGB(128, 128, 128), // grey text
    RGB(0, 0, 0),       // button text
    RGB(192, 192, 192), // inactive caption text
    RGB(255, 255, 255), // 3-D highlight
    RGB(0, 0, 0),       // 3-D dark shadow
    RGB(223, 223, 223), // 3-D light
    RGB(0, 0, 0),       // tooltip text
    RGB(255, 255, 225), // tooltip background
    0,                  // unused
    RGB(0, 0, 255),     // hot light
    RGB(16, 132, 208),  // active caption gradient
    RGB(181, 181, 181), // inactive caption gradient
    RGB(0, 0, 128),     // menu highlight
    RGB(192, 192, 192), // menu bar
};

// Index 25 is a hole in the table, so it is refused along with indexes outside the range. Callers
// test here before they index an array.
bool Known(int index)
{
    return index >= 0 && index <= COLOR_MAX_INDEX && index != 25;
}

// Right and bottom are exclusive. A rectangle without area is skipped, so callers may pass sides
// whose computed thickness came out as zero.
void Fill(HDC dc, int left, int top, int right, int bottom, int color)
{
    if (right <= left || bottom <= top)
        return;
    const RECT r{left, top, right, bottom};
    (void)FillRect(dc, &r, GetSysColorBrush(color));
}

// One ring of an edge: top and left in one colour, bottom and right in another.
void Ring(HDC dc, const RECT& r, UINT flags, int topLeft, int bottomRight)
{
    // The order settles the corners. Bottom and right are painted last, so where they meet the top
    // and left lines, the top right and bottom left pixels take the second colour.
    if ((flags & BF_TOP) != 0)
        Fill(dc, r.left, r.top, r.right, r.top + 1, topLeft);
    if ((flags & BF_LEFT) != 0)
        Fill(dc, r.left, r.top, r.left + 1, r.bottom, topLeft);
    if ((flags & BF_BOTTOM) != 0)
        Fill(dc, r.left, r.bottom - 1, r.right, r.bottom, bottomRight);
    if ((flags & BF_RIGHT) != 0)
        Fill(dc, r.right - 1, r.top, r.right, r.bottom, bottomRight);
}

// Moves in just the sides that the flags name, by the one pixel that Ring painted there. The next
// ring then lies directly inside the last one, and a side that was not drawn stays where it was.
void Shrink(RECT& r, UINT flags)
{
    if ((flags & BF_LEFT) != 0)
        ++r.left;
    if ((flags & BF_TOP) != 0)
        ++r.top;
    if ((flags & BF_RIGHT) != 0)
        --r.right;
    if ((flags & BF_BOTTOM) != 0)
        --r.bottom;
}

// A polyline of a pen of the colour and width.
void Lines(HDC dc, const POINT* points, int count, COLORREF color, int width)
{
    const HPEN pen = CreatePen(PS_SOLID, width, color);
    // The old pen goes back into the context before the new one is deleted, because a pen must not
    // be deleted while it is selected.
    const HGDIOBJ old = SelectObject(dc, pen);
    (void)Polyline(dc, points, count);
    (void)SelectObject(dc, old);
    (void)DeleteObject(pen);
}

// The pen draws the outline and the brush fills the inside, so passing one colour for both gives a
// solid dot.
void Disc(HDC dc, const RECT& r, COLORREF pen, COLORREF fill)
{
    const HPEN p = CreatePen(PS_SOLID, 1, pen);
    const HBRUSH b = CreateSolidBrush(fill);
    const HGDIOBJ oldPen = SelectObject(dc, p);
    const HGDIOBJ oldBrush = SelectObject(dc, b);
    (void)Ellipse(dc, r.left, r.top, r.right, r.bottom);
    (void)SelectObject(dc, oldPen);
    (void)SelectObject(dc, oldBrush);
    (void)DeleteObject(p);
    (void)DeleteObject(b);
}

// The mark is three points in proportion to the box. A 9 by 9 box at the origin gives (2,4), (4,6)
// and (7,2) with a stroke of 1.
void CheckMark(HDC dc, const RECT& box, COLORREF color)
{
    const int w = box.right - box.left, h = box.bottom - box.top;
    const int stroke = std::max(1, w / 7);
    const POINT mark[3] = {{box.left + w * 2 / 9, box.top + h / 2},
                           {box.left + w * 4 / 9, box.top + h * 7 / 10},
                           {box.left + w * 7 / 9, box.top + h * 3 / 10}};
    Lines(dc, mark, 3, color, stroke);
}

void CloseBox(HDC dc, RECT r, UINT state)
{
    // DrawEdge moves this copy inside the two rings, so the cross is centred on the face and not
    // on the whole button.
    RECT face = r;
    (void)DrawEdge(dc, &face, (state & DFCS_PUSHED) != 0 ? EDGE_SUNKEN : EDGE_RAISED,
                   BF_RECT | BF_MIDDLE | BF_ADJUST);
    const int w = face.right - face.left, h = face.bottom - face.top;
    // The cross is half the shorter side of the face, but at least 2 pixels. A 16 by 14 button
    // leaves a 12 by 10 face, which gives a side of 5, offsets of 3 and 2, and a stroke of 1.
    const int side = std::max(2, std::min(w, h) / 2);
    const int x = face.left + (w - side) / 2, y = face.top + (h - side) / 2;
    const COLORREF ink = GetSysColor((state & DFCS_INACTIVE) != 0 ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
    const int stroke = std::max(1, side / 4);
    const POINT a[2] = {{x, y}, {x + side, y + side}};
    const POINT b[2] = {{x + side, y}, {x, y + side}};
    Lines(dc, a, 2, ink, stroke);
    Lines(dc, b, 2, ink, stroke);
}

} // namespace

namespace QvPlatform {

// Scales a length given for 96 dpi, adding half the divisor to round to the nearest pixel. At 120
// dpi a length of 2 is 2.5 pixels and becomes 3.
int ScaledPixels(int at96)
{
    return (at96 * ScreenDpi() + 48) / 96;
}

// Paints from the outside in: frame or border, then caption, then client edge. Each stage cuts
// what it used off one rectangle, and the next stage starts from what is left.
void DrawWindowFrame(HWND window, HDC dc)
{
    RECT r{};
    if (!GetWindowRect(window, &r))
        return;
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
    // The frame is drawn in window coordinates, so the context's origin has to be the window's top
    // left corner and not that of its client area.
    RECT at{0, 0, r.right - r.left, r.bottom - r.top};
    // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so it has to be compared as a
    // whole. A plain border sets one of them and must fall through to the branch below.
    const bool dialogFrame = (style & WS_THICKFRAME) != 0 || (style & WS_CAPTION) == WS_CAPTION ||
                             (style & WS_DLGFRAME) != 0 || (exStyle & WS_EX_DLGMODALFRAME) != 0;
    if (dialogFrame) {
        // One horizontal metric serves as the thickness of all four sides.
        const int thick =
            GetSystemMetrics((style & WS_THICKFRAME) != 0 ? SM_CXFRAME : SM_CXDLGFRAME);
        RECT inner = at;
        (void)DrawEdge(dc, &inner, EDGE_RAISED, BF_RECT | BF_ADJUST);
        // The rest of the frame is the face colour.
        const int rest = std::max(0, thick - 2);
        // The raised edge has used two pixels of the thickness, so a frame of 4 leaves strips of
        // 2. The strips overlap in the corners, which does not show as they share one colour.
        Fill(dc, inner.left, inner.top, inner.right, inner.top + rest, COLOR_3DFACE);
        Fill(dc, inner.left, inner.bottom - rest, inner.right, inner.bottom, COLOR_3DFACE);
        Fill(dc, inner.left, inner.top, inner.left + rest, inner.bottom, COLOR_3DFACE);
        Fill(dc, inner.right - rest, inner.top, inner.right, inner.bottom, COLOR_3DFACE);
        // Measured from the outer rectangle, since the thickness already includes the two pixels
        // of the edge.
        at = RECT{at.left + thick, at.top + thick, at.right - thick, at.bottom - thick};
    } else if ((style & WS_BORDER) != 0) {
        const RECT whole = at;
        (void)FrameRect(dc, &whole, GetSysColorBrush(COLOR_WINDOWFRAME));
        at = RECT{at.left + 1, at.top + 1, at.right - 1, at.bottom - 1};
    }
    if ((style & WS_CAPTION) == WS_CAPTION) {
        const int height = GetSystemMetrics(SM_CYCAPTION);
        // The caption is one pixel short of its metric: a line of the face colour sits below.
        RECT bar{at.left, at.top, at.right, at.top + height - 1};
        Fill(dc, bar.left, bar.top, bar.right, bar.bottom, COLOR_ACTIVECAPTION);
        Fill(dc, bar.left, bar.bottom, bar.right, bar.bottom + 1, COLOR_3DFACE);
        int textRight = bar.right;
        if ((style & WS_SYSMENU) != 0) {
            // The close box keeps a margin inside the bar and is slightly wider than high. At 96
            // dpi a caption metric of 19 gives a bar of 18, a box 14 high and 16 wide, and 2
            // pixels above and below it.
            const int boxH = std::max(2, height - 1 - ScaledPixels(4));
            const int boxW = boxH + ScaledPixels(2);
            RECT box{bar.right - ScaledPixels(2) - boxW, bar.top + (height - 1 - boxH) / 2,
                     bar.right - ScaledPixels(2), 0};
            box.bottom = box.top + boxH;
            (void)DrawFrameControl(dc, &box, DFC_CAPTION, DFCS_CAPTIONCLOSE);
            // The title ends short of the close box, so a long one is cut with an ellipsis instead
            // of running under it.
            textRight = box.left - ScaledPixels(2);
        }
        NONCLIENTMETRICSW metrics{};
        // The size has to be filled in before the call, which uses it to tell the versions of the
        // structure apart.
        metrics.cbSize = sizeof(metrics);
        (void)SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
        metrics.lfCaptionFont.lfWeight = FW_BOLD;
        const HFONT font = CreateFontIndirectW(&metrics.lfCaptionFont);
        const HGDIOBJ old = SelectObject(dc, font);
        // The extra unit is room for the terminator that GetWindowTextW writes. The string is then
        // cut to the count really copied, so the terminator is not drawn as part of the title.
        std::u16string title(static_cast<size_t>(std::max(0, GetWindowTextLengthW(window))) + 1,
                             u'\0');
        title.resize(static_cast<size_t>(
            GetWindowTextW(window, title.data(), static_cast<int>(title.size()))));
        RECT text{bar.left + ScaledPixels(4), bar.top, textRight, bar.bottom};
        (void)SetBkMode(dc, TRANSPARENT);
        (void)SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
        (void)DrawTextW(dc, title.c_str(), static_cast<int>(title.size()), &text,
                        DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        (void)SelectObject(dc, old);
        (void)DeleteObject(font);
        // Moves on by the full metric, which covers the bar and the face-coloured line below it.
        at.top += height;
    }
    // The client edge comes last, inside whatever frame and caption were drawn. The middle is not
    // filled, so the client area is left alone.
    if ((exStyle & WS_EX_CLIENTEDGE) != 0)
        (void)DrawEdge(dc, &at, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
}

} // namespace QvPlatform

extern "C" {

// An unknown index gives 0, which is also the value of black, so the result alone does not reveal
// a bad index.
DWORD WINAPI GetSysColor(int nIndex)
{
    return Known(nIndex) ? kColors[static_cast<size_t>(nIndex)] : 0;
}

HBRUSH WINAPI GetSysColorBrush(int nIndex)
{
    // The brushes are made together on the first call, and call_once keeps threads that arrive at
    // the same time from making them twice. Callers share these handles and must not treat them as
    // their own.
    static std::array<HBRUSH, COLOR_MAX_INDEX + 1> brushes{};
    static std::once_flag made;
    std::call_once(made, [] {
        for (int i = 0; i <= COLOR_MAX_INDEX; ++i) {
            if (!Known(i))
                continue;
            const HBRUSH b = CreateSolidBrush(kColors[static_cast<size_t>(i)]);
            // Marked as stock because one brush is handed out again and again, unlike a brush that
            // a caller creates and deletes.
            if (auto object = FindGdiObject(b))
                object->stock = true;
            brushes[static_cast<size_t>(i)] = b;
        }
    });
    return Known(nIndex) ? brushes[static_cast<size_t>(nIndex)] : nullptr;
}

// Paints up to two rings and moves the working rectangle in after each. The low two bits of the
// edge choose the outer ring, the next two the inner one. EDGE_RAISED has one bit in each pair, so
// with BF_RECT and BF_ADJUST a 20 by 20 rectangle at the origin comes back as {2, 2, 18, 18}.
BOOL WINAPI DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT grfFlags)
{
    if (qrc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RECT r = *qrc;
    // The soft form exchanges the two colours of the top and left lines between the outer and
    // inner ring; bottom and right stay the same.
    const bool soft = (grfFlags & BF_SOFT) != 0;
    // Flat and mono edges use one colour for a whole ring, so raised and sunken look alike. Mono
    // wins if both flags are given.
    if ((grfFlags & (BF_FLAT | BF_MONO)) != 0) {
        const int color = (grfFlags & BF_MONO) != 0 ? COLOR_WINDOWFRAME : COLOR_3DSHADOW;
        if ((edge & 0x3) != 0) {
            Ring(hdc, r, grfFlags, color, color);
            Shrink(r, grfFlags);
        }
        if ((edge & 0xC) != 0) {
            const int inner = (grfFlags & BF_MONO) != 0 ? COLOR_WINDOW : COLOR_3DFACE;
            Ring(hdc, r, grfFlags, inner, inner);
            Shrink(r, grfFlags);
        }
    } else {
        // If raised and sunken bits are both set for a ring, raised wins.
        if ((edge & BDR_RAISEDOUTER) != 0)
            Ring(hdc, r, grfFlags, soft ? COLOR_3DHILIGHT : COLOR_3DLIGHT, COLOR_3DDKSHADOW);
        else if ((edge & BDR_SUNKENOUTER) != 0)
            Ring(hdc, r, grfFlags, soft ? COLOR_3DDKSHADOW : COLOR_3DSHADOW, COLOR_3DHILIGHT);
        if ((edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER)) != 0)
            Shrink(r, grfFlags);
        if ((edge & BDR_RAISEDINNER) != 0)
            Ring(hdc, r, grfFlags, soft ? COLOR_3DLIGHT : COLOR_3DHILIGHT, COLOR_3DSHADOW);
        else if ((edge & BDR_SUNKENINNER) != 0)
            Ring(hdc, r, grfFlags, soft ? COLOR_3DSHADOW : COLOR_3DDKSHADOW, COLOR_3DLIGHT);
        if ((edge & (BDR_RAISEDINNER | BDR_SUNKENINNER)) != 0)
            Shrink(r, grfFlags);
    }
    if ((grfFlags & BF_MIDDLE) != 0)
        Fill(hdc, r.left, r.top, r.right, r.bottom,
             (grfFlags & BF_MONO) != 0 ? COLOR_WINDOW : COLOR_3DFACE);
    // The caller's rectangle changes under this flag alone; otherwise the work was done on a copy.
    if ((grfFlags & BF_ADJUST) != 0)
        *qrc = r;
    return TRUE;
}

BOOL WINAPI DrawFrameControl(HDC hdc, LPRECT lprc, UINT uType, UINT uState)
{
    if (lprc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const RECT r = *lprc;
    if (uType == DFC_CAPTION) {
        CloseBox(hdc, r, uState);
        return TRUE;
    }
    if (uType != DFC_BUTTON) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const bool inactive = (uState & DFCS_INACTIVE) != 0;
    const bool pushed = (uState & DFCS_PUSHED) != 0;
    // The push bit is tested first, then radio; whatever remains is drawn as a check box,
    // three-state ones included.
    if ((uState & DFCS_BUTTONPUSH) != 0) {
        RECT face = r;
        if (pushed) {
            (void)FrameRect(hdc, &face, GetSysColorBrush(COLOR_WINDOWFRAME));
            // A pushed button is flat: a frame ring, a shadow ring, then the face from two pixels
            // in.
            face = RECT{face.left + 1, face.top + 1, face.right - 1, face.bottom - 1};
            (void)FrameRect(hdc, &face, GetSysColorBrush(COLOR_3DSHADOW));
            Fill(hdc, face.left + 1, face.top + 1, face.right - 1, face.bottom - 1, COLOR_3DFACE);
        } else {
            (void)DrawEdge(hdc, &face, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_SOFT);
        }
        return TRUE;
    }
    const COLORREF ink = GetSysColor(inactive ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
    const int well = inactive || pushed ? COLOR_3DFACE : COLOR_WINDOW;
    if ((uState & DFCS_BUTTONRADIO) != 0) {
        // A sunken disc: a shadow ring, the well, and the dot when checked.
        Disc(hdc, r, GetSysColor(COLOR_3DSHADOW), GetSysColor(well));
        if ((uState & DFCS_CHECKED) != 0) {
            const int w = r.right - r.left, h = r.bottom - r.top;
            // Five sixteenths are cut from each side. For a 13 pixel button that is 4, leaving a
            // dot 5 pixels wide.
            const RECT dot{r.left + w * 5 / 16, r.top + h * 5 / 16, r.right - w * 5 / 16,
                           r.bottom - h * 5 / 16};
            Disc(hdc, dot, ink, ink);
        }
        return TRUE;
    }
    RECT box = r;
    (void)DrawEdge(hdc, &box, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    // The edge has already moved the box inside its rings, so the well does not paint over them.
    Fill(hdc, box.left, box.top, box.right, box.bottom, well);
    if ((uState & DFCS_CHECKED) != 0)
        CheckMark(hdc, box, (uState & DFCS_BUTTON3STATE) != 0 ? GetSysColor(COLOR_GRAYTEXT) : ink);
    return TRUE;
}

// Inverting means that a second call with the same rectangle erases the first, provided the pixels
// were not repainted in between.
BOOL WINAPI DrawFocusRect(HDC hDC, const RECT* lprc)
{
    if (lprc == nullptr)
        return FALSE;
    const RECT r = *lprc;
    if (r.right <= r.left || r.bottom <= r.top)
        return TRUE;
    // Every other pixel of the outline, inverted.
    int i = 0;
    // The counter runs on through the four sides, so the pattern turns the corners unbroken. A 3
    // by 2 rectangle at the origin visits six pixels clockwise and inverts (0,0), (2,0) and (1,1).
    auto dot = [&](int x, int y) {
        if ((i++ & 1) == 0)
            (void)PatBlt(hDC, x, y, 1, 1, DSTINVERT);
    };
    for (int x = r.left; x < r.right; ++x)
        dot(x, r.top);
    for (int y = r.top + 1; y < r.bottom; ++y)
        dot(r.right - 1, y);
    // With a single row the bottom line is the top line, and walking it again would undo the dots.
    // The test on the width below does the same for a single column.
    if (r.bottom - 1 > r.top)
        for (int x = r.right - 2; x >= r.left; --x)
            dot(x, r.bottom - 1);
    if (r.right - 1 > r.left)
        for (int y = r.bottom - 2; y > r.top; --y)
            dot(r.left, y);
    return TRUE;
}

int WINAPI FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr)
{
    if (lprc == nullptr || lprc->right <= lprc->left || lprc->bottom <= lprc->top)
        return 0;
    const RECT& r = *lprc;
    // Top and bottom own the corners and the two sides stop short of them, so at heights of 1 or 2
    // the sides are empty and the loop skips them.
    const RECT sides[4] = {{r.left, r.top, r.right, r.top + 1},
                           {r.left, r.bottom - 1, r.right, r.bottom},
                           {r.left, r.top + 1, r.left + 1, r.bottom - 1},
                           {r.right - 1, r.top + 1, r.right, r.bottom - 1}};
    int ok = 1;
    // A failed side makes the result 0, but the remaining sides are still painted.
    for (const RECT& s : sides)
        if (s.right > s.left && s.bottom > s.top && FillRect(hDC, &s, hbr) == 0)
            ok = 0;
    return ok;
}

} // extern "C"
