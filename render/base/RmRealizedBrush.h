// The device brush record the engine keeps with a realized brush: a standard hatch, or a pattern
// at 1, 4 or 8 bits per pixel as it is and at 24 bits for deeper ones, with the colour table of
// the brush's translation. Brush realization writes it; the brush writer reads it.
#pragma once

#include <cstdint>

namespace Qvpf {

// The record's header; the pattern bits follow it (rows top first, each padded to 4 bytes),
// then colorCount u32 entries at colorTableOffset from the record's start.
struct RmRealizedBrush
{
    int32_t width; // pixels; 0 for a standard hatch
    int32_t height;
    uint32_t format; // BMF_1BPP, BMF_4BPP, BMF_8BPP, or BMF_24BPP for deeper patterns
    uint32_t flags;  // the pattern's fjBitmap with BMF_TOPDOWN
    uint32_t colorCount;
    uint32_t colorTableOffset;
    uint32_t hatch; // below HS_DDI_MAX: a standard hatch, no pattern
    uint32_t reserved[3];
};
static_assert(sizeof(RmRealizedBrush) == 40);

} // namespace Qvpf
