// The regional paper default features.
#include "core/features/CFeature_RegionalPaperSetting.h"

#include "core/config/CPreConfigInfo.h"
#include "core/features/internal/SpecialFeatureHelpers.h"
#include "core/interfaces/IDeviceModelMgr.h"
#include "core/model/PaperGeometry.h"

namespace Qvpf {

namespace {

using CountryColumn = const char* RegionalPaperDefaults::*;

// Fills an empty cache: presets of the keyword first, then the country's row, then the fallback.
void FillRegionalDefault(std::string& cache, IDeviceModelMgr* manager, const char* keyword,
                         CountryColumn column, const char* fallback)
{
    // Empty text marks a default not yet worked out. An empty preset would leave the cache empty,
    // so the next call would search again.
    if (!cache.empty())
        return;
    // A null manager is passed on as a null printer instead of being dereferenced.
    const CPreConfigInfo presets(manager != nullptr ? manager->GetPrinter() : nullptr, nullptr);
    std::string preset;
    // The order sets the precedence: the enforced preset is read only when there is no default
    // preset. Either one ends the search before the country is considered.
    if (presets.GetDefaultOption(keyword, preset) || presets.GetEnforcedOption(keyword, preset)) {
        cache = preset;
        return;
    }
    // The column is a pointer to member, which lets one function serve both features. A row whose
    // column is null is treated like a missing row: for the switch paper size both end in
    // "Taiwan".
    const RegionalPaperDefaults* row = FindRegionalPaperDefaults();
    cache = row != nullptr && row->*column != nullptr ? row->*column : fallback;
}

} // namespace

CFeature_RegionalPaperSetting::CFeature_RegionalPaperSetting(IDeviceModelMgr* manager,
                                                             CDeviceModelContainer* container,
                                                             const char* keyword,
                                                             const DxdNodeRef& entry)
    : CFeature_PlugIn(manager, container, keyword, entry, false)
{}

HRESULT CFeature_RegionalPaperSetting::GetAttributeValue(const char* name, DWORD* type,
                                                         const BYTE** data, DWORD* size)
{
    // Attributes other than the default come from the description and never touch the cache.
    if (!SpecialFeature::IsDefaultOption(name))
        return CFeature_PlugIn::GetAttributeValue(name, type, data, size);
    // Filled on the first request and then kept, so a preset changed later is not seen by this
    // object. The answer is given from the member string, not from a local one.
    FillRegionalDefault(m_cachedDefault, Manager(), GetName(),
                        &RegionalPaperDefaults::regionalPaperSetting, "Legal13");
    return SpecialFeature::AnswerText(m_cachedDefault.c_str(), type, data, size);
}

CFeature_SwitchPaperSize::CFeature_SwitchPaperSize(IDeviceModelMgr* manager,
                                                   CDeviceModelContainer* container,
                                                   const char* keyword, const DxdNodeRef& entry)
    : CFeature_PlugIn(manager, container, keyword, entry, false)
{}

HRESULT CFeature_SwitchPaperSize::GetAttributeValue(const char* name, DWORD* type,
                                                    const BYTE** data, DWORD* size)
{
    if (!SpecialFeature::IsDefaultOption(name))
        return CFeature_PlugIn::GetAttributeValue(name, type, data, size);
    // Each feature object has its own cache, looked up under its own keyword.
    FillRegionalDefault(m_cachedDefault, Manager(), GetName(),
                        &RegionalPaperDefaults::switchPaperSize, "Taiwan");
    return SpecialFeature::AnswerText(m_cachedDefault.c_str(), type, data, size);
}

} // namespace Qvpf
