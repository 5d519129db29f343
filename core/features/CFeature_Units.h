// The measuring units shown to the user ("Units", "PerfectBindingUnits"); the default follows the
// locale's measuring system.
#pragma once

#include <string>

#include "core/features/CFeature_PlugIn.h"

namespace Qvpf {

class CFeature_Units : public CFeature_PlugIn
{
public:
    CFeature_Units(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* keyword,
                   const DxdNodeRef& entry);

    // "DefaultOption": "Millimeter" for a metric user locale, else "Inches"; worked out once.
    HRESULT GetAttributeValue(const char* name, DWORD* type, const BYTE** data,
                              DWORD* size) override;

private:
    std::string m_cachedDefault;
};

} // namespace Qvpf
