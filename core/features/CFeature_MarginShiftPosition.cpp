// The margin shift position feature.
#include "core/features/CFeature_MarginShiftPosition.h"

namespace Qvpf {

// Sends the plain read and write straight to LoadCurrentOption and StoreCurrentOption, so the base
// class's own GetCurrentOption and SetCurrentOption do not run for this feature. The other
// operations are inherited as they are.
CFeature_MarginShiftPosition::CFeature_MarginShiftPosition(IDeviceModelMgr* manager,
                                                           CDeviceModelContainer* container,
                                                           const char* keyword,
                                                           const DxdNodeRef& entry)
    : CFeature_PlugIn(manager, container, keyword, entry, false)
{}

HRESULT CFeature_MarginShiftPosition::GetCurrentOption(const char** option)
{
    return LoadCurrentOption(option);
}

HRESULT CFeature_MarginShiftPosition::SetCurrentOption(const char* option, DWORD* result)
{
    return StoreCurrentOption(option, result);
}

} // namespace Qvpf
