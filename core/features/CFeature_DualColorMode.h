// The two-colour mode: under two-colour red output its lightness and saturation options show the
// display names of their red variants.
#pragma once

#include "core/features/CFeature_PlugIn.h"

namespace Qvpf {

class CFeature_DualColorMode : public CFeature_PlugIn
{
public:
    CFeature_DualColorMode(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                           const char* keyword, const DxdNodeRef& entry);

    HRESULT GetOptionAttribute(const char* option, const char* name, DWORD* type, const BYTE** data,
                               DWORD* size, LANGID language) override;
};

} // namespace Qvpf
