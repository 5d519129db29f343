// Images queued as bands and their flush.
#include "render/image/ImageBands.h"

#include <cstring>

#include "render/base/RmPdev.h"
#include "render/color/ColorEngine.h"
#include "render/image/ImageBandPasses.h"
#include "render/image/ImageWriter.h"
#include "render/xl/XlStateCache.h"
#include "platform/WinEng.h"
#include "platform/WinMemory.h"

namespace Qvpf {

namespace {

// The library passes that show the outside library every band of an image first.
constexpr uint16_t kBandLibraryPasses = 0x0100 | 0x0400 | 0x0800 | 0x1000;
// A clip path of more records or points than this is not kept.
constexpr uint32_t kMaxClipPathPoints = 1u << 20;

// While this is null, FlushImageBands uses WriteBandClipWithoutPaths, which refuses clips that
// cut.
BandClipWriter g_clipWriter = nullptr;

// In the band's block this header is followed directly by pathRecords PATHDATA entries and then by
// pathPoints points.
struct BandClipHeader
{
    RECTL target;
    uint32_t hasClip;
    CLIPOBJ clip;
    uint32_t pathRecords;
    uint32_t pathPoints;
};

// The band's record block: the description, the clip header, the path records, their points.
struct ImageBandRecord
{
    ImageDescription image;
    // Must stay the last member: CaptureBandClip writes the path on past its end, and RecordsOf
    // looks for it right behind the record.
    BandClipHeader clip;
};

PATHDATA* RecordsOf(ImageBandRecord* record)
{
    return reinterpret_cast<PATHDATA*>(record + 1);
}

// Without the path writer's own: a band without a cutting clip clears the printer's clip.
int WriteBandClipWithoutPaths(RmPdev* pdev, const BandClip& clip)
{
    // The answer 0 is a failure here and stops the flush: a band is not sent unclipped when its
    // clip cannot be written.
    if (clip.hasClip != 0 && clip.clip.iDComplexity != DC_TRIVIAL)
        return 0;
    return WriteXlSetClipToPage(pdev) == 0 ? 1 : 0;
}

// Ends only because FreeImageBand takes the band off the list, so that the next one becomes the
// first.
void FreeAllBands(ImageBandList* list)
{
    while (list->first != nullptr)
        (void)FreeImageBand(list, list->first);
}

int ProcessQueuedBands(RmPdev* pdev)
{
    if (pdev->colorEngine == nullptr)
        return 0;
    return ProcessImageBands(pdev->colorEngine.get(), pdev->imageBands.get(), pdev, true);
}

} // namespace

// Returns the writer set before, so a caller can put it back; null brings back the writer without
// paths.
BandClipWriter SetBandClipWriter(BandClipWriter writer)
{
    const BandClipWriter before = g_clipWriter;
    g_clipWriter = writer;
    return before;
}

bool ColorEngineBatchesBands(const RmColorEngine* engine)
{
    return engine != nullptr && engine->oskContext != 0 &&
           (engine->bandFlags & kBandLibraryPasses) != 0;
}

// Called twice for each band: with a null block it only measures, then it fills a block of that
// size. It returns the bytes needed and 0 on failure; a block that is too small is left unwritten.
uint32_t CaptureBandClip(CLIPOBJ* clip, const RECTL& target, uint8_t* block, uint32_t capacity)
{
    BandClipHeader header{};
    header.target = target;
    PATHOBJ* path = nullptr;
    if (clip != nullptr) {
        header.hasClip = 1;
        header.clip = *clip;
        if (clip->iDComplexity == DC_COMPLEX) {
            // The path is the caller's to delete, so each way out after this point passes through
            // EngDeletePath. Other clips need no path, as the copied CLIPOBJ holds their bounds.
            path = CLIPOBJ_ppoGetPath(clip);
            if (path == nullptr)
                return 0;
        }
    }
    // Two walks over the path: its size, then its copy.
    uint64_t records = 0, points = 0;
    if (path != nullptr) {
        PATHOBJ_vEnumStart(path);
        BOOL more = TRUE;
        while (more) {
            PATHDATA data{};
            // The last record comes with FALSE, so it is counted before the loop ends. Empty
            // records are skipped in both walks alike, or the table would not fit.
            more = PATHOBJ_bEnum(path, &data);
            if (data.count == 0)
                continue;
            ++records;
            points += data.count;
            if (records > kMaxClipPathPoints || points > kMaxClipPathPoints) {
                EngDeletePath(path);
                return 0;
            }
        }
    }
    header.pathRecords = static_cast<uint32_t>(records);
    header.pathPoints = static_cast<uint32_t>(points);
    // Summed in 64 bits. The limit on records and points keeps it far below 32 bits: with PATHDATA
    // of 16 bytes the two arrays take at most 24 MiB.
    const uint64_t bytes =
        sizeof(BandClipHeader) + records * sizeof(PATHDATA) + points * sizeof(POINTFIX);
    if (block != nullptr && bytes <= capacity) {
        std::memcpy(block, &header, sizeof header);
        auto* table = reinterpret_cast<PATHDATA*>(block + sizeof header);
        auto* out = reinterpret_cast<POINTFIX*>(table + records);
        if (path != nullptr) {
            PATHOBJ_vEnumStart(path);
            BOOL more = TRUE;
            uint32_t r = 0;
            while (more && r < records) {
                PATHDATA data{};
                more = PATHOBJ_bEnum(path, &data);
                if (data.count == 0)
                    continue;
                table[r].flags = data.flags;
                table[r].count = data.count;
                // The pointer leads into the same block, which therefore must not be moved or
                // copied elsewhere. For records of 3 and 4 points the second one points at entry
                // 3.
                table[r].pptfx = out;
                std::memcpy(out, data.pptfx, data.count * sizeof(POINTFIX));
                out += data.count;
                ++r;
            }
        }
    }
    if (path != nullptr)
        EngDeletePath(path);
    return static_cast<uint32_t>(bytes);
}

// On success the band takes over the bits, which the caller hands in locked. On failure they are
// neither unlocked nor freed here and remain the caller's.
int QueueImageBand(RmPdev* pdev, const ImageDescription& image, HGLOBAL bits, CLIPOBJ* clip,
                   const RECTL& target)
{
    if (pdev == nullptr || pdev->imageBands == nullptr || bits == nullptr)
        return -1;
    const uint32_t clipBytes = CaptureBandClip(clip, target, nullptr, 0);
    if (clipBytes == 0)
        return -1;
    const uint64_t recordBytes = sizeof(ImageDescription) + uint64_t{clipBytes};
    void* memory = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, static_cast<SIZE_T>(recordBytes));
    void* bandMemory = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(RmImageBand));
    if (memory == nullptr || bandMemory == nullptr) {
        if (memory != nullptr)
            (void)HeapFree(GetProcessHeap(), 0, memory);
        if (bandMemory != nullptr)
            (void)HeapFree(GetProcessHeap(), 0, bandMemory);
        return -2;
    }
    auto* record = static_cast<ImageBandRecord*>(memory);
    std::memcpy(&record->image, &image, sizeof image);
    // A different size from the second walk means the block was not filled as measured, so both
    // allocations are given back.
    if (CaptureBandClip(clip, target, reinterpret_cast<uint8_t*>(&record->clip), clipBytes) !=
        clipBytes) {
        (void)HeapFree(GetProcessHeap(), 0, memory);
        (void)HeapFree(GetProcessHeap(), 0, bandMemory);
        return -1;
    }
    auto* band = static_cast<RmImageBand*>(bandMemory);
    *band = RmImageBand{};
    band->record = record;
    band->recordBytes = static_cast<uint32_t>(recordBytes);
    ImageBandList* list = pdev->imageBands.get();
    // Bands join at the end and are flushed from the front, so they print in the order in which
    // they were queued.
    band->previous = list->last;
    if (list->last != nullptr)
        list->last->next = band;
    else
        list->first = band;
    list->last = band;
    ++list->count;
    (void)GlobalUnlock(bits);
    band->bits = bits;
    return 0;
}

ImageDescription* BandImage(RmImageBand* band)
{
    return band != nullptr && band->record != nullptr
               ? &static_cast<ImageBandRecord*>(band->record)->image
               : nullptr;
}

// The result borrows its path records from the band and must not be used after the band is freed.
// A band without a record gives an empty clip.
BandClip BandClipOf(RmImageBand* band)
{
    BandClip clip;
    if (band == nullptr || band->record == nullptr)
        return clip;
    auto* record = static_cast<ImageBandRecord*>(band->record);
    clip.target = record->clip.target;
    clip.hasClip = record->clip.hasClip;
    clip.clip = record->clip.clip;
    clip.pathRecords = record->clip.pathRecords;
    clip.records = clip.pathRecords != 0 ? RecordsOf(record) : nullptr;
    return clip;
}

uint8_t* LockBandBits(RmImageBand* band)
{
    if (band == nullptr || band->bits == nullptr)
        return nullptr;
    // One lock serves any number of calls, so a single UnlockBandBits is enough to release it.
    if (band->lockedBits == nullptr)
        band->lockedBits = GlobalLock(band->bits);
    return static_cast<uint8_t*>(band->lockedBits);
}

void UnlockBandBits(RmImageBand* band)
{
    if (band != nullptr && band->bits != nullptr && band->lockedBits != nullptr) {
        (void)GlobalUnlock(band->bits);
        // Cleared so that a second unlock does nothing and the next lock fetches the address anew.
        band->lockedBits = nullptr;
    }
}

// Answers 1 for success, also when there is no list. A failed band is freed like a sent one, but
// those behind it stay queued for the caller to drop.
int FlushImageBands(RmPdev* pdev)
{
    ImageBandList* list = pdev != nullptr ? pdev->imageBands.get() : nullptr;
    if (list == nullptr)
        return 1;
    while (list->first != nullptr) {
        RmImageBand* band = list->first;
        uint8_t* bits = LockBandBits(band);
        ImageDescription* image = BandImage(band);
        const BandClipWriter writeClip =
            g_clipWriter != nullptr ? g_clipWriter : WriteBandClipWithoutPaths;
        // The raster operation and clip are written for every band, as each may have its own clip.
        // The chain stops at the first failure, before any image data is sent under the wrong
        // state.
        const bool ok = bits != nullptr && image != nullptr && WriteXlSetRop(pdev, 0xCC) == 0 &&
                        writeClip(pdev, BandClipOf(band)) == 1 &&
                        SendBandImage(pdev, *image, bits, image->rawBytes) != FALSE;
        (void)FreeImageBand(list, band);
        if (!ok)
            return 0;
    }
    return 1;
}

int FlushPendingBands(RmPdev* pdev, int flag)
{
    (void)flag;
    ImageBandList* list = pdev != nullptr ? pdev->imageBands.get() : nullptr;
    if (list == nullptr || list->count == 0)
        return 0;
    // The library passes must finish over all bands before the first is sent. The two calls report
    // success differently: 0 for the passes, 1 for the flush.
    if (ProcessQueuedBands(pdev) == 0 && FlushImageBands(pdev) == 1)
        return 0;
    // What is left of the image is dropped, or the next flush would try to send it again.
    FreeAllBands(list);
    return -1;
}

} // namespace Qvpf
