// Icons: made from bitmaps, read back, drawn through their mask or their alpha, and destroyed.
#include "platform/user/internal/IconStore.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/base/NoDestructor.h"
#include "platform/engine/internal/EngObjects.h"
#include "platform/kernel/internal/HandleSlots.h"
#include "platform/kernel/internal/Machine.h"

using namespace QvPlatform;

namespace {

// Owns the table's reference to each icon. Lookups hand out shared pointers, so an icon in use
// outlives its removal from here.
struct CIconTable
{
    std::mutex lock;
    std::unordered_map<ULONG_PTR, std::shared_ptr<CIcon>> icons;
    // Icon handles are 6 mod 16, apart from the layer's other handles.
    ULONG_PTR next = 0x50006;
};

CIconTable& Table()
{
    static NoDestructor<CIconTable> table(kSetUp, [](CIconTable* t) {
        OnMachineReset([t] {
            std::lock_guard guard(t->lock);
            // Only the icons are dropped. The handle counter is not set back to its starting
            // value.
            t->icons.clear();
        });
    });
    return *table;
}

// A bitmap lent a handle for one drawing call.
class CLentBitmap
{
public:
    // The drawing calls need an HBITMAP, while an icon keeps its bitmaps as shared pointers
    // without handles. The destructor takes the handle away again, and the icon's own reference
    // keeps the pixels.
    explicit CLentBitmap(std::shared_ptr<CGdiBitmap> b)
        : m_handle(reinterpret_cast<HBITMAP>(NewGdiObject(std::move(b))))
    {}
    ~CLentBitmap()
    {
        if (m_handle != nullptr)
            (void)RemoveGdiObject(m_handle);
    }
    CLentBitmap(const CLentBitmap&) = delete;
    CLentBitmap& operator=(const CLentBitmap&) = delete;
    [[nodiscard]] HBITMAP Handle() const { return m_handle; }

private:
    HBITMAP m_handle;
};

// A memory DC holding a bitmap for the scope.
class CSourceDc
{
public:
    // Declare this after the CLentBitmap it uses: destruction runs in reverse, so the bitmap is
    // selected out of the DC before its handle goes away.
    CSourceDc(HDC like, HBITMAP bitmap) : m_dc(CreateCompatibleDC(like))
    {
        if (m_dc != nullptr)
            m_old = SelectObject(m_dc, bitmap);
    }
    // The old object goes back in first, so the bitmap is no longer selected when the DC is
    // deleted.
    ~CSourceDc()
    {
        if (m_dc == nullptr)
            return;
        (void)SelectObject(m_dc, m_old);
        (void)DeleteDC(m_dc);
    }
    CSourceDc(const CSourceDc&) = delete;
    CSourceDc& operator=(const CSourceDc&) = delete;
    [[nodiscard]] HDC Get() const { return m_dc; }

private:
    HDC m_dc;
    HGDIOBJ m_old = nullptr;
};

// A 32-bit bitmap whose alpha bytes are all 0 counts as having no alpha. Blending it would treat
// every pixel as fully transparent, so DrawIconEx uses the mask for it instead. The scan ends at
// the first byte that is not 0.
bool HasAlpha(const CGdiBitmap& b)
{
    if (b.bitsPerPixel != 32 || b.so == nullptr)
        return false;
    std::vector<uint32_t> row(static_cast<size_t>(b.so->sizlBitmap.cx));
    for (LONG y = 0; y < b.so->sizlBitmap.cy; ++y) {
        ReadRow(b.so, y, 0, b.so->sizlBitmap.cx, row.data());
        for (uint32_t v : row)
            if ((v >> 24) != 0)
                return true;
    }
    return false;
}

// The colours premultiplied by their alpha, as the blend wants them.
std::shared_ptr<CGdiBitmap> Premultiplied(const CGdiBitmap& b)
{
    auto out = NewGdiBitmap(b.so->sizlBitmap.cx, b.so->sizlBitmap.cy, 32);
    if (!out)
        return nullptr;
    std::vector<uint32_t> row(static_cast<size_t>(b.so->sizlBitmap.cx));
    for (LONG y = 0; y < b.so->sizlBitmap.cy; ++y) {
        ReadRow(b.so, y, 0, b.so->sizlBitmap.cx, row.data());
        for (uint32_t& v : row) {
            const uint32_t a = v >> 24;
            // Adding 127 before the division rounds to the nearest value: a channel of 150 under
            // alpha 100 is (15000 + 127) / 255 = 59, where plain division would give 58. The
            // division happens before the shift back into place.
            auto mul = [&](int shift) { return (((v >> shift) & 0xFF) * a + 127) / 255 << shift; };
            v = (a << 24) | mul(16) | mul(8) | mul(0);
        }
        WriteRow(out->so, y, 0, b.so->sizlBitmap.cx, row.data());
    }
    return out;
}

// The source always starts at column 0, and sy selects the row, which lets a caller draw the lower
// half of a double-height mask. Stretching is used only when the sizes differ.
BOOL Blit(HDC dc, int x, int y, int cx, int cy, HDC source, int sy, int w, int h, DWORD rop)
{
    if (cx == w && cy == h)
        return BitBlt(dc, x, y, cx, cy, source, 0, sy, rop);
    return StretchBlt(dc, x, y, cx, cy, source, 0, sy, w, h, rop);
}

} // namespace

namespace QvPlatform {

int CIcon::Width() const
{
    const auto& b = color ? color : mask;
    return b && b->so != nullptr ? b->so->sizlBitmap.cx : 0;
}

// Without a colour bitmap the mask holds two pictures stacked, the mask above and the image below,
// so a 32 by 64 mask is an icon 32 high. With a colour bitmap its height is taken as it is.
int CIcon::Height() const
{
    if (color && color->so != nullptr)
        return color->so->sizlBitmap.cy;
    return mask && mask->so != nullptr ? mask->so->sizlBitmap.cy / 2 : 0;
}

// An icon without a mask is refused here, which is why GetIconInfo and DrawIconEx can use the mask
// without checking it.
HICON NewIcon(std::shared_ptr<CIcon> icon)
{
    if (!icon || !icon->mask)
        return nullptr;
    CIconTable& t = Table();
    std::lock_guard guard(t.lock);
    return reinterpret_cast<HICON>(EnterUnderNextHandle(t.next, t.icons, std::move(icon)));
}

std::shared_ptr<CIcon> FindIcon(HICON handle)
{
    CIconTable& t = Table();
    std::lock_guard guard(t.lock);
    return FindUnderHandle(t.icons, reinterpret_cast<ULONG_PTR>(handle));
}

// Shared icons are left out because DestroyIcon does not remove them, so they would otherwise be
// counted as icons that a caller still has to destroy.
size_t LiveIcons()
{
    CIconTable& t = Table();
    std::lock_guard guard(t.lock);
    return static_cast<size_t>(std::count_if(t.icons.begin(), t.icons.end(),
                                             [](const auto& e) { return !e.second->shared; }));
}

std::shared_ptr<CGdiBitmap> CopyGdiBitmap(const CGdiBitmap& from)
{
    if (from.so == nullptr)
        return nullptr;
    auto copy = NewGdiBitmap(from.so->sizlBitmap.cx, from.so->sizlBitmap.cy, from.bitsPerPixel);
    if (!copy)
        return nullptr;
    // The format is carried over before any row is written, so the pixels go into a surface that
    // already matches the source.
    if (CEngSurface* s = SurfaceOf(copy->so))
        s->format = FormatOf(from.so);
    std::vector<uint32_t> row(static_cast<size_t>(from.so->sizlBitmap.cx));
    for (LONG y = 0; y < from.so->sizlBitmap.cy; ++y) {
        ReadRow(from.so, y, 0, from.so->sizlBitmap.cx, row.data());
        WriteRow(copy->so, y, 0, from.so->sizlBitmap.cx, row.data());
    }
    return copy;
}

} // namespace QvPlatform

extern "C" {

HICON WINAPI CreateIconIndirect(PICONINFO piconinfo)
{
    if (piconinfo == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto mask = FindGdiObjectAs<CGdiBitmap>(piconinfo->hbmMask, EGdiKind::Bitmap);
    auto color = piconinfo->hbmColor != nullptr
                     ? FindGdiObjectAs<CGdiBitmap>(piconinfo->hbmColor, EGdiKind::Bitmap)
                     : nullptr;
    // The colour bitmap is optional, but a handle that was given and does not resolve is an error,
    // not a request for a monochrome icon.
    if (!mask || (piconinfo->hbmColor != nullptr && !color)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto icon = std::make_shared<CIcon>();
    // The icon gets its own copies, so the caller stays free to change or delete the bitmaps
    // passed in.
    icon->mask = CopyGdiBitmap(*mask);
    if (color)
        icon->color = CopyGdiBitmap(*color);
    icon->icon = piconinfo->fIcon != FALSE;
    icon->hotX = piconinfo->xHotspot;
    icon->hotY = piconinfo->yHotspot;
    // A failed colour copy must fail the whole call. An icon left with only its mask would be
    // taken for a monochrome one, with its height halved.
    if (!icon->mask || (color && !icon->color)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // An icon's hotspot is its centre whatever the caller passed, so a 32 by 32 icon gets 16, 16.
    // Only cursors keep the given point.
    if (icon->icon) {
        icon->hotX = static_cast<DWORD>(icon->Width() / 2);
        icon->hotY = static_cast<DWORD>(icon->Height() / 2);
    }
    return NewIcon(std::move(icon));
}

BOOL WINAPI GetIconInfo(HICON hIcon, PICONINFO piconinfo)
{
    auto icon = FindIcon(hIcon);
    if (!icon || piconinfo == nullptr) {
        SetLastError(ERROR_INVALID_ICON_HANDLE);
        return FALSE;
    }
    *piconinfo = ICONINFO{};
    piconinfo->fIcon = icon->icon ? TRUE : FALSE;
    piconinfo->xHotspot = icon->hotX;
    piconinfo->yHotspot = icon->hotY;
    // The caller receives new copies under new handles and has to delete them. The icon's own
    // bitmaps are not exposed.
    piconinfo->hbmMask = reinterpret_cast<HBITMAP>(NewGdiObject(CopyGdiBitmap(*icon->mask)));
    if (icon->color)
        piconinfo->hbmColor = reinterpret_cast<HBITMAP>(NewGdiObject(CopyGdiBitmap(*icon->color)));
    return piconinfo->hbmMask != nullptr ? TRUE : FALSE;
}

BOOL WINAPI DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT,
                       HBRUSH hbrFlickerFreeDraw, UINT diFlags)
{
    auto icon = FindIcon(hIcon);
    if (!icon) {
        SetLastError(ERROR_INVALID_ICON_HANDLE);
        return FALSE;
    }
    const int w = icon->Width(), h = icon->Height();
    // Zero means the system icon size when DI_DEFAULTSIZE is set, and otherwise the icon's own
    // size. Width and height are settled separately.
    if (cxWidth == 0)
        cxWidth = (diFlags & DI_DEFAULTSIZE) != 0 ? GetSystemMetrics(SM_CXICON) : w;
    if (cyWidth == 0)
        cyWidth = (diFlags & DI_DEFAULTSIZE) != 0 ? GetSystemMetrics(SM_CYICON) : h;
    // With neither DI_MASK nor DI_IMAGE given, both are drawn.
    if ((diFlags & DI_NORMAL) == 0)
        diFlags |= DI_NORMAL;
    if (hbrFlickerFreeDraw != nullptr) {
        const RECT r{xLeft, yTop, xLeft + cxWidth, yTop + cyWidth};
        (void)FillRect(hdc, &r, hbrFlickerFreeDraw);
    }
    // A monochrome mask lays 0 bits down black and 1 bits white, whatever the DC's colours.
    const COLORREF text = SetTextColor(hdc, RGB(0, 0, 0));
    const COLORREF back = SetBkColor(hdc, RGB(255, 255, 255));
    BOOL ok = TRUE;
    // An image with alpha carries its own transparency, so that path leaves the mask out. A
    // request for DI_MASK alone still takes the mask path.
    const bool alpha = icon->color && HasAlpha(*icon->color);
    if (alpha && (diFlags & DI_IMAGE) != 0) {
        auto pre = Premultiplied(*icon->color);
        if (!pre)
            ok = FALSE;
        else {
            CLentBitmap lent(pre);
            CSourceDc source(hdc, lent.Handle());
            // The constant alpha of 255 changes nothing, which leaves the pixels' own alpha in
            // charge. AC_SRC_ALPHA expects colours that are already premultiplied.
            const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
            ok = GdiAlphaBlend(hdc, xLeft, yTop, cxWidth, cyWidth, source.Get(), 0, 0, w, h, blend);
        }
    } else {
        CLentBitmap mask(icon->mask);
        CSourceDc maskDc(hdc, mask.Handle());
        const bool both = (diFlags & DI_NORMAL) == DI_NORMAL;
        // For a full draw the mask is ANDed in first: white keeps the background and black clears
        // it. The image is then XORed on top, so black image pixels under a white mask leave the
        // background as it was. A mask drawn alone is simply copied.
        if ((diFlags & DI_MASK) != 0)
            ok = Blit(hdc, xLeft, yTop, cxWidth, cyWidth, maskDc.Get(), 0, w, h,
                      (diFlags & DI_IMAGE) != 0 ? SRCAND : SRCCOPY) &&
                 ok;
        if ((diFlags & DI_IMAGE) != 0) {
            if (icon->color) {
                CLentBitmap color(icon->color);
                CSourceDc colorDc(hdc, color.Handle());
                // Blit stands to the left of the &&, so the image is drawn even if the mask step
                // failed, and the earlier failure still shows in the result.
                ok = Blit(hdc, xLeft, yTop, cxWidth, cyWidth, colorDc.Get(), 0, w, h,
                          both ? SRCINVERT : SRCCOPY) &&
                     ok;
            } else {
                // A monochrome icon's image is the lower half of its mask bitmap, hence the source
                // row h.
                ok = Blit(hdc, xLeft, yTop, cxWidth, cyWidth, maskDc.Get(), h, w, h,
                          both ? SRCINVERT : SRCCOPY) &&
                     ok;
            }
        }
    }
    (void)SetTextColor(hdc, text);
    (void)SetBkColor(hdc, back);
    return ok;
}

BOOL WINAPI DrawIcon(HDC hDC, int X, int Y, HICON hIcon)
{
    // Zero sizes together with DI_DEFAULTSIZE draw at the system icon size, not the icon's own.
    return DrawIconEx(hDC, X, Y, hIcon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}

BOOL WINAPI DestroyIcon(HICON hIcon)
{
    CIconTable& t = Table();
    std::lock_guard guard(t.lock);
    const auto it = t.icons.find(reinterpret_cast<ULONG_PTR>(hIcon));
    if (it == t.icons.end()) {
        SetLastError(ERROR_INVALID_ICON_HANDLE);
        return FALSE;
    }
    // Destroying a shared icon succeeds but leaves it in the table, so its handle stays valid for
    // other users.
    if (!it->second->shared)
        t.icons.erase(it);
    return TRUE;
}

} // extern "C"
