// GDI calls of the window system's DCs: compatible bitmaps, objects read back, the DC's colours,
// and the screen's dots per inch.
#include "platform/WinGdi.h"

#include <algorithm>
#include <utility>
#include <atomic>
#include <cmath>
#include <cstring>

#include "platform/base/NoDestructor.h"
#include "platform/emu/EmuWindows.h"
#include "platform/engine/internal/EngObjects.h"
#include "platform/gdi/internal/GdiContext.h"
#include "platform/gdi/internal/GdiObjects.h"
#include "platform/gdi/internal/Screen.h"
#include "platform/kernel/internal/Machine.h"

using namespace QvPlatform;

namespace {

// Reads DCs and GDI objects back and changes a DC's palette, brush colour and world transform, and
// the screen's dots per inch. Bitmap bits move a row at a time: read in one surface's format,
// turned into a common RGB value and written in the other format. The transform calls share the
// six numbers in dc->world: ModifyWorldTransform multiplies and hands the product to
// SetWorldTransform for checking, and GetPath inverts them to return logical points. CopyOut gives
// GetObjectW its size query for a null buffer and its cut to the caller's size.
template <class T>
int CopyOut(const T& value, int size, LPVOID buffer)
{
    if (buffer == nullptr)
        return static_cast<int>(sizeof(T));
    if (size <= 0)
        return 0;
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
    // Both sides must be from 1 to 0x10000, which bounds the size before any memory is asked for.
    if (width <= 0 || height <= 0 || width > 0x10000 || height > 0x10000) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The depth follows the DC: a memory DC passes on that of its selected bitmap, a printer DC
    // gets 24, and the rest, with a memory DC that has no bitmap, get 32.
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
        // Without a surface the width, height and row size stay zero, and the call still succeeds.
        if (b.so != nullptr) {
            out.bmWidth = b.so->sizlBitmap.cx;
            out.bmHeight = b.so->sizlBitmap.cy;
        }
        out.bmBitsPixel = static_cast<WORD>(b.bitsPerPixel);
        out.bmPlanes = 1;
        // Rows are reported in whole 16-bit words: 10 pixels at 24 bits are 240 bits, so 15 words
        // or 30 bytes. The DIB section formula further down rounds the same row up to 32 bytes.
        out.bmWidthBytes = (out.bmWidth * b.bitsPerPixel + 15) / 16 * 2;
        if (!b.dibSection || b.so == nullptr)
            return CopyOut(out, size, buffer);
        // A DIB section's rows are whole DWORDs, as its bits hold them.
        out.bmBits = b.so->pvBits;
        out.bmWidthBytes = (out.bmWidth * b.bitsPerPixel + 31) / 32 * 4;
        // A null buffer or one too small for a DIBSECTION gets the BITMAP alone, so a size query
        // on a DIB section answers with the size of a BITMAP. A caller that wants the header and
        // masks must pass the full size.
        if (buffer == nullptr || size < static_cast<int>(sizeof(DIBSECTION)))
            return CopyOut(out, size, buffer);
        DIBSECTION ds{};
        ds.dsBm = out;
        BITMAPINFOHEADER& h = ds.dsBmih;
        h.biSize = sizeof(BITMAPINFOHEADER);
        h.biWidth = out.bmWidth;
        // A negative height tells the caller that the rows run from the top.
        h.biHeight = (b.so->fjBitmap & BMF_TOPDOWN) ? -out.bmHeight : out.bmHeight;
        h.biPlanes = 1;
        h.biBitCount = out.bmBitsPixel;
        h.biCompression = BI_RGB;
        h.biSizeImage = static_cast<DWORD>(b.so->cjBits);
        const CColorFormat format = FormatOf(b.so);
        if (format.mode == PAL_INDEXED)
            h.biClrUsed = static_cast<DWORD>(format.table.size());
        // The masks go into dsBitfields, and the compression has to say BI_BITFIELDS for a reader
        // to look at them there.
        if (format.mode == PAL_BITFIELDS) {
            h.biCompression = BI_BITFIELDS;
            std::copy(std::begin(format.masks), std::end(format.masks), ds.dsBitfields);
        }
        return CopyOut(ds, size, buffer);
    }
    case EGdiKind::Brush: {
        const auto& b = static_cast<const CGdiBrush&>(*object);
        LOGBRUSH out{b.style, b.color, b.hatch};
        return CopyOut(out, size, buffer);
    }
    case EGdiKind::Pen: {
        const auto& p = static_cast<const CGdiPen&>(*object);
        // The mask keeps the line style and drops the pen's other style bits. A LOGPEN holds its
        // width in the x of a POINT, so y is 0.
        LOGPEN out{p.style & PS_STYLE_MASK, POINT{p.width, 0}, p.color};
        return CopyOut(out, size, buffer);
    }
    case EGdiKind::Font:
        return CopyOut(static_cast<const CGdiFont&>(*object).lf, size, buffer);
    case EGdiKind::Palette: {
        // For a palette the answer is its number of entries as a 16-bit value, not the entries;
        // GetPaletteEntries gives those.
        const WORD count =
            static_cast<WORD>(static_cast<const CGdiPalette&>(*object).entries.size());
        return CopyOut(count, size, buffer);
    }
    // A region has no structure to return here, so it falls through to the invalid parameter
    // error.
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

int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info,
                     UINT usage)
{
    auto bitmap = FindGdiObjectAs<CGdiBitmap>(hbm, EGdiKind::Bitmap);
    // The DC only has to be valid; the pixels and the format come from the bitmap.
    if (!Dc(hdc) || !bitmap || bitmap->so == nullptr || info == nullptr ||
        usage != DIB_RGB_COLORS || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const SIZEL size = bitmap->so->sizlBitmap;
    BITMAPINFOHEADER& h = info->bmiHeader;
    // Without a buffer this is a query. A zero bit count asks for the bitmap's own format,
    // otherwise the caller's depth is kept and only the image size is worked out. A bitmap of 10
    // by 4 asked for at 24 bits gives 32 bytes a row and 128 in all.
    if (bits == nullptr) {
        if (h.biBitCount == 0) {
            h.biWidth = size.cx;
            h.biHeight = size.cy;
            h.biPlanes = 1;
            h.biBitCount = static_cast<WORD>(bitmap->bitsPerPixel);
            h.biCompression = BI_RGB;
        }
        h.biSizeImage = static_cast<DWORD>((size.cx * h.biBitCount + 31) / 32 * 4 * size.cy);
        return size.cy;
    }
    // The output is limited to uncompressed 24 or 32 bits at the bitmap's exact width, so no
    // scaling or colour table is needed below.
    if ((h.biBitCount != 24 && h.biBitCount != 32) || h.biCompression != BI_RGB ||
        h.biWidth != size.cx || h.biHeight == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const LONG height = std::min<LONG>(size.cy, h.biHeight < 0 ? -h.biHeight : h.biHeight);
    if (start >= static_cast<UINT>(height))
        return 0;
    // start is below height here, so the subtraction cannot wrap. With a height of 10 and a start
    // of 8, a request for 5 lines becomes 2.
    lines = std::min<UINT>(lines, static_cast<UINT>(height) - start);
    const size_t stride = (static_cast<size_t>(size.cx) * h.biBitCount + 31) / 32 * 4;
    const CColorFormat format = FormatOf(bitmap->so);
    std::vector<uint32_t> row(static_cast<size_t>(size.cx));
    for (UINT i = 0; i < lines; ++i) {
        const UINT dibRow = start + i;
        // The DIB's rows run from the bottom for a positive height.
        const LONG y =
            h.biHeight > 0 ? height - 1 - static_cast<LONG>(dibRow) : static_cast<LONG>(dibRow);
        ReadRow(bitmap->so, y, 0, size.cx, row.data());
        // The buffer begins with the first row asked for, so it is indexed by i and not by the
        // row's place in the whole DIB.
        BYTE* out = static_cast<BYTE*>(bits) + stride * i;
        for (LONG x = 0; x < size.cx; ++x) {
            const uint32_t rgb = format.ToRgb(row[static_cast<size_t>(x)]);
            BYTE* p = out + static_cast<size_t>(x) * (h.biBitCount / 8);
            // DIB pixels are stored blue, green, red, and the common value has blue in its low
            // byte.
            p[0] = static_cast<BYTE>(rgb & 0xFF);
            p[1] = static_cast<BYTE>((rgb >> 8) & 0xFF);
            p[2] = static_cast<BYTE>((rgb >> 16) & 0xFF);
            // The fourth byte is carried over raw from a 32-bit bitmap, since ToRgb's colours are
            // not used for it; shallower bitmaps have none, so it is zero.
            if (h.biBitCount == 32)
                p[3] = bitmap->bitsPerPixel == 32
                           ? static_cast<BYTE>(row[static_cast<size_t>(x)] >> 24)
                           : 0;
        }
    }
    return static_cast<int>(lines);
}

int WINAPI SetDIBits(HDC, HBITMAP hbm, UINT start, UINT lines, const void* bits,
                     const BITMAPINFO* info, UINT usage)
{
    auto bitmap = FindGdiObjectAs<CGdiBitmap>(hbm, EGdiKind::Bitmap);
    if (!bitmap || bitmap->so == nullptr || info == nullptr || bits == nullptr ||
        usage != DIB_RGB_COLORS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const SIZEL size = bitmap->so->sizlBitmap;
    const LONG height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    if (h.biWidth != size.cx || height == 0 || start >= static_cast<UINT>(height) ||
        DibBitsSize(h) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    lines = std::min<UINT>(lines, static_cast<UINT>(height) - start);
    // The rows given, read through a DIB of their own, then written in the bitmap's colours.
    std::vector<BYTE> header(reinterpret_cast<const BYTE*>(info),
                             reinterpret_cast<const BYTE*>(info) + h.biSize +
                                 (h.biBitCount <= 8 ? (size_t{1} << h.biBitCount) * 4
                                  : h.biCompression == BI_BITFIELDS ? 12
                                                                    : 0));
    // The caller's header is const and describes the whole DIB. This copy is changed to declare
    // just the rows given, with the sign of the height kept so that their direction stays the
    // same.
    auto* partial = reinterpret_cast<BITMAPINFOHEADER*>(header.data());
    partial->biHeight = h.biHeight < 0 ? -static_cast<LONG>(lines) : static_cast<LONG>(lines);
    const size_t stride = (static_cast<size_t>(h.biWidth) * h.biBitCount + 31) / 32 * 4;
    auto rows =
        NewGdiBitmap(reinterpret_cast<const BITMAPINFO*>(header.data()), bits, stride * lines);
    if (!rows) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const CColorFormat from = FormatOf(rows->so), to = FormatOf(bitmap->so);
    std::vector<uint32_t> row(static_cast<size_t>(size.cx));
    for (UINT i = 0; i < lines; ++i) {
        // Row i of the part, from its top; where it lands in the bitmap.
        const LONG partY = static_cast<LONG>(i);
        // For a bottom-up DIB the part's top row is the last of the rows given. With height 10,
        // start 2 and 3 lines, i = 0 is DIB row 4 and lands at y 5, and i = 2 is row 2 and lands
        // at y 7.
        const UINT dibRow = h.biHeight > 0 ? start + (lines - 1 - i) : start + i;
        const LONG y =
            h.biHeight > 0 ? height - 1 - static_cast<LONG>(dibRow) : static_cast<LONG>(dibRow);
        // A DIB taller than the bitmap has rows that fall outside it. They are skipped but still
        // counted in the result.
        if (y < 0 || y >= size.cy)
            continue;
        ReadRow(rows->so, partY, 0, size.cx, row.data());
        // The two formats meet in 24-bit RGB; the mask clears the top byte before the value is put
        // into the bitmap's format.
        for (uint32_t& v : row)
            v = to.FromRgb(from.ToRgb(v) & 0xFFFFFF);
        WriteRow(bitmap->so, y, 0, size.cx, row.data());
    }
    return static_cast<int>(lines);
}

HPALETTE WINAPI CreatePalette(const LOGPALETTE* plpal)
{
    if (plpal == nullptr || plpal->palNumEntries == 0 || plpal->palNumEntries > 256) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto palette = std::make_shared<CGdiPalette>();
    // The entries are copied, so the caller may free its LOGPALETTE afterwards.
    palette->entries.assign(plpal->palPalEntry, plpal->palPalEntry + plpal->palNumEntries);
    return reinterpret_cast<HPALETTE>(NewGdiObject(palette));
}

HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hPal, BOOL)
{
    const HGDIOBJ standard = GetStockObject(DEFAULT_PALETTE);
    auto dc = Dc(hdc);
    if (!dc || !FindGdiObjectAs<CGdiPalette>(hPal, EGdiKind::Palette)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // A DC that has had no palette selected reports the stock default one, so the caller has a
    // valid handle to select back later.
    const HGDIOBJ previous = dc->paletteHandle != nullptr ? dc->paletteHandle : standard;
    dc->paletteHandle = hPal;
    return static_cast<HPALETTE>(previous);
}

UINT WINAPI RealizePalette(HDC hdc)
{
    // No entries are ever remapped, so a valid DC answers 0, which is a success and differs from
    // GDI_ERROR.
    return Dc(hdc) ? 0 : GDI_ERROR;
}

UINT WINAPI GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, PALETTEENTRY* pPalEntries)
{
    auto palette = FindGdiObjectAs<CGdiPalette>(hpal, EGdiKind::Palette);
    if (!palette)
        return 0;
    const UINT count = static_cast<UINT>(palette->entries.size());
    if (pPalEntries == nullptr)
        return count;
    if (iStart >= count)
        return 0;
    // The earlier check keeps count - iStart above zero. From 20 entries, asking for 10 at index
    // 16 copies 4.
    const UINT n = std::min(cEntries, count - iStart);
    std::copy_n(palette->entries.begin() + iStart, n, pPalEntries);
    return n;
}

int WINAPI GetPath(HDC hdc, POINT* apt, BYTE* aj, int cpt)
{
    auto dc = Dc(hdc);
    if (!dc)
        return -1;
    // Only a path finished by EndPath can be read. It is not used up, so it can still be stroked,
    // filled or made a clip afterwards.
    if (!dc->pathDone || dc->pathOpen) {
        SetLastError(ERROR_CAN_NOT_COMPLETE);
        return -1;
    }
    size_t count = 0;
    for (const CFigure& f : dc->path.figures) {
        // Each figure gives one point for its start and one for each point of its segments: a
        // rectangle gives 4, and an ellipse 13.
        ++count;
        for (const CFigure::CSegment& segment : f.segments)
            count += segment.points.size();
    }
    // A size of zero asks for the count alone, and the arrays may then be null. Any other size
    // must hold the whole path, as nothing is written in part.
    if (cpt == 0)
        return static_cast<int>(count);
    if (cpt < 0 || static_cast<size_t>(cpt) < count || apt == nullptr || aj == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    double sx = 1, sy = 1, tx = 0, ty = 0;
    dc->Mapping(sx, sy, tx, ty);
    // Back through the map mode, then through the world transform's inverse.
    const double* w = dc->world;
    // The inverse divides by the determinant, so a zero one skips the world step altogether.
    const double det = w[0] * w[3] - w[1] * w[2];
    const bool world = det != 0;
    auto logical = [&](const POINTFIX& p) {
        // Path points are in sixteenths of a pixel. With a scale of 2 and no shift, 160 is 10
        // pixels and then 5 units. The world transform was applied before the map mode, so it has
        // to be undone after it.
        double x = (p.x / 16.0 - tx) / (sx != 0 ? sx : 1);
        double y = (p.y / 16.0 - ty) / (sy != 0 ? sy : 1);
        if (world) {
            const double u = x - w[4], v = y - w[5];
            x = (u * w[3] - v * w[2]) / det;
            y = (v * w[0] - u * w[1]) / det;
        }
        return POINT{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))};
    };
    size_t at = 0;
    for (const CFigure& f : dc->path.figures) {
        apt[at] = logical(f.start);
        aj[at++] = PT_MOVETO;
        for (const CFigure::CSegment& segment : f.segments)
            for (const POINTFIX& p : segment.points) {
                apt[at] = logical(p);
                aj[at++] = segment.bezier ? PT_BEZIERTO : PT_LINETO;
            }
        // The close flag is added to the type of the figure's last point. The start has just been
        // written, so at - 1 is valid even for a figure without segments.
        if (f.closed)
            aj[at - 1] = static_cast<BYTE>(aj[at - 1] | PT_CLOSEFIGURE);
    }
    return static_cast<int>(count);
}

BOOL WINAPI CombineTransform(XFORM* lpxfOut, const XFORM* lpxf1, const XFORM* lpxf2)
{
    if (lpxfOut == nullptr || lpxf1 == nullptr || lpxf2 == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Working from copies lets the output be the same structure as either input. The result
    // applies the first transform and then the second: doubling followed by a shift of 10 takes 3
    // to 16, and the other order takes it to 26.
    const XFORM a = *lpxf1, b = *lpxf2;
    *lpxfOut =
        XFORM{a.eM11 * b.eM11 + a.eM12 * b.eM21,       a.eM11 * b.eM12 + a.eM12 * b.eM22,
              a.eM21 * b.eM11 + a.eM22 * b.eM21,       a.eM21 * b.eM12 + a.eM22 * b.eM22,
              a.eDx * b.eM11 + a.eDy * b.eM21 + b.eDx, a.eDx * b.eM12 + a.eDy * b.eM22 + b.eDy};
    return TRUE;
}

BOOL WINAPI SetWorldTransform(HDC hdc, const XFORM* lpxf)
{
    auto dc = Dc(hdc);
    if (!dc || lpxf == nullptr || GetGraphicsMode(hdc) != GM_ADVANCED) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A transform that flattens the plane or holds values that are not finite cannot be inverted,
    // so it is refused. This comes before the copy, and a refused call leaves the old transform in
    // place.
    const double det =
        static_cast<double>(lpxf->eM11) * lpxf->eM22 - static_cast<double>(lpxf->eM12) * lpxf->eM21;
    if (!std::isfinite(det) || std::abs(det) < 1e-12 || !std::isfinite(lpxf->eDx) ||
        !std::isfinite(lpxf->eDy)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const double m[6] = {lpxf->eM11, lpxf->eM12, lpxf->eM21, lpxf->eM22, lpxf->eDx, lpxf->eDy};
    std::copy(std::begin(m), std::end(m), dc->world);
    // The identity counts as no transform. SetGraphicsMode refuses to go back to GM_COMPATIBLE
    // while worldSet is true, so setting the identity is a way to allow it again.
    dc->worldSet = !(m[0] == 1 && m[1] == 0 && m[2] == 0 && m[3] == 1 && m[4] == 0 && m[5] == 0);
    return TRUE;
}

BOOL WINAPI GetWorldTransform(HDC hdc, XFORM* lpxf)
{
    auto dc = Dc(hdc);
    if (!dc || lpxf == nullptr)
        return FALSE;
    *lpxf = XFORM{static_cast<FLOAT>(dc->world[0]), static_cast<FLOAT>(dc->world[1]),
                  static_cast<FLOAT>(dc->world[2]), static_cast<FLOAT>(dc->world[3]),
                  static_cast<FLOAT>(dc->world[4]), static_cast<FLOAT>(dc->world[5])};
    return TRUE;
}

BOOL WINAPI ModifyWorldTransform(HDC hdc, const XFORM* lpxf, DWORD mode)
{
    auto dc = Dc(hdc);
    if (!dc || GetGraphicsMode(hdc) != GM_ADVANCED) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The reset does not look at lpxf, which may be null for this mode only.
    if (mode == MWT_IDENTITY) {
        const double identity[6] = {1, 0, 0, 1, 0, 0};
        std::copy(std::begin(identity), std::end(identity), dc->world);
        dc->worldSet = false;
        return TRUE;
    }
    XFORM now{};
    if (lpxf == nullptr || !GetWorldTransform(hdc, &now) ||
        (mode != MWT_LEFTMULTIPLY && mode != MWT_RIGHTMULTIPLY)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A left multiply applies the given transform before the current one, a right multiply after
    // it. Going through SetWorldTransform checks the product as well and brings worldSet up to
    // date.
    XFORM out{};
    (void)CombineTransform(&out, mode == MWT_LEFTMULTIPLY ? lpxf : &now,
                           mode == MWT_LEFTMULTIPLY ? &now : lpxf);
    return SetWorldTransform(hdc, &out);
}

COLORREF WINAPI SetDCBrushColor(HDC hdc, COLORREF color)
{
    auto dc = Dc(hdc);
    if (!dc)
        return CLR_INVALID;
    // Only the three colour bytes are stored, so a colour set here cannot be mistaken for
    // CLR_INVALID when a later call returns it.
    return std::exchange(dc->dcBrushColor, color & 0xFFFFFF);
}

int WINAPI GetBkMode(HDC hdc)
{
    auto dc = Dc(hdc);
    // Zero is neither TRANSPARENT nor OPAQUE, so it can stand for a bad DC.
    return dc ? dc->bkMode : 0;
}

} // extern "C"

namespace {

// The screen's dots per inch, 96 again on each new machine.
std::atomic<int>& Dpi()
{
    // The value is made on the first call, which also registers the reset with its address. Being
    // atomic, it can be read and set from several threads without a lock.
    static NoDestructor<std::atomic<int>> dpi(
        kSetUp, [](std::atomic<int>* d) { OnMachineReset([d] { d->store(96); }); }, 96);
    return *dpi;
}

} // namespace

int QvPlatform::ScreenDpi()
{
    return Dpi().load();
}

bool QvEmu::SetScreenDpi(int dpi)
{
    // Only 100, 125 and 150 per cent of 96 are accepted; any other value returns false and leaves
    // the setting as it was.
    if (dpi != 96 && dpi != 120 && dpi != 144)
        return false;
    Dpi().store(dpi);
    return true;
}
