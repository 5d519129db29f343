// Typed readers of the render settings.
#include "render/settings/RmSettingReaders.h"

#include "render/settings/RmSettings.h"
#include "render/base/RmUtil.h"

namespace Qvpf {

// A failed read and a stored zero both come back as 0; a caller that must tell them apart needs
// QueryRmSetting.
int32_t GetSettingLong(RmPdev* pdev, uint16_t id)
{
    return static_cast<int32_t>(GetRmSettingValue(pdev, id, kRmTypeBool));
}

int16_t GetSettingShort(RmPdev* pdev, uint16_t id)
{
    return static_cast<int16_t>(GetRmSettingValue(pdev, id, kRmTypeInt16));
}

uint16_t GetSettingWord(RmPdev* pdev, uint16_t id)
{
    return static_cast<uint16_t>(GetRmSettingValue(pdev, id, kRmTypeUInt16));
}

uint32_t GetDevmodeFieldsSetting(RmPdev* pdev)
{
    return static_cast<uint32_t>(GetRmSettingValue(pdev, kRmSettingDevmodeFields, kRmTypeUInt32));
}

int GetDeviceModeNumber(RmPdev* pdev)
{
    uint8_t mode = 0;
    if (GetRmDeviceMode(pdev, &mode) != 0)
        return 0;
    // The stored mode counts from 0, so adding 1 keeps 0 free for a failed read: a stored 2 comes
    // back as 3.
    return mode + 1;
}

} // namespace Qvpf
