// The sheets a job keeps in the intermediate spool and writes later in another order: posters
// (one replay per tile), booklets (faces in folding order, by subsets), automatic-colour sheets
// and driver copies with their covers and interposers.
#pragma once

#include <cstdint>

namespace Qvpf {

struct RmPdev;

// A page of a booklet slot that holds none.
inline constexpr int32_t kBlankBookletPage = -100;

struct BookletRange
{
    int32_t first = 0;
    int32_t last = 0;
};

// The subsets of a booklet of `pages` pages with `sheetsPerSubset` sheets each, evened out;
// the count, or -1 for fewer than one page or sheet. With `ranges` (room for the count) their
// page ranges, from the last place backwards with `reverse`.
int SplitBookletSubsets(int32_t pages, bool reverse, int32_t sheetsPerSubset, BookletRange* ranges);
[[nodiscard]] int32_t BookletFaceCount(int32_t first, int32_t last, int32_t coverFlag);
// The page on a half of a face, or kBlankBookletPage; back order 1 runs from the outer sheet in.
[[nodiscard]] int32_t BookletPageAtFace(int32_t first, int32_t last, int32_t face,
                                        int32_t bindingSide, int32_t half, int32_t backOrder,
                                        int32_t coverFlag);

// All return 0 or -1 (failures ORed).

// Sheet starts of spooled layouts: the spool made ready and the sheet's page begun in it.
int BeginPosterSheet(RmPdev* pdev);
int BeginBookletSheet(RmPdev* pdev);
int BeginColorSheet(RmPdev* pdev);
int BeginCopiesSheet(RmPdev* pdev);
// At the end of a spooled sheet: ended, and what is due replayed.
int EndSpooledSheet(RmPdev* pdev);
int EndBookletSheet(RmPdev* pdev);

int FlushBookletSheets(RmPdev* pdev);
int ReplayBookletSubset(RmPdev* pdev, int32_t first, int32_t last, uint16_t creepSteps);
int ReplayBookletPage(RmPdev* pdev, int32_t half, uint32_t turned, uint16_t page,
                      uint32_t replayFlags, uint16_t otherPage, int32_t colorMode, int32_t media,
                      uint16_t creepSteps, uint16_t creepIndex);
int ReplaySpooledCopies(RmPdev* pdev);
int ReplaySpooledPages(RmPdev* pdev);
int ReplayPosterTiles(RmPdev* pdev, uint16_t page);
// The spooled job at EndDoc: copies or booklet replayed, then the spool closed.
int ReplaySpooledJob(RmPdev* pdev);

} // namespace Qvpf
