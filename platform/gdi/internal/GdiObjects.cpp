// GDI's objects behind their handles, DIB bitmaps, and regions through pixman's arithmetic.
#include "platform/gdi/internal/GdiObjects.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

#include <pixman.h>

#include "platform/WinEng.h"
#include "platform/base/NoDestructor.h"
#include "platform/kernel/internal/HandleSlots.h"

namespace QvPlatform {
namespace {

// Keeps GDI objects behind handles in one table shared by all threads, and supplies the bitmap and
// region work those objects need. Two maps, handle to object and object address to handle, change
// together under one lock, and the table holds a share in each object it lists. A bitmap is made
// from a size, or from a DIB header that is first checked and measured, then turned into a colour
// format before its rows are copied. Regions pass through as plain rectangle lists: they become
// pixman regions for one operation and are copied back out.
struct CGdiTable
{
    std::mutex lock;
    std::unordered_map<ULONG_PTR, std::shared_ptr<CGdiObject>> objects;
    std::unordered_map<const CGdiObject*, ULONG_PTR> handles;
    // GDI handles are 12 mod 16: never a pointer, a movable block or a heap.
    ULONG_PTR next = 0x2000C;
};

CGdiTable& Table()
{
    static QvPlatform::NoDestructor<CGdiTable> table; // objects may go from atexit handlers
    return *table;
}

// Initialises the region, so the caller must finish it with pixman_region32_fini. Empty and
// inverted rectangles are dropped first; the rest may overlap, since pixman sorts and merges them
// into its own bands.
void Fill(pixman_region32_t& region, const std::vector<RECTL>& rects)
{
    std::vector<pixman_box32_t> boxes;
    boxes.reserve(rects.size());
    for (const RECTL& r : rects)
        if (r.left < r.right && r.top < r.bottom)
            boxes.push_back({r.left, r.top, r.right, r.bottom});
    pixman_region32_init_rects(&region, boxes.data(), static_cast<int>(boxes.size()));
}

// Copies the boxes out because pixman's array belongs to the region and goes with it. They come
// disjoint and banded, which is the order CGdiRegion promises.
std::vector<RECTL> RectsOf(pixman_region32_t& region)
{
    int n = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(&region, &n);
    std::vector<RECTL> rects;
    rects.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        rects.push_back({boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2});
    return rects;
}

} // namespace

// The lock NewGdiBitmap took is released before the surface under it is deleted. Both members are
// still null when creation failed early.
CGdiBitmap::~CGdiBitmap()
{
    if (so != nullptr)
        EngUnlockSurface(so);
    if (surface != nullptr)
        EngDeleteSurface(surface);
}

HGDIOBJ NewGdiObject(std::shared_ptr<CGdiObject> object)
{
    if (!object)
        return nullptr;
    CGdiTable& t = Table();
    std::lock_guard guard(t.lock);
    // The address is taken before the move empties the pointer; it stays a valid key because the
    // table's share keeps the object alive.
    CGdiObject* const entered = object.get();
    const ULONG_PTR handle = EnterUnderNextHandle(t.next, t.objects, std::move(object));
    t.handles[entered] = handle;
    return reinterpret_cast<HGDIOBJ>(handle);
}

// The answer shares ownership, so the object outlives a RemoveGdiObject on another thread for as
// long as the caller holds it.
std::shared_ptr<CGdiObject> FindGdiObject(HGDIOBJ handle)
{
    CGdiTable& t = Table();
    std::lock_guard guard(t.lock);
    return FindUnderHandle(t.objects, reinterpret_cast<ULONG_PTR>(handle));
}

// Gives up the table's share only: whoever still holds the object, such as a DC with it selected,
// keeps it alive without a handle.
bool RemoveGdiObject(HGDIOBJ handle)
{
    std::shared_ptr<CGdiObject> removed; // freed outside the lock
    CGdiTable& t = Table();
    std::lock_guard guard(t.lock);
    const auto it = t.objects.find(reinterpret_cast<ULONG_PTR>(handle));
    if (it == t.objects.end())
        return false;
    removed = std::move(it->second);
    // Both entries go while the object still exists. A leftover address could later belong to a
    // new object and answer with a dead handle.
    t.handles.erase(removed.get());
    t.objects.erase(it);
    return true;
}

// Only the address is compared and the object is not read; null is never entered, so it finds
// nothing.
HGDIOBJ HandleOfGdiObject(const CGdiObject* object)
{
    CGdiTable& t = Table();
    std::lock_guard guard(t.lock);
    const auto it = t.handles.find(object);
    return it == t.handles.end() ? nullptr : reinterpret_cast<HGDIOBJ>(it->second);
}

size_t CountGdiObjects()
{
    CGdiTable& t = Table();
    std::lock_guard guard(t.lock);
    size_t n = 0;
    for (const auto& [handle, object] : t.objects)
        if (!object->stock)
            ++n;
    return n;
}

size_t DibBitsSize(const BITMAPINFOHEADER& h)
{
    // The limits also keep the negation of a top-down height below from overflowing.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 ||
        h.biWidth > 0x10000 || h.biHeight > 0x10000 || h.biHeight < -0x10000 || h.biPlanes != 1)
        return 0;
    switch (h.biBitCount) {
    case 1:
    case 4:
    case 8:
    case 24:
        if (h.biCompression != BI_RGB)
            return 0;
        break;
    case 16:
    case 32:
        if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS)
            return 0;
        break;
    default:
        return 0;
    }
    // Rows are padded to 32 bits: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32 * 4 = 32
    // bytes.
    const size_t row = (static_cast<size_t>(h.biWidth) * h.biBitCount + 31) / 32 * 4;
    return row * static_cast<size_t>(h.biHeight < 0 ? -h.biHeight : h.biHeight);
}

// Expects a header DibBitsSize has accepted, with the colour table or masks readable behind it; no
// length is checked here.
bool DibFormat(const BITMAPINFO* info, CColorFormat& format)
{
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biBitCount <= 8) {
        const DWORD most = 1u << h.biBitCount;
        // A count of 0, or one too large for the depth, means the full table.
        const DWORD used = h.biClrUsed != 0 && h.biClrUsed <= most ? h.biClrUsed : most;
        const auto* quads =
            reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(info) + h.biSize);
        // The table has an entry for every index a pixel can hold. At 4 bits with 3 colours used,
        // entries 3 to 15 stay black.
        std::vector<uint32_t> table(most, 0);
        for (DWORD i = 0; i < used; ++i)
            table[i] = (quads[i].rgbRed << 16) | (quads[i].rgbGreen << 8) | quads[i].rgbBlue;
        format = CColorFormat::Indexed(std::move(table));
        return true;
    }
    if (h.biCompression == BI_BITFIELDS) {
        DWORD masks[3];
        std::memcpy(masks, reinterpret_cast<const BYTE*>(info) + h.biSize, sizeof(masks));
        if ((masks[0] | masks[1] | masks[2]) == 0)
            return false;
        format = CColorFormat::Bitfields(masks[0], masks[1], masks[2]);
        return true;
    }
    // Without masks, 16-bit pixels are 5-5-5 with the top bit unused; 24 and 32 bits are plain
    // BGR.
    format =
        h.biBitCount == 16 ? CColorFormat::Bitfields(0x7C00, 0x03E0, 0x001F) : CColorFormat::Bgr();
    return true;
}

namespace {

// 0 is no BMF value, so callers can take it as a refusal.
ULONG FormatOfBits(int bits)
{
    switch (bits) {
    case 1:
        return BMF_1BPP;
    case 4:
        return BMF_4BPP;
    case 8:
        return BMF_8BPP;
    case 16:
        return BMF_16BPP;
    case 24:
        return BMF_24BPP;
    case 32:
        return BMF_32BPP;
    default:
        return 0;
    }
}

} // namespace

std::shared_ptr<CGdiBitmap> NewGdiBitmap(int width, int height, int bitsPerPixel)
{
    const ULONG format = FormatOfBits(bitsPerPixel);
    if (format == 0 || width <= 0 || height <= 0)
        return nullptr;
    auto bitmap = std::make_shared<CGdiBitmap>();
    bitmap->bitsPerPixel = bitsPerPixel;
    // Monochrome bitmaps are black for 0 and white for 1, as GDI keeps them.
    const CColorFormat colors = bitsPerPixel == 1 ? CColorFormat::Indexed({0x000000, 0xFFFFFF})
                                                  : CColorFormat::DefaultFor(format);
    bitmap->surface = NewEngineBitmap({width, height}, format, false, colors);
    if (bitmap->surface == nullptr)
        return nullptr;
    // Locked once here and held until the destructor, so the pixels can be reached through so at
    // any time.
    bitmap->so = EngLockSurface(bitmap->surface);
    return bitmap;
}

std::shared_ptr<CGdiBitmap> NewGdiBitmap(const BITMAPINFO* info, const void* bits, size_t bitsSize)
{
    if (info == nullptr)
        return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const size_t size = DibBitsSize(h);
    CColorFormat colors;
    // The order matters: DibFormat reads behind the header, so it runs only once the size check
    // has passed. Null bits are allowed and skip the copy.
    if (size == 0 || (bits != nullptr && bitsSize < size) || !DibFormat(info, colors))
        return nullptr;
    const LONG height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    auto bitmap = NewGdiBitmap(h.biWidth, height, h.biBitCount);
    if (!bitmap)
        return nullptr;
    // Replaces the default colours the other overload chose with the DIB's own table or masks.
    SurfaceOf(bitmap->so)->format = colors;
    if (bits != nullptr) {
        // DIB rows are bottom up unless the height is negative; the bitmap's rows are bottom up.
        const size_t row = size / static_cast<size_t>(height);
        const auto* from = static_cast<const BYTE*>(bits);
        for (LONG y = 0; y < height; ++y) {
            const LONG dibRow = h.biHeight < 0 ? y : height - 1 - y;
            std::memcpy(static_cast<BYTE*>(bitmap->so->pvScan0) +
                            static_cast<ptrdiff_t>(y) * bitmap->so->lDelta,
                        from + static_cast<size_t>(dibRow) * row, row);
        }
    }
    return bitmap;
}

// Inputs need not be disjoint or ordered, but the result is. RGN_COPY and unknown modes take the
// default branch, which copies a and ignores b.
std::vector<RECTL> CombineRects(const std::vector<RECTL>& a, const std::vector<RECTL>& b, int mode)
{
    pixman_region32_t ra, rb, out;
    Fill(ra, a);
    Fill(rb, b);
    pixman_region32_init(&out);
    switch (mode) {
    case RGN_AND:
        pixman_region32_intersect(&out, &ra, &rb);
        break;
    case RGN_OR:
        pixman_region32_union(&out, &ra, &rb);
        break;
    case RGN_DIFF:
        pixman_region32_subtract(&out, &ra, &rb);
        break;
    // Union less intersection: spans 0-10 and 5-15 share 5-10 and together cover 0-15, which
    // leaves 0-5 and 10-15.
    case RGN_XOR: {
        pixman_region32_t both, either;
        pixman_region32_init(&both);
        pixman_region32_init(&either);
        pixman_region32_intersect(&both, &ra, &rb);
        pixman_region32_union(&either, &ra, &rb);
        pixman_region32_subtract(&out, &either, &both);
        pixman_region32_fini(&both);
        pixman_region32_fini(&either);
        break;
    }
    default:
        pixman_region32_copy(&out, &ra);
        break;
    }
    std::vector<RECTL> rects = RectsOf(out);
    pixman_region32_fini(&ra);
    pixman_region32_fini(&rb);
    pixman_region32_fini(&out);
    return rects;
}

// Judges by count alone, so it relies on a list as CombineRects returns it: no empty rectangles,
// and a plain rectangle not split in two.
int RegionComplexity(const std::vector<RECTL>& rects)
{
    if (rects.empty())
        return NULLREGION;
    return rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

} // namespace QvPlatform
