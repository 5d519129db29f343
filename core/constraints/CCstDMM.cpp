// The constraint engine's facade over the device model manager.
#include "core/constraints/CCstDMM.h"

#include "core/interfaces/IDeviceModelMgr.h"
#include "core/util/NumberText.h"
#include "core/util/TextConvert.h"

namespace Qvpf {

// Answers the constraint engine's questions about features and options by passing them to the
// device model manager, with a layer of pending values on top. A change can thus be tried by
// storing it with the SetPending methods, evaluating rules through GetCurrentOption or
// GetCurrentOptionW, and then erasing or clearing it, without the model being written. Of the
// option reads, only those two consult the pending map; what they do not find there is asked of
// the manager, and a missing manager gives E_FAIL.
CCstDMM::~CCstDMM()
{
    m_pending.clear();
}

bool CCstDMM::HasFeature(const std::string& feature) const
{
    // Answered before the manager is consulted, so it holds even when none is bound.
    if (feature == "PageOrder")
        return true;
    if (m_manager == nullptr)
        return false;
    const char* const* keywords = nullptr;
    DWORD count = 0;
    // Any result other than S_OK, other success codes included, counts as the feature not being
    // there.
    if (m_manager->GetFeatureList(&keywords, &count) != S_OK || keywords == nullptr)
        return false;
    for (DWORD i = 0; i < count; ++i) {
        // Null slots are skipped, and the comparison is exact, case included.
        if (keywords[i] != nullptr && feature == keywords[i])
            return true;
    }
    return false;
}

HRESULT CCstDMM::GetFeatureNames(std::vector<std::string>& names) const
{
    return m_manager != nullptr ? m_manager->GetFeatureNames(names) : E_FAIL;
}

HRESULT CCstDMM::GetOptionNameList(const std::string& feature, std::list<std::string>& names,
                                   DWORD filter) const
{
    return m_manager != nullptr ? m_manager->GetOptionNameList(feature, names, filter) : E_FAIL;
}

HRESULT CCstDMM::GetOptionNames(const std::string& feature, std::vector<std::string>& names,
                                DWORD filter) const
{
    return m_manager != nullptr ? m_manager->GetOptionNames(feature, names, filter) : E_FAIL;
}

HRESULT CCstDMM::GetDescriptionValue(const std::string& keyword, std::string& value) const
{
    return m_manager != nullptr ? m_manager->GetDescriptionValue(keyword, value) : E_FAIL;
}

HRESULT CCstDMM::GetFeatureAttribute(const std::string& feature, const std::string& attribute,
                                     std::vector<std::string>& values) const
{
    return m_manager != nullptr ? m_manager->GetFeatureAttribute(feature, attribute, values)
                                : E_FAIL;
}

HRESULT CCstDMM::GetOptionAttribute(const std::string& feature, const std::string& option,
                                    const std::string& attribute,
                                    std::vector<std::string>& values) const
{
    return m_manager != nullptr ? m_manager->GetOptionAttribute(feature, option, attribute, values)
                                : E_FAIL;
}

HRESULT CCstDMM::GetCurrentOptionW(const std::string& feature, std::u16string& option) const
{
    // An entry holding an empty string still counts as pending and hides the model's value.
    if (const auto found = m_pending.find(feature); found != m_pending.end()) {
        option = Utf8ToWide(found->second);
        return S_OK;
    }
    return m_manager != nullptr ? m_manager->GetCurrentOptionW(feature, option) : E_FAIL;
}

HRESULT CCstDMM::GetCurrentOption(const std::string& feature, std::string& option) const
{
    if (const auto found = m_pending.find(feature); found != m_pending.end()) {
        option = found->second;
        return S_OK;
    }
    return GetModelOption(feature, option);
}

HRESULT CCstDMM::GetModelOption(const std::string& feature, std::string& option) const
{
    return m_manager != nullptr ? m_manager->GetCurrentOptionString(feature, option) : E_FAIL;
}

HRESULT CCstDMM::SetPendingOptionW(const std::string& feature, const std::u16string& option)
{
    const std::string narrow = WideToAnsi(option);
    // An empty result from a non-empty option is taken as a failed conversion, and nothing is
    // stored. An option that is empty to begin with is stored as an empty value.
    if (narrow.empty() && !option.empty())
        return E_FAIL;
    return SetPendingOption(feature, narrow);
}

HRESULT CCstDMM::SetPendingOptionInt(const std::string& feature, int32_t value)
{
    // Kept as text like every pending value, so a later read cannot tell it from a named option.
    return SetPendingOption(feature, IntToString(value));
}

HRESULT CCstDMM::SetPendingOption(const std::string& feature, const std::string& option)
{
    m_pending[feature] = option;
    return S_OK;
}

// Later reads fall back to the model's value, which is not the same as storing an empty string.
// Erasing a feature that is not pending does nothing.
void CCstDMM::ErasePendingOption(const std::string& feature)
{
    m_pending.erase(feature);
}

void CCstDMM::ClearPendingOptions()
{
    m_pending.clear();
}

void CCstDMM::SetDeviceModelMgr(IDeviceModelMgr* manager)
{
    m_manager = manager;
    // Pending values were set over the previous manager's settings and would hide the new one's.
    // The macro switch record stays attached.
    m_pending.clear();
}

} // namespace Qvpf
