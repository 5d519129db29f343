// The intermediate page spool's state bits and the colour bookkeeping of a spooled page, as the
// render device record keeps them.
#pragma once

#include <cstdint>

namespace Qvpf {

// Spool flags of the render device.
inline constexpr uint32_t kSpoolActive = 0x8000;
inline constexpr uint32_t kSpoolPageOpen = 0x1;   // physical pages go to the spool
inline constexpr uint32_t kSpoolKindBits = 0x3E;  // the page kind while a page is open
inline constexpr uint32_t kSpoolPageBegins = 0x4; // page-begin records
inline constexpr uint32_t kSpoolWrapPages = 0x8;  // PushGS/PopGS and EndPage records
inline constexpr uint32_t kSpoolMarkers = 0x10;   // marker records
inline constexpr uint32_t kSpoolCtms = 0x20;      // logical-page CTM records
inline constexpr uint32_t kSpoolCtmMarks = 0x1C0; // copied into CTM records
inline constexpr uint32_t kSpoolCtmMarkA = 0x40;
inline constexpr uint32_t kSpoolCtmMarkB = 0x80;
inline constexpr uint32_t kSpoolCtmMarkC = 0x100;

// Record kinds in a spooled page, with their body lengths.
inline constexpr uint16_t kSpoolRecordPageBegin = 0;
inline constexpr uint16_t kSpoolRecordEndPage = 1;
inline constexpr uint16_t kSpoolRecordMarker = 2;
inline constexpr uint16_t kSpoolRecordCtm = 3;
inline constexpr uint16_t kSpoolRecordClipToPage = 4;
inline constexpr uint16_t kSpoolPageBeginBytes = 52;
inline constexpr uint16_t kSpoolCtmBytes = 76;

inline constexpr uint16_t kSpoolColorSlots = 16;
inline constexpr uint32_t kSpoolEmptySlot = 0xFFFFFF;

// A page's distinct colours: the same header and colours as the page colour set the colour
// check fills, with room for 16.
struct SpoolColorSet
{
    uint32_t collecting = 0;
    int16_t used = 0;
    uint16_t slotLimit = 0; // at most 15
    uint32_t value = 0;
    uint32_t slots[kSpoolColorSlots] = {};
};
static_assert(sizeof(SpoolColorSet) == 76);

} // namespace Qvpf
