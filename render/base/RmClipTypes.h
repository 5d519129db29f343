// The clip the drawing entries last gave the printer, as the render device record keeps it: its
// kind, the rectangle of a rectangle clip and a copy of the path of a path clip.
#pragma once

#include <cstdint>

#include "render/base/RmOwners.h"
#include "platform/WinDdi.h"

namespace Qvpf {

// Clip kinds.
inline constexpr uint32_t kRmClipNone = 0;
inline constexpr uint32_t kRmClipRectangle = 1;
inline constexpr uint32_t kRmClipPath = 2;
inline constexpr uint32_t kRmClipUnknown = 3; // the next use first clears to the page

struct RmClipState
{
    uint32_t kind = kRmClipUnknown;
    int32_t rect[4] = {}; // left, top, right, bottom, device pixels
    // The active path clip's copy in the record's private heap: its records (PATHDATA, each
    // pointing to its points in the block), then every point (28.4); (2 x records + points) x 8
    // bytes.
    CHeapBlock<uint8_t> pathCopy;
    uint32_t pathCopyBytes = 0;
    uint32_t pathCopyRecords = 0;
    // Set: header/footer drawing keeps the page's clip; clear: it is drawn unclipped.
    uint32_t headerFooterClip = 0;
};

} // namespace Qvpf
