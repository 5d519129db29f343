// The intermediate page spool of the render device: started and closed around the pages it
// keeps, one spooled page open at a time, and beside each page its sheet record (the logical
// page it was drawn on and the colours it used).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/base/RmSpoolTypes.h"
#include "render/base/RmPageGeometry.h"
#include "platform/WinTypes.h"

namespace Qvpf {

struct RmLayoutState;
struct RmPdev;

// Page kinds of a spooled page (spool flags while it is open).
inline constexpr uint32_t kSpoolKindSheet = 0x2;    // a plain spooled side
inline constexpr uint32_t kSpoolKindColor = 0x4;    // waits for its colour
inline constexpr uint32_t kSpoolKindCopies = 0x6;   // replayed once per copy
inline constexpr uint32_t kSpoolKindPoster = 0x26;  // replayed once per tile
inline constexpr uint32_t kSpoolKindBooklet = 0x3E; // replayed in folding order

// The sheet record kept for each spooled page.
struct SpoolSheetRecord
{
    PageGeometry pageGeometry;
    int32_t pageOrientation = 0;
    SpoolColorSet pageColorSet;
    int32_t pageColorState = 0;
};
static_assert(sizeof(SpoolSheetRecord) == 116);

// All return 0, or -1 in the wrong state (nothing changed then) or when the sink fails.

// Idle (flags 0) with a started job -> active (0x8000); `capacity` sheet records at first.
int StartIntermediateSpool(RmPdev* pdev, uint16_t firstPage, uint16_t capacity);
// Active -> page open (0x8001 | kind); kind a non-zero part of 0x3E, slotLimit at most 15, and
// `page` the next page of the spool.
int BeginSpooledPage(RmPdev* pdev, uint16_t page, int32_t colorState, uint32_t kind,
                     uint32_t collect, uint16_t slotLimit, uint32_t value);
// Page open -> active, the page counted and its colours kept; 0 with no page open.
int EndSpooledPage(RmPdev* pdev);
// Active -> idle: the tables freed and the spool file deleted; 0 when not active. A failed
// deletion fails (the file's record stays for a later purge).
int CloseIntermediateSpool(RmPdev* pdev);

int StoreSpoolSheetGeometry(RmPdev* pdev, const RmLayoutState& layout, uint32_t orientation,
                            uint16_t page);
int LoadSpoolSheetGeometry(RmPdev* pdev, PageGeometry* geometry, uint32_t* orientation,
                           uint16_t page);
int StoreSpoolPageState(RmPdev* pdev, int32_t colorState, const SpoolColorSet& colorSet,
                        uint16_t page);
int LoadSpoolSheetRecord(RmPdev* pdev, uint16_t page, SpoolSheetRecord* record);

// String ids of the warning after a directory could not be made.
inline constexpr UINT kDirectoryCaptionId = 4117;
inline constexpr UINT kDirectoryTextId = 4118;

// The directories along a path, in the order they are made: each prefix before a separator
// ('\\', '/' or U+00A5) but the drive's, a network path's server and share, then the whole path
// unless it ends with a separator.
[[nodiscard]] std::vector<std::u16string> DirectoryPathPrefixes(std::u16string_view path);
// Makes each of them (one that exists counts as made): 0; after a failure, with the warning shown
// over the active window, 0xFFFF when the user answered OK, else 0xFFFE, and nothing more made.
int CreateDirectoryPath(HMODULE module, LPCWSTR path);

} // namespace Qvpf
