// Pictures from resources and files: LoadImageW and its short forms, the stock icons, CopyImage,
// and the scaled icon load of the common controls.
#include "platform/WinCommCtrl.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "platform/WinFile.h"
#include "platform/WinModule.h"
#include "platform/base/NoDestructor.h"
#include "platform/engine/internal/EngObjects.h"
#include "platform/gdi/internal/PictureReader.h"
#include "platform/kernel/internal/Machine.h"
#include "platform/user/internal/IconStore.h"

using namespace QvPlatform;

namespace {

// The most bytes a picture file may have.
constexpr LONGLONG kMaxPictureFile = 64ll << 20;

// Cache behind LR_SHARED: asking again for the same picture gives back the handle made the first
// time. An entry stays until a machine reset clears the map.
struct CSharedPictures
{
    // Guards byKey. LoadImageW takes it for the lookup and again for the insert, but not while a
    // picture loads.
    std::mutex lock;
    // Keyed by module, name, picture type and the width and height as asked, so one icon asked for
    // at 16 and at 32 has two entries.
    std::map<std::tuple<HINSTANCE, std::u16string, UINT, int, int>, HANDLE> byKey;
};

CSharedPictures& Shared()
{
    // The reset hook is registered while the object is set up, so no handle cached before a
    // machine reset is given out after it. The hook keeps a bare pointer, which is why the object
    // must never be destroyed.
    static NoDestructor<CSharedPictures> state(kSetUp, [](CSharedPictures* s) {
        OnMachineReset([s] {
            std::lock_guard guard(s->lock);
            s->byKey.clear();
        });
    });
    return *state;
}

// Gives ids and names one text form for the cache key. Id 5 and the text "#5" both become "#5",
// while names keep their case.
std::u16string KeyOf(LPCWSTR name)
{
    // An id travels in the pointer value itself, so it must be told apart before anything reads
    // the pointer as text.
    if (IS_INTRESOURCE(name)) {
        const std::string digits = std::to_string(reinterpret_cast<ULONG_PTR>(name));
        return u"#" + std::u16string(digits.begin(), digits.end());
    }
    return name;
}

// Sets the last error and returns the empty value in one expression; for handles that value is
// null.
template <class T>
T Fail(DWORD error, T value = T{})
{
    SetLastError(error);
    return value;
}

// Reads a file in one go, or gives nullopt with the last error set. An empty file counts as read
// and yields no bytes, leaving the refusal to the picture readers.
std::optional<std::vector<BYTE>> ReadWholeFile(LPCWSTR path)
{
    const HANDLE file =
        CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    LARGE_INTEGER size{};
    std::optional<std::vector<BYTE>> bytes;
    // The limit is checked before the buffer is allocated, and it also keeps the size within the
    // DWORD that ReadFile takes.
    if (GetFileSizeEx(file, &size) && size.QuadPart >= 0 && size.QuadPart <= kMaxPictureFile) {
        std::vector<BYTE> data(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        // A short read counts as a failure, so callers never see a buffer with an unread tail.
        if (data.empty() ||
            (ReadFile(file, data.data(), static_cast<DWORD>(data.size()), &read, nullptr) &&
             read == data.size()))
            bytes = std::move(data);
    } else {
        SetLastError(ERROR_INVALID_DATA);
    }
    // CloseHandle may change the last error, so the one that describes the read is saved and put
    // back.
    const DWORD error = GetLastError();
    (void)CloseHandle(file);
    SetLastError(error);
    return bytes;
}

// The span looks into the module's resource memory and copies nothing, so it must be used up while
// the module is loaded. On failure no error is set here; the one left by the resource calls
// stands.
std::optional<std::span<const BYTE>> ResourceBytes(HINSTANCE module, LPCWSTR name, LPCWSTR type)
{
    const HRSRC found = FindResourceW(module, name, type);
    if (found == nullptr)
        return std::nullopt;
    const HGLOBAL data = LoadResource(module, found);
    const auto* bytes = static_cast<const BYTE*>(LockResource(data));
    if (bytes == nullptr)
        return std::nullopt;
    return std::span<const BYTE>(bytes, SizeofResource(module, found));
}

// An icon from a decoded image, scaled to the size by nearest pixels.
HICON IconOf(const CIconImage& image, int cx, int cy, bool shared)
{
    // A size of 0 means the image's own, decided for width and height separately.
    const int w = cx > 0 ? cx : image.width, h = cy > 0 ? cy : image.height;
    auto icon = std::make_shared<CIcon>();
    icon->color = NewGdiBitmap(w, h, 32);
    icon->mask = NewGdiBitmap(w, h, 1);
    if (!icon->color || !icon->mask)
        return Fail<HICON>(ERROR_NOT_ENOUGH_MEMORY);
    std::vector<uint32_t> colorRow(static_cast<size_t>(w)), maskRow(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        // Row y of h takes source row y * height / h, rounded down, which stays below the image
        // height because y is below h. From 48 rows to 16, row 5 reads row 15. The product is
        // formed in 64 bits so it cannot overflow.
        const int sy = static_cast<int>(static_cast<long long>(y) * image.height / h);
        for (int x = 0; x < w; ++x) {
            const int sx = static_cast<int>(static_cast<long long>(x) * image.width / w);
            const size_t at = static_cast<size_t>(sy) * image.width + sx;
            uint32_t c = image.color[at];
            // Without alpha the top byte is cleared, because CopyImage takes a nonzero top byte in
            // a pixel as the sign that an icon has alpha.
            if (!image.alpha)
                c &= 0xFFFFFF;
            colorRow[static_cast<size_t>(x)] = c;
            maskRow[static_cast<size_t>(x)] = image.mask[at];
        }
        WriteRow(icon->color->so, y, 0, w, colorRow.data());
        WriteRow(icon->mask->so, y, 0, w, maskRow.data());
    }
    // The hot spot is the centre of the scaled icon: 16, 16 for a 32 by 32 one.
    icon->hotX = static_cast<DWORD>(w / 2);
    icon->hotY = static_cast<DWORD>(h / 2);
    icon->shared = shared;
    return NewIcon(std::move(icon));
}

// The stock icons: a disc of the kind's colour with a white mark, drawn on its own surface.
HICON StockIcon(WORD id, int size)
{
    uint32_t disc = 0;
    switch (id) {
    case 32513:
        disc = 0xD00000;
        break;
    case 32514:
    case 32516:
    case 32518:
        disc = 0x1060D0;
        break;
    case 32515:
        disc = 0xE0B000;
        break;
    case 32512:
    case 32517:
        disc = 0x808080;
        break;
    default:
        return Fail<HICON>(ERROR_RESOURCE_NAME_NOT_FOUND);
    }
    // The image starts black with the mask at 1, which is transparent, so pixels the loop skips
    // stay outside the disc.
    CIconImage image;
    image.width = image.height = size;
    image.color.assign(static_cast<size_t>(size) * size, 0);
    image.mask.assign(image.color.size(), 1);
    // Distances are taken from pixel centres. At size 32 the radius used is 15.5, and the corner
    // pixel lies 15.5 off on both axes, so it falls outside.
    const double r = size / 2.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double dx = x + 0.5 - r, dy = y + 0.5 - r;
            const size_t at = static_cast<size_t>(y) * size + x;
            if (dx * dx + dy * dy > (r - 0.5) * (r - 0.5))
                continue;
            image.mask[at] = 0;
            // The mark: a bar down the middle with a gap.
            const bool mark = std::abs(dx) < size / 12.0 + 0.5 && dy > -r * 0.55 && dy < r * 0.55 &&
                              !(dy > r * 0.2 && dy < r * 0.35);
            // At size 32 the mark covers columns 13 to 18 and rows 7 to 24, less the gap at rows
            // 19 to 21.
            image.color[at] = mark ? 0xFFFFFF : disc;
        }
    return IconOf(image, 0, 0, true);
}

// Picks the image of an ICO file that suits the size asked for and decodes it. The result keeps
// its stored size; IconOf does the scaling.
std::optional<CIconImage> IconImageFromDirectory(std::span<const BYTE> file, int cx, int cy)
{
    const auto entries = ReadIcoDirectory(file);
    if (!entries)
        return std::nullopt;
    const int best = BestIconEntry(*entries, cx, cy);
    if (best < 0)
        return std::nullopt;
    const CIconEntry& e = (*entries)[static_cast<size_t>(best)];
    // Here subspan needs an offset and length that lie inside the file, so this step depends on
    // what ReadIcoDirectory lets through.
    return ReadIconImage(file.subspan(e.offset, e.bytes));
}

HBITMAP BitmapOf(const CDibPicture& dib)
{
    auto bitmap = NewGdiBitmap(dib.Info(), dib.bits.data(), dib.bits.size());
    if (!bitmap)
        return Fail<HBITMAP>(ERROR_INVALID_DATA);
    return reinterpret_cast<HBITMAP>(NewGdiObject(bitmap));
}

// LR_CREATEDIBSECTION: the bitmap loaded hands its bits to the caller.
HANDLE AsDibSection(HANDLE loaded, UINT flags)
{
    if ((flags & LR_CREATEDIBSECTION) != 0)
        if (auto bitmap = FindGdiObjectAs<CGdiBitmap>(loaded, EGdiKind::Bitmap))
            bitmap->dibSection = true;
    return loaded;
}

// Makes a new bitmap and leaves the source in place; callers decide whether to delete it. Null
// comes back when the handle does not describe a bitmap.
HBITMAP ScaledBitmap(HBITMAP from, int cx, int cy)
{
    BITMAP b{};
    if (GetObjectW(from, sizeof(b), &b) == 0)
        return nullptr;
    // With no change of size the bitmap is copied as it is, without the passage through a 32-bit
    // one below.
    if ((cx == 0 || cx == b.bmWidth) && (cy == 0 || cy == b.bmHeight)) {
        auto source = FindGdiObjectAs<CGdiBitmap>(from, EGdiKind::Bitmap);
        auto copy = source ? CopyGdiBitmap(*source) : nullptr;
        return copy ? reinterpret_cast<HBITMAP>(NewGdiObject(copy)) : nullptr;
    }
    // A side given as 0 keeps its own length and not the proportions: 100 by 50 asked as 200 by 0
    // becomes 200 by 50.
    const int w = cx > 0 ? cx : b.bmWidth, h = cy > 0 ? cy : b.bmHeight;
    const HBITMAP to = reinterpret_cast<HBITMAP>(NewGdiObject(NewGdiBitmap(w, h, 32)));
    const HDC src = CreateCompatibleDC(nullptr), dst = CreateCompatibleDC(nullptr);
    // The former objects are selected back before the contexts go, since a bitmap still selected
    // into a context cannot be deleted, and Load and CopyImage may delete the source right
    // afterwards.
    const HGDIOBJ a = SelectObject(src, from), c = SelectObject(dst, to);
    (void)SetStretchBltMode(dst, COLORONCOLOR);
    (void)StretchBlt(dst, 0, 0, w, h, src, 0, 0, b.bmWidth, b.bmHeight, SRCCOPY);
    (void)SelectObject(src, a);
    (void)SelectObject(dst, c);
    (void)DeleteDC(src);
    (void)DeleteDC(dst);
    return to;
}

// Does the loading for LoadImageW without touching the cache. The checks run in order: cursors,
// files, stock icons, then bitmap and icon resources.
HANDLE Load(HINSTANCE module, LPCWSTR name, UINT type, int cx, int cy, UINT flags)
{
    if (name == nullptr)
        return Fail<HANDLE>(ERROR_INVALID_PARAMETER);
    // Cursor resources go to LoadCursorW, which gets neither size nor flags. A cursor from a file
    // fails the type check below.
    if (type == IMAGE_CURSOR && (flags & LR_LOADFROMFILE) == 0)
        return LoadCursorW(module, name);
    if (type != IMAGE_BITMAP && type != IMAGE_ICON)
        return Fail<HANDLE>(ERROR_INVALID_PARAMETER);
    const bool shared = (flags & LR_SHARED) != 0;
    // The system icon size fills in just the sides left at 0, so an explicit width survives beside
    // a default height.
    if (type == IMAGE_ICON && (flags & LR_DEFAULTSIZE) != 0) {
        if (cx == 0)
            cx = GetSystemMetrics(SM_CXICON);
        if (cy == 0)
            cy = GetSystemMetrics(SM_CYICON);
    }
    if ((flags & LR_LOADFROMFILE) != 0) {
        const auto file = ReadWholeFile(name);
        if (!file)
            return nullptr;
        if (type == IMAGE_BITMAP) {
            const auto dib = ReadBmpFile(*file);
            return dib ? AsDibSection(BitmapOf(*dib), flags) : Fail<HANDLE>(ERROR_INVALID_DATA);
        }
        const auto image = IconImageFromDirectory(*file, cx, cy);
        return image ? IconOf(*image, cx, cy, false) : Fail<HANDLE>(ERROR_INVALID_DATA);
    }
    // A null module with a numeric id means a stock icon, drawn as a square of the width asked
    // for.
    if (module == nullptr && type == IMAGE_ICON && IS_INTRESOURCE(name))
        return StockIcon(static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name)),
                         cx > 0 ? cx : GetSystemMetrics(SM_CXICON));
    if (type == IMAGE_BITMAP) {
        const auto bytes = ResourceBytes(module, name, RT_BITMAP);
        if (!bytes)
            return nullptr;
        const auto dib = ReadPackedDib(*bytes);
        if (!dib)
            return Fail<HANDLE>(ERROR_INVALID_DATA);
        const HBITMAP bitmap = BitmapOf(*dib);
        if (bitmap == nullptr || (cx == 0 && cy == 0))
            return AsDibSection(bitmap, flags);
        // The bitmap at its stored size is an intermediate here and is deleted once the scaled one
        // has been made.
        const HBITMAP scaled = ScaledBitmap(bitmap, cx, cy);
        (void)DeleteObject(bitmap);
        return AsDibSection(scaled, flags);
    }
    const auto group = ResourceBytes(module, name, MAKEINTRESOURCEW(14)); // RT_GROUP_ICON
    if (!group)
        return nullptr;
    const auto entries = ReadGroupIconDirectory(*group);
    if (!entries)
        return Fail<HANDLE>(ERROR_INVALID_DATA);
    // Without a size asked, the first image's own.
    const int best = (cx == 0 && cy == 0) ? 0 : BestIconEntry(*entries, cx, cy);
    if (best < 0)
        return Fail<HANDLE>(ERROR_INVALID_DATA);
    // A group resource names its images by id, where an ICO file gives offsets, so the bits come
    // from a second lookup under RT_ICON.
    const auto item =
        ResourceBytes(module, MAKEINTRESOURCEW((*entries)[static_cast<size_t>(best)].id), RT_ICON);
    if (!item)
        return nullptr;
    const auto image = ReadIconImage(*item);
    return image ? IconOf(*image, cx, cy, shared) : Fail<HANDLE>(ERROR_INVALID_DATA);
}

} // namespace

extern "C" {

// Checks the size and serves LR_SHARED requests from the cache; Load does the rest. A size of 0
// passes and means that none was asked for.
HANDLE WINAPI LoadImageW(HINSTANCE hInst, LPCWSTR name, UINT type, int cx, int cy, UINT fuLoad)
{
    if (cx < 0 || cy < 0 || cx > kMaxPictureSide || cy > kMaxPictureSide)
        return Fail<HANDLE>(ERROR_INVALID_PARAMETER);
    // A null name goes to Load even with LR_SHARED, so that it is refused there and gets no cache
    // entry.
    if ((fuLoad & LR_SHARED) == 0 || name == nullptr)
        return Load(hInst, name, type, cx, cy, fuLoad);
    CSharedPictures& s = Shared();
    const auto key = std::make_tuple(hInst, KeyOf(name), type, cx, cy);
    {
        std::lock_guard guard(s.lock);
        if (const auto it = s.byKey.find(key); it != s.byKey.end())
            return it->second;
    }
    const HANDLE loaded = Load(hInst, name, type, cx, cy, fuLoad);
    if (loaded == nullptr)
        return nullptr;
    // Load makes icons from files unshared whatever the flags, so the mark is set here for those
    // too.
    if (type == IMAGE_ICON)
        if (auto icon = FindIcon(static_cast<HICON>(loaded)))
            icon->shared = true;
    std::lock_guard guard(s.lock);
    // Another thread may have stored the same key while the lock was free. Then emplace keeps that
    // entry and its handle is returned, so callers agree on one.
    return s.byKey.emplace(key, loaded).first->second;
}

HICON WINAPI LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName)
{
    return static_cast<HICON>(
        LoadImageW(hInstance, lpIconName, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
}

// Without LR_SHARED a call makes a new bitmap, at the size stored in the resource.
HBITMAP WINAPI LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName)
{
    return static_cast<HBITMAP>(LoadImageW(hInstance, lpBitmapName, IMAGE_BITMAP, 0, 0, 0));
}

// Bitmaps go through ScaledBitmap. Icons and cursors are read back into a CIconImage and rebuilt
// by IconOf, so copies scale the same way as loads.
HANDLE WINAPI CopyImage(HANDLE h, UINT type, int cx, int cy, UINT flags)
{
    HANDLE copy = nullptr;
    if (type == IMAGE_BITMAP) {
        copy = AsDibSection(ScaledBitmap(static_cast<HBITMAP>(h), cx, cy), flags);
        // The original is deleted after the copy has succeeded, so a failed call leaves the
        // caller's handle as it was.
        if (copy != nullptr && (flags & LR_COPYDELETEORG) != 0)
            (void)DeleteObject(h);
    } else if (type == IMAGE_ICON || type == IMAGE_CURSOR) {
        auto icon = FindIcon(static_cast<HICON>(h));
        if (!icon)
            return Fail<HANDLE>(ERROR_INVALID_ICON_HANDLE);
        CIconImage image;
        image.width = icon->Width();
        image.height = icon->Height();
        image.color.assign(static_cast<size_t>(image.width) * image.height, 0);
        image.mask.assign(image.color.size(), 1);
        std::vector<uint32_t> row(static_cast<size_t>(image.width));
        for (int y = 0; y < image.height; ++y) {
            if (icon->color) {
                ReadRow(icon->color->so, y, 0, image.width, row.data());
                for (int x = 0; x < image.width; ++x) {
                    image.color[static_cast<size_t>(y) * image.width + x] =
                        row[static_cast<size_t>(x)];
                    // One pixel with a nonzero top byte is enough to treat the whole icon as
                    // having alpha; otherwise IconOf clears the top bytes.
                    image.alpha = image.alpha || (row[static_cast<size_t>(x)] >> 24) != 0;
                }
            }
            ReadRow(icon->mask->so, y, 0, image.width, row.data());
            for (int x = 0; x < image.width; ++x)
                image.mask[static_cast<size_t>(y) * image.width + x] =
                    row[static_cast<size_t>(x)] != 0 ? 1 : 0;
        }
        copy = IconOf(image, cx, cy, false);
        if (copy != nullptr && (flags & LR_COPYDELETEORG) != 0)
            (void)DestroyIcon(static_cast<HICON>(h));
    } else {
        return Fail<HANDLE>(ERROR_INVALID_PARAMETER);
    }
    return copy;
}

// Loads without LR_SHARED, so the icon does not enter the cache.
HRESULT WINAPI LoadIconWithScaleDown(HINSTANCE hinst, LPCWSTR pszName, int cx, int cy, HICON* phico)
{
    if (phico == nullptr)
        return static_cast<HRESULT>(0x80070057); // E_INVALIDARG
    *phico = static_cast<HICON>(LoadImageW(hinst, pszName, IMAGE_ICON, cx, cy, 0));
    if (*phico != nullptr)
        return 0;
    const DWORD error = GetLastError();
    // Wraps the Win32 error as an HRESULT: ERROR_INVALID_DATA, 13, becomes 0x8007000D.
    return static_cast<HRESULT>(0x80070000u | (error & 0xFFFFu));
}

} // extern "C"
