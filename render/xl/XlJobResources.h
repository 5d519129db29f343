// The per-job resources that the job stream makes and frees around every job before their own
// subsystems fill them: the image spool and band list, the distinct page colours, the colour
// engine.
#pragma once

#include <cstdint>

#include "render/xl/SpoolTempFile.h"
#include "platform/WinTypes.h"

namespace Qvpf {

class IDeviceModelMgr;
struct RmPdev;

// A queued image band; the list holds the first and the last. The image writer lays out the
// record block (the clip at queuing time and the image description); the band owns it and the
// image bits.
struct RmImageBand
{
    RmImageBand* next = nullptr;
    void* record = nullptr; // process heap
    uint32_t recordBytes = 0;
    HGLOBAL bits = nullptr; // movable memory
    void* lockedBits = nullptr;
    RmImageBand* previous = nullptr;
    // The image library's out-of-range answer for the band: whether it was asked, whether the
    // call answered, and its value.
    uint32_t outOfRangeAsked = 0;
    uint32_t outOfRangeCalled = 0;
    uint32_t outOfRangeValue = 0;
};

struct ImageBandList
{
    uint32_t count = 0;
    RmImageBand* first = nullptr;
    RmImageBand* last = nullptr;
};

// The image spool without a file yet and an empty band list: 0; -1 without memory (both null
// then). Image setting 0 gives access mode 1 (uncompressed), 2 gives 4 (JPEG), others 7.
int CreateImageSpoolFile(ImageSpoolFile** file, RmPdev* pdev, ImageBandList** bands,
                         uint32_t imageSetting, HMODULE resourceModule);
// Deletes an open, valid spool file, frees the remaining bands and both records; clears both.
void FreeImageSpoolFile(ImageSpoolFile** file, ImageBandList** bands);
// Unlinks and frees the first or the last band of the list with its record and bits: 0; -1
// for any other band.
int FreeImageBand(ImageBandList* list, RmImageBand* band);

// The distinct colours of a page: this header, then `capacity` colours (0xRRGGBB, the first
// stored byte of a pixel high).
struct PageColorSet
{
    int32_t enabled = 1; // 0 once the set overflowed
    uint16_t count = 0;
    uint16_t capacity = 0;
    uint32_t mode = 0; // 0 ignores white; 1 white and black; 2 white, greys count as black
};
static_assert(sizeof(PageColorSet) == 12);
[[nodiscard]] uint32_t* PageColors(PageColorSet* set);

// Adds one colour: 0; -1 for an unknown mode. A full set is disabled instead.
int AddPageColor(PageColorSet* set, uint32_t color);
// Every pixel's colour of unpadded rows of 1, 4, 8 (a palette of 2^bits 0xRRGGBB colours) or 24
// bits: 0; -1 for another depth or a missing palette.
int CollectBitmapPageColors(PageColorSet* set, const uint8_t* bits, uint32_t width, uint32_t height,
                            uint32_t bitsPerPixel, const uint32_t* palette);

} // namespace Qvpf
