// The cutting marks of a poster sheet: dashed corner and centre marks along the printable area's
// edges, where the tiles are cut to be laid edge to edge.
#pragma once

#include <cstdint>

namespace Qvpf {

struct RmPdev;

// The marks' pen: (penX + penY + 1) / 2 wide, round joins and caps, dashed by the job's
// resolution, black, no brush. 0, or -1 at the first state that could not be written.
int SetMarkPen(RmPdev* pdev, int32_t penX, int32_t penY);
// Twelve marks: two at each corner and one at the middle of each edge, 10 mm long. The page
// matrix is the identity again afterwards and the graphics-state cache reset. 0, or -1 when a
// write failed (the rest is still written).
int DrawPosterMarks(RmPdev* pdev);

} // namespace Qvpf
