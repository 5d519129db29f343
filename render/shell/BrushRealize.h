// The device brush record the engine keeps with a brush (DrvRealizeBrush): a standard hatch, or a
// pattern at 1, 4 or 8 bits per pixel as it is and at 24 bits for deeper ones, with the colour
// table of the brush's translation. The PCL XL brush writer reads it.
#pragma once

#include <cstdint>

#include "platform/WinDdi.h"

namespace Qvpf {

// The record's header; the pattern bits follow it (rows top first, each padded to 4 bytes),
// then colorCount u32 entries at colorTableOffset from the record's start.
struct DeviceBrushRecord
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
static_assert(sizeof(DeviceBrushRecord) == 40);

// 1 with the record made and the brush pointing to it; 0 for no brush, target, pattern or
// translation or no valid render device (ERROR_INVALID_PARAMETER), a pattern format other than
// 1 to 6 bits-per-pixel codes or rows the pattern does not hold (no error code), or no memory.
BOOL RealizeDeviceBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask,
                        XLATEOBJ* xlate, ULONG hatch);

} // namespace Qvpf
