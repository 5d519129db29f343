// Customisation queries of one feature over either accessor.
#include "core/model/CCustomizeInfo.h"

#include "core/interfaces/IDeviceModelMgr.h"
#include "core/model/CCustomizeState.h"
#include "core/model/CDMLiteAccess.h"

namespace Qvpf {

HRESULT CCustomizeInfo::GetFeatureAttribute(const std::string& feature,
                                            const std::string& attribute,
                                            std::vector<std::string>& values)
{
    // With a manager its answer is final: a failure is returned and the light access is not tried.
    if (m_manager != nullptr)
        return m_manager->GetFeatureAttribute(feature, attribute, values);
    if (m_light != nullptr) {
        // The light access asks the description by keyword, where the default has its colon.
        const std::string keyword = attribute == "DefaultOption" ? "*DefaultOption:" : attribute;
        return m_light->GetFeatureAttribute(feature, keyword, values);
    }
    return E_FAIL;
}

bool CCustomizeInfo::GetCustomizeState(const std::string& feature, CCustomizeState& state)
{
    // A local list, because GetFeatureAttribute appends and the first value must be this query's
    // own.
    std::vector<std::string> values;
    if (FAILED(GetFeatureAttribute(feature, "*CustomizeFlag:", values)) || values.empty())
        return false;
    // Parse adds to the flags already in `state`, so callers pass a fresh one.
    state.Parse(values.front().c_str());
    return true;
}

bool CCustomizeInfo::IsNotChangeable(const std::string& feature)
{
    CCustomizeState state;
    // A flag that cannot be read counts as unlocked.
    return GetCustomizeState(feature, state) && state.IsLocked();
}

bool CCustomizeInfo::HasCustomizedDefault(const std::string& feature)
{
    CCustomizeState state;
    return GetCustomizeState(feature, state) && state.HasCustomizedDefault();
}

bool CCustomizeInfo::GetDefaultOption(const std::string& feature, std::string& option)
{
    std::vector<std::string> values;
    // The spelling without asterisk and colon is the one GetFeatureAttribute translates for the
    // light access, where a customised default then comes before the ordinary one.
    if (FAILED(GetFeatureAttribute(feature, "DefaultOption", values)) || values.empty())
        return false;
    option = values.front();
    return true;
}

bool CCustomizeInfo::IsLockedToOption(const std::string& feature, const std::string& option)
{
    std::string locked;
    // The lock is tested first, so an unlocked feature never has its default read. The comparison
    // is case-sensitive.
    return IsNotChangeable(feature) && GetDefaultOption(feature, locked) && locked == option;
}

} // namespace Qvpf
