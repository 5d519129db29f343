// The drawing layers of a page: the stamp and header/footer layer that the render escapes switch
// and the drawing code asks about, and whether the logical page is drawn turned.
#pragma once

#include <cstdint>

#include "render/base/RmStampLayer.h"

namespace Qvpf {

struct RmPdev;

// Switches the layers of an open page: 0, or -1 without an open page, or when the stamp is
// switched on for a job that has no stamp nor header and footer.
int SetStampDrawing(RmPdev* pdev, bool stampOn, bool headerFooterOn);
// 1 when the logical page is drawn turned against the sheet.
[[nodiscard]] int IsLogicalPageRotated(const RmPdev* pdev);

} // namespace Qvpf
