// The regional paper defaults ("RegionalPaperSetting", "SwitchPaperSize"): the default comes from
// the administrator presets or the user's country.
#pragma once

#include <string>

#include "core/features/CFeature_PlugIn.h"

namespace Qvpf {

// "DefaultOption": the default preset of the feature's keyword, else its enforced preset, else
// the regional paper setting of the user country's row in the regional paper table, else
// "Legal13"; worked out once.
class CFeature_RegionalPaperSetting : public CFeature_PlugIn
{
public:
    CFeature_RegionalPaperSetting(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                  const char* keyword, const DxdNodeRef& entry);

    HRESULT GetAttributeValue(const char* name, DWORD* type, const BYTE** data,
                              DWORD* size) override;

private:
    std::string m_cachedDefault;
};

// The same with the row's switch paper size and "Taiwan".
class CFeature_SwitchPaperSize : public CFeature_PlugIn
{
public:
    CFeature_SwitchPaperSize(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                             const char* keyword, const DxdNodeRef& entry);

    HRESULT GetAttributeValue(const char* name, DWORD* type, const BYTE** data,
                              DWORD* size) override;

private:
    std::string m_cachedDefault;
};

} // namespace Qvpf
