// The finishing function set in force ("FS_..."), derived from the finishing features.
#pragma once

#include "core/features/CFeature_PlugIn.h"

namespace Qvpf {

// Only the plain read is derived; the DEVMODE read gives the stored value.
class CFeature_FunctionSettings : public CFeature_PlugIn
{
public:
    CFeature_FunctionSettings(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                              const char* keyword, const DxdNodeRef& entry);

    // S_OK with a constant text; a feature that cannot be read counts as not set.
    HRESULT LoadCurrentOption(const char** option) override;

    // The function set for the current finishing settings.
    [[nodiscard]] const char* DeriveFunctionSet() const;
};

} // namespace Qvpf
