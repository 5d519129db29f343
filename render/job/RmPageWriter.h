// What stands around the content of every physical page of the PCL XL stream: the page-code
// comments, BeginPage with its media, the dual-colour comment, the page CTM and its operators,
// the QVSR and QVIG comments, EndPage; the page state that keeps the last CTM; the blank back
// faces and separators; and the media source of a page.
#pragma once

#include <cstdint>

#include "render/layout/RmPlacement.h"

namespace Qvpf {

struct RmPdev;
struct XlObjectTransform;

// The stored page CTM and its compare switch: while set, an unchanged CTM is not written again
// (replays clear it for their duration).
struct RmPageCtm
{
    uint32_t valid = 1;
    RmMatrix m{0, 0, 0, 0, 0, 0};
};

struct RmPageState
{
    RmPdev* pdev = nullptr;      // back pointer
    uint32_t resetRequest = 0;   // set by ResetPageGraphicsState
    uint32_t cacheResetMode = 0; // 1: ResetPageCtm resets the state cache first
    RmPageCtm ctm;
};

// Every writer returns 0, or -1 at the first byte that could not be written.

// A comment of the text's bytes up to its first zero byte.
int WriteXlComment(RmPdev* pdev, const char* text);
int WriteXlCommentBytes(RmPdev* pdev, const uint8_t* bytes, uint32_t count);

// "QVPC" (colour class 1 or 2 in the low four bits), "QVDD", BeginPage, the page's job
// information entry and the dual-colour comment. A media size code of 'Q' takes the custom size
// (millimetres).
int WriteXlPageStart(RmPdev* pdev, uint32_t colourClass, int16_t mediaSource, int mediaSizeCode,
                     const float customSize[2]);
// Orientation 0 always, MediaSource unless negative, MediaSize or the custom size, BeginPage.
int WriteXlBeginPage(RmPdev* pdev, int16_t mediaSource, int mediaSize, float customWidth,
                     float customHeight);
int WriteXlEndPage(RmPdev* pdev);
// The page's colour class, media source and size: "InformOrientation" when asked, then the page
// start. -1 unless the job stream is open, or for a measured colour class the page cannot have.
int BeginPhysicalPage(RmPdev* pdev);

int WriteXlSetPageOrigin(RmPdev* pdev, int16_t x, int16_t y);
// The angle brought into -360..360 by whole turns first.
int WriteXlSetPageRotation(RmPdev* pdev, int32_t angle);
int WriteXlSetPageScale(RmPdev* pdev, float x, float y);
// The direction's rotation, the page default CTM, origin steps, scale and the matrix's angle.
int WriteXlPageCtm(RmPdev* pdev, const RmMatrix& m);
int ApplyXlObjectTransform(RmPdev* pdev, const XlObjectTransform& transform);
int UndoXlObjectTransform(RmPdev* pdev, const XlObjectTransform& transform);

int SetPageCtm(RmPageState* state, const RmMatrix& m);
// Resets the graphics-state cache (twice in cache-reset mode 1) and zeroes the stored CTM: 0.
int ResetPageCtm(RmPageState* state);
// With `force` or a form overlay: the state cache reset and a reset requested; then ResetPageCtm.
int ResetPageGraphicsState(RmPdev* pdev, bool force);

int WriteQvsrComment(RmPdev* pdev);
// "QVIG=%02d" when the image class differs from the last one written.
int WriteQvigComment(RmPdev* pdev, uint8_t imageClass);

// Blank back faces: `which` 1 at the job end and between driver copies, 2 around covers and
// interposers, 0 at a paper change. 1 when a blank page is due.
[[nodiscard]] int NeedsBlankBackFace(RmPdev* pdev, int which);
// "QVSN=00" on a device that takes new sections; else a blank page from the bin when due.
int WriteSeparatorOrBlank(RmPdev* pdev, uint16_t bin, int which);

// One line segment: NewPath, SetCursor, LinePath, PaintPath.
int WriteXlLine(RmPdev* pdev, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// A blank page from the tray: its media, the identity CTM, "QVCC=00" and EndPage.
int WriteBlankPage(RmPdev* pdev, uint16_t tray);

// The bin of the page: the DEVMODE's source or the paper-source setting, with the cover tray
// rules. 0.
int SelectPageMediaSource(RmPdev* pdev, uint16_t* bin);

} // namespace Qvpf
