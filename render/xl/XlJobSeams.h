// What the PCL XL writers need of the job stream before it exists: the page transform writers
// (SetPageOrigin, SetPageRotation, SetPageScale and the object transform around them), the page
// CTM with its compare switch, the N-up cell rectangles, one frame line, matrix products and the
// records of live temporary files. Each keeps to what the job stream's callers rely on; the job
// stream replaces them.
#pragma once

#include <cstdint>

#include "render/xl/XlGeometry.h"
#include "platform/WinTypes.h"

namespace Qvpf {

struct RmPdev;

// A 2 x 3 matrix of singles {m11, m12, m21, m22, tx, ty}; a point maps as
// (x * m11 + y * m21 + tx, x * m12 + y * m22 + ty).
struct XlMatrix
{
    float m[6] = {1, 0, 0, 1, 0, 0};
};

// The stored page CTM and its compare switch: while set, an unchanged CTM is not written again.
struct RmPageCtm
{
    uint32_t valid = 1;
    float m[6] = {};
};

struct RmPageState
{
    RmPdev* pdev = nullptr; // back pointer
    uint32_t resetRequest = 0;
    uint32_t cacheResetMode = 0; // 1: ResetPageCtm resets the state cache first
    RmPageCtm ctm;
};

// The sheet as the N-up frames see it.
struct RmLayoutState
{
    uint16_t resolutionX = 0; // dots per inch; 0 unset
    uint16_t resolutionY = 0;
    uint16_t nupCells = 1;
    int32_t sheetWidth = 0; // device pixels
    int32_t sheetHeight = 0;
};

// Device rectangle of an N-up cell, y growing downward.
struct RmCellRect
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// Origin steps clamped to plus or minus 32,767, rotation when not 0, scale when not 1 by 1; each
// written operator makes an active clip unknown. 0 or -1.
int ApplyXlObjectTransform(RmPdev* pdev, const XlObjectTransform& transform);
// The inverse in reverse order.
int UndoXlObjectTransform(RmPdev* pdev, const XlObjectTransform& transform);
int WriteXlSetPageOrigin(RmPdev* pdev, int16_t x, int16_t y);
// The angle brought into -360 to 360 by whole turns.
int WriteXlSetPageRotation(RmPdev* pdev, int32_t angle);
int WriteXlSetPageScale(RmPdev* pdev, float x, float y);
// A comment: the text's bytes as a ubyte array, CommentData, Comment.
int WriteXlComment(RmPdev* pdev, const char* text);

// Writes the page CTM unless the compare switch is set and it equals the stored one.
int SetPageCtm(RmPageState* state, const XlMatrix& matrix);
// Resets the state cache (twice in cache-reset mode 1) and zeroes the stored CTM: 0.
int ResetPageCtm(RmPageState* state);

// Cell `index` of the sheet's N-up grid (columns along its longer side): 0, or -1 past the
// layout's cell count.
int GetNupCellRect(RmCellRect* rect, const RmPageState* state, const RmLayoutState* layout,
                   uint32_t index, uint32_t side);
// NewPath, SetCursor, LinePath, PaintPath for one segment.
int WriteXlLine(RmPdev* pdev, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// out = a x b (a applies first): 0; -1 for a missing argument.
int ConcatMatrix(XlMatrix* out, const XlMatrix* a, const XlMatrix* b);

// Live temporary files of this process. The purge of earlier jobs' files has nothing to delete
// until the records are kept where other processes see them.
void RegisterTempFile(LPCWSTR path);
void UnregisterTempFile(LPCWSTR path);
int PurgeRegisteredTempFiles();
[[nodiscard]] bool IsTempFileRegistered(LPCWSTR path);

} // namespace Qvpf
