// Image lists: images of one size kept as 32-bit pictures with masks, drawn as icons.
#include "platform/WinCommCtrl.h"

#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/base/NoDestructor.h"
#include "platform/engine/internal/EngObjects.h"
#include "platform/kernel/internal/HandleSlots.h"
#include "platform/kernel/internal/Machine.h"
#include "platform/user/internal/IconStore.h"

using namespace QvPlatform;

namespace {

// Keeps image lists in a table under handle values and draws their images as icons. Bitmap strips
// are read into RGB pixels and cut into CIcon records, a 32-bit picture with a 1-bit mask, so that
// drawing can lend an image to DrawIconEx like an ordinary icon. Apart from creating and
// destroying, the exported functions start at Find, which takes a shared pointer to the list under
// the lock. A machine reset empties the table, and handles given out before it are no longer
// found.
constexpr size_t kMaxImages = 65536;

// cx and cy are set at creation, each from 1 to 4096; bitmaps are cut to them and icons scaled to
// them.
struct CImageList
{
    int cx = 0;
    int cy = 0;
    bool masked = false;
    std::vector<std::shared_ptr<CIcon>> images;
};

struct CImageLists
{
    std::mutex lock;
    // Shared pointers let a list erased here live on until the calls already using it let go.
    std::unordered_map<ULONG_PTR, std::shared_ptr<CImageList>> lists;
    ULONG_PTR next = 0x60002; // 2 mod 16
};

CImageLists& Lists()
{
    // The reset handler leaves next as it stands, so numbering does not go back to 0x60002.
    static NoDestructor<CImageLists> state(kSetUp, [](CImageLists* s) {
        OnMachineReset([s] {
            std::lock_guard guard(s->lock);
            s->lists.clear();
        });
    });
    return *state;
}

// An unknown handle sets ERROR_INVALID_HANDLE and gives null, which the callers turn into their
// own failure value: 0, FALSE or -1.
std::shared_ptr<CImageList> Find(HIMAGELIST himl)
{
    CImageLists& s = Lists();
    std::lock_guard guard(s.lock);
    const auto it = s.lists.find(reinterpret_cast<ULONG_PTR>(himl));
    if (it == s.lists.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return it->second;
}

// The pixels of a bitmap as RGB, or nothing.
bool Pixels(HBITMAP bitmap, int& width, int& height, std::vector<uint32_t>& out)
{
    auto b = FindGdiObjectAs<CGdiBitmap>(bitmap, EGdiKind::Bitmap);
    if (!b || b->so == nullptr)
        return false;
    width = b->so->sizlBitmap.cx;
    height = b->so->sizlBitmap.cy;
    out.resize(static_cast<size_t>(width) * height);
    const CColorFormat format = FormatOf(b->so);
    std::vector<uint32_t> row(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        ReadRow(b->so, y, 0, width, row.data());
        for (int x = 0; x < width; ++x) {
            // The colour goes through the bitmap's format; the top byte is carried over from the
            // raw pixel only at 32 bits and is 0 for other depths.
            uint32_t v = format.ToRgb(row[static_cast<size_t>(x)]) & 0xFFFFFF;
            if (b->bitsPerPixel == 32)
                v |= row[static_cast<size_t>(x)] & 0xFF000000u;
            out[static_cast<size_t>(y) * width + x] = v;
        }
    }
    return true;
}

// Cuts the strip into images; show(x, y) false where the mask lets the screen through.
template <class F>
int AddStrip(CImageList& list, int width, int height, const std::vector<uint32_t>& colors, F show)
{
    if (height < list.cy || width < list.cx)
        return -1;
    const size_t first = list.images.size();
    // An incomplete image at the right edge is dropped: a strip 70 wide with cx 16 gives 4 images,
    // from columns 0 to 63. Rows past cy are not used either.
    const int count = width / list.cx;
    if (first + static_cast<size_t>(count) > kMaxImages)
        return -1;
    for (int i = 0; i < count; ++i) {
        auto icon = std::make_shared<CIcon>();
        icon->color = NewGdiBitmap(list.cx, list.cy, 32);
        icon->mask = NewGdiBitmap(list.cx, list.cy, 1);
        if (!icon->color || !icon->mask)
            return -1;
        std::vector<uint32_t> c(static_cast<size_t>(list.cx)), m(static_cast<size_t>(list.cx));
        for (int y = 0; y < list.cy; ++y) {
            for (int x = 0; x < list.cx; ++x) {
                const int sx = i * list.cx + x;
                // show is asked only for a masked list; in an unmasked one the mask is 0
                // throughout and the colours are kept as they are.
                const bool through = list.masked && !show(sx, y);
                const uint32_t v = colors[static_cast<size_t>(y) * width + sx];
                // A masked image is black where the screen shows, as the icon drawing wants it.
                c[static_cast<size_t>(x)] = through ? 0 : v;
                m[static_cast<size_t>(x)] = through ? 1 : 0;
            }
            WriteRow(icon->color->so, y, 0, list.cx, c.data());
            WriteRow(icon->mask->so, y, 0, list.cx, m.data());
        }
        list.images.push_back(std::move(icon));
    }
    // The index of the first new image: adding 4 images to a list of 10 returns 10, and they take
    // indexes 10 to 13.
    return count > 0 ? static_cast<int>(first) : -1;
}

} // namespace

extern "C" {

HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int, int)
{
    if (cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto list = std::make_shared<CImageList>();
    list->cx = cx;
    list->cy = cy;
    // ILC_MASK is the one flag read; the colour depth asked for changes nothing, since pictures
    // are stored at 32 bits.
    list->masked = (flags & ILC_MASK) != 0;
    CImageLists& s = Lists();
    std::lock_guard guard(s.lock);
    return reinterpret_cast<HIMAGELIST>(EnterUnderNextHandle(s.next, s.lists, std::move(list)));
}

BOOL WINAPI ImageList_Destroy(HIMAGELIST himl)
{
    CImageLists& s = Lists();
    std::lock_guard guard(s.lock);
    return s.lists.erase(reinterpret_cast<ULONG_PTR>(himl)) != 0 ? TRUE : FALSE;
}

int WINAPI ImageList_GetImageCount(HIMAGELIST himl)
{
    auto list = Find(himl);
    return list ? static_cast<int>(list->images.size()) : 0;
}

BOOL WINAPI ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy)
{
    auto list = Find(himl);
    if (!list || cx == nullptr || cy == nullptr)
        return FALSE;
    *cx = list->cx;
    *cy = list->cy;
    return TRUE;
}

int WINAPI ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask)
{
    auto list = Find(himl);
    int w = 0, h = 0, mw = 0, mh = 0;
    std::vector<uint32_t> colors, mask;
    if (!list || !Pixels(hbmImage, w, h, colors))
        return -1;
    // A mask that is absent, unreadable or smaller than the image in either direction is ignored,
    // leaving the image opaque. Otherwise black mask pixels show the image and other colours let
    // the screen through.
    const bool hasMask = hbmMask != nullptr && Pixels(hbmMask, mw, mh, mask) && mw >= w && mh >= h;
    return AddStrip(*list, w, h, colors, [&](int x, int y) {
        return !hasMask || (mask[static_cast<size_t>(y) * mw + x] & 0xFFFFFF) == 0;
    });
}

int WINAPI ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask)
{
    auto list = Find(himl);
    int w = 0, h = 0;
    std::vector<uint32_t> colors;
    if (!list || !Pixels(hbmImage, w, h, colors))
        return -1;
    // Compared without the top byte, so alpha in a 32-bit bitmap does not keep a pixel from
    // matching. In a list without ILC_MASK the key has no effect.
    const uint32_t key = RgbOfColorref(crMask);
    return AddStrip(*list, w, h, colors, [&](int x, int y) {
        return (colors[static_cast<size_t>(y) * w + x] & 0xFFFFFF) != key;
    });
}

int WINAPI ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON hicon)
{
    auto list = Find(himl);
    if (!list || FindIcon(hicon) == nullptr)
        return -1;
    // Copied at the list's size first, so the images stay uniform and hicon itself remains the
    // caller's.
    const HICON scaled = static_cast<HICON>(CopyImage(hicon, IMAGE_ICON, list->cx, list->cy, 0));
    auto copy = FindIcon(scaled);
    if (!copy)
        return -1;
    (void)DestroyIcon(scaled); // the list keeps the record itself
    // A negative index appends. An index equal to the count is refused, not taken as an append.
    if (i < 0) {
        if (list->images.size() >= kMaxImages)
            return -1;
        list->images.push_back(copy);
        return static_cast<int>(list->images.size() - 1);
    }
    if (static_cast<size_t>(i) >= list->images.size())
        return -1;
    list->images[static_cast<size_t>(i)] = copy;
    return i;
}

BOOL WINAPI ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle)
{
    auto list = Find(himl);
    if (!list || i < 0 || static_cast<size_t>(i) >= list->images.size())
        return FALSE;
    // Drawing uses a copy of the record, so clearing shared and lending it under a temporary
    // handle leave the list's own record as it is.
    auto icon = std::make_shared<CIcon>(*list->images[static_cast<size_t>(i)]);
    icon->shared = false;
    const HICON lent = NewIcon(icon);
    // DI_NORMAL draws mask and picture together. ILD_MASK comes before the kind of list and draws
    // the mask alone; otherwise an unmasked list draws the picture alone.
    UINT flags = DI_NORMAL;
    if ((fStyle & ILD_MASK) != 0)
        flags = DI_MASK;
    else if (!list->masked)
        flags = DI_IMAGE;
    // Width and height 0 without DI_DEFAULTSIZE mean the icon's own size, which is the list's cx
    // by cy.
    const BOOL ok = DrawIconEx(hdcDst, x, y, lent, 0, 0, 0, nullptr, flags);
    (void)DestroyIcon(lent);
    return ok;
}

} // extern "C"
