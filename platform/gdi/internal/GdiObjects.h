// GDI's objects for applications: pens, brushes, fonts, regions and bitmaps behind their
// handles, the stock objects, and region arithmetic.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "platform/WinGdi.h"
#include "platform/engine/internal/EngObjects.h"

namespace QvPlatform {

enum class EGdiKind
{
    Pen,
    Brush,
    Font,
    Region,
    Bitmap,
    Palette
};

struct CGdiObject
{
    explicit CGdiObject(EGdiKind k) : kind(k) {}
    virtual ~CGdiObject() = default;
    EGdiKind kind;
    bool stock = false;
    // DCs it is selected into. The stock objects are in every DC of every thread, so the count
    // changes under no lock.
    std::atomic<uint32_t> selections{0};
    void Unselect()
    {
        uint32_t count = selections.load();
        while (count > 0 && !selections.compare_exchange_weak(count, count - 1)) {
        }
    }
};

struct CGdiPen : CGdiObject
{
    CGdiPen() : CGdiObject(EGdiKind::Pen) {}
    DWORD style = PS_SOLID; // the whole style word
    bool geometric = false;
    LONG width = 0; // logical units (geometric)
    COLORREF color = 0;
    std::vector<DWORD> userStyle;
    [[nodiscard]] bool Null() const { return (style & PS_STYLE_MASK) == PS_NULL; }
};

// A bitmap's pixels as an engine bitmap, with the DIB's colours.
struct CGdiBitmap : CGdiObject
{
    CGdiBitmap() : CGdiObject(EGdiKind::Bitmap) {}
    ~CGdiBitmap() override;
    HSURF surface = nullptr;
    SURFOBJ* so = nullptr; // locked while the bitmap lives
    int bitsPerPixel = 0;
    bool dibSection = false; // its bits are the caller's to read and write (bmBits)
};

struct CGdiBrush : CGdiObject
{
    CGdiBrush() : CGdiObject(EGdiKind::Brush) {}
    UINT style = BS_SOLID;
    COLORREF color = 0;
    ULONG hatch = 0;
    std::shared_ptr<CGdiBitmap> pattern; // BS_PATTERN and BS_DIBPATTERNPT: a copy
    bool dcColor = false;                // DC_BRUSH: solid in the DC's brush colour
};

struct CGdiFont : CGdiObject
{
    CGdiFont() : CGdiObject(EGdiKind::Font) {}
    LOGFONTW lf{};
};

// A logical palette (a true-colour screen maps none of it).
struct CGdiPalette : CGdiObject
{
    CGdiPalette() : CGdiObject(EGdiKind::Palette) {}
    std::vector<PALETTEENTRY> entries;
};

// A region: disjoint rectangles, banded top to bottom and left to right.
struct CGdiRegion : CGdiObject
{
    CGdiRegion() : CGdiObject(EGdiKind::Region) {}
    std::vector<RECTL> rects;
};

HGDIOBJ NewGdiObject(std::shared_ptr<CGdiObject> object);
std::shared_ptr<CGdiObject> FindGdiObject(HGDIOBJ handle);
template <class T>
std::shared_ptr<T> FindGdiObjectAs(HGDIOBJ handle, EGdiKind kind)
{
    auto object = FindGdiObject(handle);
    return object && object->kind == kind ? std::static_pointer_cast<T>(object) : nullptr;
}
bool RemoveGdiObject(HGDIOBJ handle);
// The handle of a live object, or null.
HGDIOBJ HandleOfGdiObject(const CGdiObject* object);
// Objects behind handles now, the stock ones apart.
size_t CountGdiObjects();

// A bitmap from DIB bits (BI_RGB or BI_BITFIELDS; the rows as the header lays them out), or
// empty of width x height at the bits per pixel; null for a refused header.
std::shared_ptr<CGdiBitmap> NewGdiBitmap(const BITMAPINFO* info, const void* bits, size_t bitsSize);
std::shared_ptr<CGdiBitmap> NewGdiBitmap(int width, int height, int bitsPerPixel);
// The DIB's colour format (its colour table, masks, or BGR).
bool DibFormat(const BITMAPINFO* info, CColorFormat& format);
// Bytes of the DIB's bits as its header describes them; 0 for a refused header.
size_t DibBitsSize(const BITMAPINFOHEADER& header);

// Region arithmetic (RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF, RGN_COPY).
std::vector<RECTL> CombineRects(const std::vector<RECTL>& a, const std::vector<RECTL>& b, int mode);
int RegionComplexity(const std::vector<RECTL>& rects);

} // namespace QvPlatform
