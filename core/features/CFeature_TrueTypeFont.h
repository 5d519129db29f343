// The TrueType font handling ("TrueTypeFont" under the Unidrv core, "TTOption"): under PCL its
// default comes from the administrator presets or the user's country.
#pragma once

#include <string>

#include "core/features/CFeature_PlugIn.h"

namespace Qvpf {

class CFeature_TrueTypeFont : public CFeature_PlugIn
{
public:
    CFeature_TrueTypeFont(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                          const char* keyword, const DxdNodeRef& entry);

    // "DefaultOption" while PDLKind reads "PCL": the default preset of "TrueTypeFont", else its
    // enforced preset, else the computed default; worked out once. Otherwise the description's.
    HRESULT GetAttributeValue(const char* name, DWORD* type, const BYTE** data,
                              DWORD* size) override;

    // By the user's country: Russia, Greece and Bulgaria (7, 30, 359) keep TrueType fonts.
    [[nodiscard]] const char* GetComputedDefaultOption() const;

private:
    std::string m_cachedDefault;
};

} // namespace Qvpf
