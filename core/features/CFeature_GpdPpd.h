// A feature that only the core driver's GPD or PPD description has.
#pragma once

#include "core/features/CFeature.h"

namespace Qvpf {

// Options and attributes from model 1; its value from the search over models 0, 1, 2.
class CFeature_GpdPpd : public CFeature
{
public:
    CFeature_GpdPpd(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                    const char* keyword);
    ~CFeature_GpdPpd() override;

    // 2 for a PPD feature whose OpenGroupType is "InstallableOptions", else 1.
    int32_t GetFeatureType() override;
    // Always 6 (pick one).
    uint8_t GetInputType() override;
};

} // namespace Qvpf
