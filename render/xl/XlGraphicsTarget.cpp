// The page transform and shape writers' view of the render device record.
#include "render/xl/XlGraphicsTarget.h"

#include "render/base/RmPdev.h"
#include "render/base/XlStateTypes.h"

namespace Qvpf {

XlGraphicsTarget RecordTarget(RmPdev* pdev)
{
    if (pdev == nullptr)
        return {};
    return {pdev->outputSink.get(), &pdev->xlState.clipState, pdev->pageDirection};
}

void MarkXlClipUnknown(const XlGraphicsTarget& target)
{
    if (target.clipState != nullptr &&
        (*target.clipState == kXlClipRectangle || *target.clipState == kXlClipPath))
        *target.clipState = kXlClipUnknown;
}

} // namespace Qvpf
