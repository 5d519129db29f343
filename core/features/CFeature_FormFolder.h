// The folder of shared forms; its default is the shared form folder of the description.
#pragma once

#include <string>

#include "core/features/CFeature_PlugIn.h"

namespace Qvpf {

class CFeature_FormFolder : public CFeature_PlugIn
{
public:
    CFeature_FormFolder(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                        const char* keyword, const DxdNodeRef& entry);

    // "DefaultOption": the shared form folder in UTF-8, worked out once.
    HRESULT GetAttributeValue(const char* name, DWORD* type, const BYTE** data,
                              DWORD* size) override;

private:
    std::string m_cachedDefault;
};

} // namespace Qvpf
