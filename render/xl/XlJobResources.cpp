// The per-job resources around the drawing subsystems.
#include "render/xl/XlJobResources.h"

#include <algorithm>

#include "render/base/RmPdev.h"
#include "platform/WinMemory.h"

namespace Qvpf {

namespace {

// Makes and frees the image spool with its queue of bands, and collects the distinct colours of a
// page. Spool and band list are created together, and bands can leave the list from either end.
// Bitmaps feed their pixels one by one to AddPageColor, which filters them by the set's mode and
// switches the set off when it overflows; the pixel loops watch that switch to stop early.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0;

// The assignment after the allocation puts in the members' defaults, since zeroed memory alone
// would miss those that are not zero.
template <typename T>
T* NewZeroed()
{
    void* memory = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(T));
    if (memory == nullptr)
        return nullptr;
    auto* object = static_cast<T*>(memory);
    *object = T{};
    return object;
}

// Releases just the block itself and runs no destructor, so whatever the object owns must be
// released before. The caller's pointer is cleared through the reference.
template <typename T>
void FreeZeroed(T*& object)
{
    if (object != nullptr)
        (void)HeapFree(GetProcessHeap(), 0, object);
    object = nullptr;
}

// FreeImageBand unlinks the band it frees, so the first pointer moves on with each pass until it
// is null.
void FreeAllBands(ImageBandList* list)
{
    while (list != nullptr && list->first != nullptr)
        (void)FreeImageBand(list, list->first);
}

} // namespace

// Both output pointers are overwritten without a look at their old contents, so they must not own
// anything on entry.
int CreateImageSpoolFile(ImageSpoolFile** file, RmPdev* pdev, ImageBandList** bands,
                         uint32_t imageSetting, HMODULE resourceModule)
{
    (void)pdev;
    if (file == nullptr || bands == nullptr)
        return -1;
    *file = NewZeroed<ImageSpoolFile>();
    *bands = NewZeroed<ImageBandList>();
    // If just one allocation succeeded it is released again, so the caller gets both objects or
    // neither.
    if (*file == nullptr || *bands == nullptr) {
        FreeZeroed(*file);
        FreeZeroed(*bands);
        return -1;
    }
    (void)InitSpoolTempFile(&(*file)->file, 0, resourceModule);
    (*file)->accessMode = imageSetting == 0 ? 1 : imageSetting == 2 ? 4 : 7;
    return 0;
}

// Either pair may be null, which lets the two deleters below free one half alone.
void FreeImageSpoolFile(ImageSpoolFile** file, ImageBandList** bands)
{
    if (file != nullptr && *file != nullptr) {
        if ((*file)->file.handle != INVALID_HANDLE_VALUE && (*file)->file.valid != 0)
            (void)DeleteSpoolTempFile(&(*file)->file);
        FreeZeroed(*file);
    }
    if (bands != nullptr && *bands != nullptr) {
        // The bands hang from the list record, so they have to go before it.
        FreeAllBands(*bands);
        FreeZeroed(*bands);
    }
}

void ImageSpoolFileFree::operator()(ImageSpoolFile* file) const
{
    FreeImageSpoolFile(&file, nullptr);
}

void ImageBandListFree::operator()(ImageBandList* bands) const
{
    FreeImageSpoolFile(nullptr, &bands);
}

int FreeImageBand(ImageBandList* list, RmImageBand* band)
{
    // Testing against the two ends proves that the band belongs to this list without walking it.
    if (list == nullptr || band == nullptr || (band != list->first && band != list->last))
        return -1;
    if (band->previous != nullptr)
        band->previous->next = band->next;
    if (band->next != nullptr)
        band->next->previous = band->previous;
    // A band that is alone is both first and last; both tests then apply and leave the list empty.
    if (list->first == band)
        list->first = band->next;
    if (list->last == band)
        list->last = band->previous;
    --list->count;
    if (band->bits != nullptr) {
        if (band->lockedBits != nullptr)
            (void)GlobalUnlock(band->bits);
        (void)GlobalFree(band->bits);
    }
    if (band->record != nullptr)
        (void)HeapFree(GetProcessHeap(), 0, band->record);
    // This clears only the local parameter; the caller's own pointer to the band is stale
    // afterwards.
    FreeZeroed(band);
    return 0;
}

uint32_t* PageColors(PageColorSet* set)
{
    // The colours start right behind the header, so the block must hold sizeof(PageColorSet) + 4 *
    // capacity bytes.
    return reinterpret_cast<uint32_t*>(set + 1);
}

int AddPageColor(PageColorSet* set, uint32_t color)
{
    if (set == nullptr || set->mode > 2)
        return -1;
    color &= 0xFFFFFF;
    if (color == kWhite || (set->mode == 1 && color == kBlack))
        return 0;
    const uint32_t r = color >> 16, g = (color >> 8) & 0xFF, b = color & 0xFF;
    // In mode 2 each grey is stored as black: 0x808080 becomes 0, and all greys share one entry.
    if (set->mode == 2 && r == g && g == b)
        color = kBlack;
    if (set->enabled == 0)
        return 0;
    uint32_t* colors = PageColors(set);
    // Duplicates are looked for before the capacity is tested, so a full set stays enabled until a
    // new colour arrives.
    if (std::find(colors, colors + set->count, color) != colors + set->count)
        return 0;
    if (set->count >= set->capacity) {
        set->enabled = 0;
        return 0;
    }
    colors[set->count++] = color;
    return 0;
}

int CollectBitmapPageColors(PageColorSet* set, const uint8_t* bits, uint32_t width, uint32_t height,
                            uint32_t bitsPerPixel, const uint32_t* palette)
{
    if (set == nullptr || bits == nullptr)
        return -1;
    if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 24)
        return -1;
    if (bitsPerPixel != 24 && palette == nullptr)
        return -1;
    // Rows end on a whole byte: 9 pixels of 1 bit take 2 bytes. The 64-bit product cannot wrap for
    // a wide bitmap.
    const uint64_t rowBytes = (static_cast<uint64_t>(width) * bitsPerPixel + 7) / 8;
    // A set that overflows ends both loops early, and the result is still 0.
    for (uint32_t y = 0; y < height && set->enabled != 0; ++y) {
        const uint8_t* row = bits + rowBytes * y;
        bool seen[2] = {false, false};
        for (uint32_t x = 0; x < width && set->enabled != 0; ++x) {
            uint32_t color = 0;
            if (bitsPerPixel == 24) {
                const uint8_t* p = row + 3ull * x;
                color = static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
            } else {
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 2 gives shift 4 and
                // x = 3 gives shift 0, both in byte 1.
                const uint32_t shift = 8 - bitsPerPixel - (x * bitsPerPixel) % 8;
                const uint32_t index =
                    (row[x * bitsPerPixel / 8] >> shift) & ((1u << bitsPerPixel) - 1);
                color = palette[index];
                if (bitsPerPixel == 1)
                    seen[index] = true;
            }
            if (AddPageColor(set, color) != 0)
                return -1;
            if (bitsPerPixel == 1 && seen[0] && seen[1])
                break; // both colours of the row are in
        }
    }
    return 0;
}

} // namespace Qvpf
