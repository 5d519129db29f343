// The distinct colours of the open spooled page, as the image and brush writers add to them.
#pragma once

#include <cstddef>

#include "render/base/RmPdev.h"
#include "render/xl/XlJobResources.h"

namespace Qvpf {

// The spooled page's colour record shares the colour set's header and holds its colours after it.
static_assert(offsetof(SpoolColorSet, collecting) == offsetof(PageColorSet, enabled) &&
              offsetof(SpoolColorSet, used) == offsetof(PageColorSet, count) &&
              offsetof(SpoolColorSet, slotLimit) == offsetof(PageColorSet, capacity) &&
              offsetof(SpoolColorSet, value) == offsetof(PageColorSet, mode) &&
              offsetof(SpoolColorSet, slots) == sizeof(PageColorSet));

// The open spooled page's set, or `disabled` (made to collect nothing) when no page is open.
[[nodiscard]] inline PageColorSet* OpenPageColorSet(RmPdev* pdev, PageColorSet* disabled)
{
    if (pdev != nullptr && (pdev->spoolFlags & kSpoolPageOpen) != 0)
        return reinterpret_cast<PageColorSet*>(&pdev->spoolColorSet);
    disabled->enabled = 0;
    return disabled;
}

} // namespace Qvpf
