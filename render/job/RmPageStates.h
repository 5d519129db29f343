// The page state machine: the document's StartPage, SendPage and EndDoc calls turned into the
// begin and end steps of logical pages, physical pages and sheets, with the counters the job
// information and the layout read; the job layout made at the first page; the page geometry of
// the document's and the device's paper.
#pragma once

#include <cstdint>

namespace Qvpf {

struct PageGeometry;
struct RmMatrix;
struct RmPdev;

// All return 0, or -1 on a failed write or a call out of order.

// The job options loaded again, the layout state filled, the counters reset and the job's
// feed-direction code: at the first page, before the job stream begins.
int PrepareJobLayout(RmPdev* pdev);
// The sheet's colour state, the graphics state reset and the sheet's feed-direction code.
int BeginSheetColorAndDirection(RmPdev* pdev);
// 1 when the page content is turned by 90 degrees for the staples or holes, else 0.
[[nodiscard]] int NeedsFinishingRotation(RmPdev* pdev);

// The device's paper as the sheet printed, 0.1 mm.
int GetPageGeometry(RmPdev* pdev, PageGeometry* geometry);
// The document's paper and its orientation into the layout state; -1 for an orientation
// setting other than portrait or landscape.
int GetLayoutPaperGeometry(RmPdev* pdev);

int FlushOpenNupSheet(RmPdev* pdev);
int BeginPhysicalSheet(RmPdev* pdev);
// Closes a sheet whose back face stays empty, with a blank page when `fill` or pages run in
// reverse.
int SkipDuplexBackFace(RmPdev* pdev, bool fill);
int EndLogicalPage(RmPdev* pdev);
int EndPhysicalPage(RmPdev* pdev);
int PlaceLogicalPage(RmPdev* pdev);
int DrawPageFrames(RmPdev* pdev);

// The page transform of the whole sheet: one cell, unturned, unzoomed, unshifted.
int ComputeSheetCtm(RmPdev* pdev, RmMatrix* m);
// The page transform of the current side moved by (dx, dy) device dots, for a page turned
// against the sheet (`rotated`) or not; the paper's half-turns of booklets and binding edges
// included.
int ComputeShiftedPageCtm(RmPdev* pdev, RmMatrix* m, float dx, float dy, bool rotated);

} // namespace Qvpf
