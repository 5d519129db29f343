// Which drawing layer a page's drawing goes to.
#include "render/base/RmStampLayer.h"

#include "render/base/RmPdev.h"

namespace Qvpf {
namespace {

// Picks the layer from the switches in RmPdev: stampSwitch is tested first and, while set, decides
// alone, counting only when the job stamps per sheet or per page; headerFooterSwitch matters only
// without it.
bool StampSet(const RmJobOptions& o)
{
    return o.StampPerSheet != 0 || o.StampPerPage != 0;
}

} // namespace

int IsStampOrHeaderMode(const RmPdev* pdev)
{
    if (pdev == nullptr)
        return 0;
    if (pdev->stampSwitch)
        return StampSet(pdev->jobOptions) ? 1 : 0;
    return pdev->headerFooterSwitch ? 1 : 0;
}

int32_t GetStampModeValue(const RmPdev* pdev)
{
    return pdev != nullptr && pdev->stampSwitch && StampSet(pdev->jobOptions)
               ? pdev->jobOptions.stampValue
               : 0;
}

} // namespace Qvpf
