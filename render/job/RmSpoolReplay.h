// The records of a spooled page and its replay: page begin, EndPage, marker, logical-page CTM
// and SetClipToPage records written where the replay must decide what to write, and the replay
// that copies the page's bytes between them and writes what each record asks for; the colour
// class of a replayed sheet.
#pragma once

#include <cstdint>

#include "render/layout/RmPlacement.h"

namespace Qvpf {

struct RmPdev;
struct SpoolRecordHeader;
struct XlOutputSink;

// Replay flags.
inline constexpr uint32_t kReplayPageBegins = 0x1;
inline constexpr uint32_t kReplayEndPages = 0x2;
inline constexpr uint32_t kReplayCtms = 0x8;
inline constexpr uint32_t kReplayClipToPage = 0x10;

// A page number with this bit stands for no page.
inline constexpr uint16_t kNoSpooledPage = 0x8000;
inline constexpr uint32_t kReplayChunkBytes = 1024;

// All return 0, or -1.

// out = a followed by b (row vectors: (x, y) · a, then · b).
int MultiplyMatrix(RmMatrix* out, const RmMatrix* a, const RmMatrix* b);

// The logical page's CTM: a record on a spooled page that keeps CTMs (stored in the page CTM
// slot, not written), else written when it changed. Nothing unless a physical page is open.
int RecordLogicalPageCtm(RmPdev* pdev, const RmMatrix& m);
// The page start: a page-begin record (and PushGS on a wrapped page) on a spooled page that
// keeps page begins, else written as it is.
int BeginXlPage(RmPdev* pdev, uint32_t colourClass, int16_t mediaSource, int mediaSizeCode,
                const float customSize[2]);
// A marker record on a spooled page that keeps markers; else nothing.
int WriteSpoolMarker(RmPdev* pdev);

// The page's bytes and the records the flags ask for, to the sink; `matrices` (1, or 3 for a
// two-up booklet) place its CTMs; `bin` -1 keeps the recorded media source. A short read or
// write, a wrong body length or an unknown kind fails.
int ReplaySpooledPage(RmPdev* pdev, uint16_t page, uint32_t replayFlags, uint32_t colourClass,
                      const RmMatrix* matrices, int32_t bin);
int ReplayPageBegin(RmPdev* pdev, XlOutputSink* sink, const SpoolRecordHeader& record, bool write,
                    uint32_t colourClass, int32_t bin);
int ReplayLogicalPageCtm(RmPdev* pdev, XlOutputSink* sink, const SpoolRecordHeader& record,
                         bool write, const RmMatrix* matrices);
// A two-up booklet page's matrix: `m` with y turned about the sheet's paper height and then
// about the vertical reference `q`, then moved by (sx, sy); 0, or -1 without an output.
int ComputeNupReplayMatrix(RmMatrix* out, const RmMatrix& m, float paperHeight, float q, float sx,
                           float sy);

// The colour code of a sheet of up to two spooled pages (kNoSpooledPage for none): 3 when
// forced, 1 monochrome, 2 colour, with the colour count in the high four bits when the pages'
// colours were collected; the render device keeps the count and the class.
int ComputeSheetColourClass(RmPdev* pdev, uint8_t* codeOut, uint16_t pageA, uint16_t pageB,
                            bool forceClass3);
// pageA replayed with the colour class of pageA and pageB; nothing when the spool is not active.
int ReplaySpooledSheet(RmPdev* pdev, uint16_t pageA, uint32_t replayFlags, const RmMatrix* matrices,
                       uint16_t pageB, bool forceClass3, int32_t bin);
// The one sheet an automatic-colour job keeps in the spool: ended, replayed with its colour and
// the spool closed.
int ReplayNupSheet(RmPdev* pdev);

} // namespace Qvpf
