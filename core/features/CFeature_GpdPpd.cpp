// Core-driver-only features.
#include "core/features/CFeature_GpdPpd.h"

#include <string_view>

#include "core/model/CDeviceModel.h"

namespace Qvpf {

// Represents a feature bound to the core driver's model, without an entry of the description. Its
// type is worked out from the core's "OpenGroupType" attribute at each call, while its input type
// is fixed.
CFeature_GpdPpd::CFeature_GpdPpd(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                 const char* keyword)
    : CFeature(manager, container, keyword, kCoreDriverModel, false)
{}

CFeature_GpdPpd::~CFeature_GpdPpd() = default;

int32_t CFeature_GpdPpd::GetFeatureType()
{
    CDeviceModel* core = Model(kCoreDriverModel);
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    // A missing core, a failed read or null data all give the ordinary type 1.
    if (core == nullptr ||
        core->GetFeatureAttributeByName(GetName(), "OpenGroupType", &type, &data, &size) != S_OK ||
        data == nullptr)
        return 1;
    // The core's text need not end within its size.
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // Cuts at the first terminator, or keeps everything when there is none. "InstallableOptions"
    // therefore matches with a size of 18 or of 19.
    text = text.substr(0, text.find('\0'));
    return text == "InstallableOptions" ? 2 : 1;
}

uint8_t CFeature_GpdPpd::GetInputType()
{
    return 6;
}

} // namespace Qvpf
