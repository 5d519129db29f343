// The device fonts of the render device.
#include "render/shell/DeviceFonts.h"

namespace Qvpf {

int LoadDeviceFonts(RmPdev* pdev)
{
    if (pdev != nullptr)
        pdev->deviceFontCount = 0;
    return 0;
}

int FillDefaultDeviceFont(RmPdev*, DEVINFO*)
{
    return 0;
}

std::string DescribeDeviceFont(const RmPdev*, uint32_t)
{
    return {};
}

} // namespace Qvpf
