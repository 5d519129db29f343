// The engine's clip objects as the cheapest PCL XL clip: none, a rectangle or an even-odd path,
// with the clip the printer already has kept whenever it still fits.
#pragma once

#include <cstdint>

#include "render/xl/XlGeometry.h"
#include "platform/WinDdi.h"

namespace Qvpf {

struct RmPdev;

// 1 when the stamp or header/footer layer being drawn keeps no clip: header/footer mode with
// its clip switch clear, or stamp mode drawing per sheet; stamp mode with no layer value set
// always clips.
[[nodiscard]] int IsUnclippedLayer(const RmPdev* pdev);

// Makes the printer's clip the clip object's (null or trivial: none). `objectRect` (device
// pixels, right and bottom exclusive; null: not known) lets a rectangle clip that holds the
// whole object go unwritten; `records` stand for the clip's path when given. 1 when the
// printer's clip now matches, 0 on failure (another complexity, an empty path, a write).
[[nodiscard]] int SetClipForObject(RmPdev* pdev, CLIPOBJ* clip, const RECTL* objectRect,
                                   const PathRecordList* records);

// Results of UpdateClipPathCopy.
inline constexpr int kClipPathFailed = 0;   // an empty or unreadable path
inline constexpr int kClipPathSame = 1;     // the active path clip's own path
inline constexpr int kClipPathCopied = 2;   // a new path, now in the copy
inline constexpr int kClipPathUncopied = 3; // a new path the copy could not hold: none kept

// Compares the path (or the records) with the copy of the active path clip and keeps the new
// one in its place.
[[nodiscard]] int UpdateClipPathCopy(RmPdev* pdev, PATHOBJ* path, const PathRecordList* records);

// Frees the path copy; the clip kind becomes unknown.
void ForgetClipState(RmPdev* pdev);

} // namespace Qvpf
