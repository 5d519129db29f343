// GDI calls of the window system's DCs: compatible bitmaps, objects read back, the DC's colours.
#include "platform/WinGdi.h"

#include <algorithm>
#include <cstring>

#include "platform/internal/GdiContext.h"
#include "platform/internal/GdiObjects.h"

using namespace QvPlatform;

namespace {

// Resolves a GDI handle to its object, then answers from the fields kept there. An unresolved
// handle ends the call with a failure value, and GetObjectW also sets the last error. The
// structures GetObjectW returns leave through CopyOut, so one size rule covers them all.
template <class T>
int CopyOut(const T& value, int size, LPVOID buffer)
{
    // A null buffer asks for the size needed, whatever size was passed.
    if (buffer == nullptr)
        return static_cast<int>(sizeof(T));
    if (size <= 0)
        return 0;
    // A short buffer gets a truncated structure: 24 bytes offered for a 32-byte one copies and
    // returns 24.
    const int n = std::min<int>(size, static_cast<int>(sizeof(T)));
    std::memcpy(buffer, &value, static_cast<size_t>(n));
    return n;
}

} // namespace

extern "C" {

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int width, int height)
{
    auto dc = Dc(hdc);
    if (!dc)
        return nullptr;
    if (width <= 0 || height <= 0 || width > 0x10000 || height > 0x10000) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A memory DC passes on the depth of its bitmap, so an 8-bit one yields another 8-bit bitmap.
    int bits = 32;
    if (dc->kind == CDc::EKind::Memory && dc->bitmap)
        bits = dc->bitmap->bitsPerPixel;
    else if (dc->kind == CDc::EKind::Printer)
        bits = 24;
    auto bitmap = NewGdiBitmap(width, height, bits);
    if (!bitmap) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return reinterpret_cast<HBITMAP>(NewGdiObject(bitmap));
}

int WINAPI GetObjectW(HANDLE handle, int size, LPVOID buffer)
{
    auto object = FindGdiObject(handle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    switch (object->kind) {
    case EGdiKind::Bitmap: {
        const auto& b = static_cast<const CGdiBitmap&>(*object);
        BITMAP out{};
        if (b.so != nullptr) {
            out.bmWidth = b.so->sizlBitmap.cx;
            out.bmHeight = b.so->sizlBitmap.cy;
        }
        out.bmBitsPixel = static_cast<WORD>(b.bitsPerPixel);
        out.bmPlanes = 1;
        // Rows round up to 16 bits: 5 pixels of 24 bits are 120 bits, (120 + 15) / 16 = 8 words,
        // 16 bytes. Without a surface the width is 0, and so is this.
        out.bmWidthBytes = (out.bmWidth * b.bitsPerPixel + 15) / 16 * 2;
        return CopyOut(out, size, buffer);
    }
    case EGdiKind::Brush: {
        const auto& b = static_cast<const CGdiBrush&>(*object);
        LOGBRUSH out{b.style, b.color, b.hatch};
        return CopyOut(out, size, buffer);
    }
    case EGdiKind::Pen: {
        const auto& p = static_cast<const CGdiPen&>(*object);
        LOGPEN out{p.style & PS_STYLE_MASK, POINT{p.width, 0}, p.color};
        return CopyOut(out, size, buffer);
    }
    case EGdiKind::Font:
        return CopyOut(static_cast<const CGdiFont&>(*object).lf, size, buffer);
    // Regions have no structure to return, so they end in the invalid-parameter error.
    case EGdiKind::Region:
        break;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

COLORREF WINAPI GetTextColor(HDC hdc)
{
    auto dc = Dc(hdc);
    return dc ? dc->textColor : CLR_INVALID;
}

COLORREF WINAPI GetBkColor(HDC hdc)
{
    auto dc = Dc(hdc);
    return dc ? dc->bkColor : CLR_INVALID;
}

int WINAPI GetBkMode(HDC hdc)
{
    auto dc = Dc(hdc);
    // 0 is neither TRANSPARENT nor OPAQUE, so it can only mean failure.
    return dc ? dc->bkMode : 0;
}

} // extern "C"
