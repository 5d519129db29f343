// The pick-one accessor: option numbers from the description, keywords as text.
#include "core/storage/CFeatureOnDevmode_pickOne.h"

#include <cstring>
#include <optional>
#include <vector>

#include "core/description/CDeviceDescription_PlugIn.h"
#include "core/util/NumberText.h"

namespace Qvpf {

CFeatureOnDevmode_pickOne::CFeatureOnDevmode_pickOne(const CDeviceDescription_PlugIn* description,
                                                     const FeatureLayoutRecord& record)
    : CFeatureOnDevmode(description, record)
{}

CFeatureOnDevmode_pickOne::~CFeatureOnDevmode_pickOne() = default;

void CFeatureOnDevmode_pickOne::BuildOptionMap()
{
    if (m_optionMapBuilt)
        return;
    m_optionMapBuilt = true;
    if (!m_description)
        return;

    const DxdNodeRef feature = FeatureRef();
    std::vector<DxdNodeRef> options;
    if (FAILED(m_description->FindNodes(&feature, "*Option:", options)))
        return;
    uint32_t number = 1;
    for (const DxdNodeRef& option : options) {
        const char* keyword = m_description->GetNodeValue(&option);
        if (!keyword)
            continue;
        // A `*Value:` that is not a decimal number leaves the running number as it is.
        DxdNodeRef valueNode;
        if (m_description->FindNthNode(&option, &valueNode, "*Value:", 0) == S_OK) {
            const char* text = m_description->GetNodeValue(&valueNode);
            int32_t value = 0;
            if (text && ParseDecimalInt(text, value))
                number = static_cast<uint32_t>(value);
        }
        if (!m_options.emplace(number, keyword).second)
            m_shadowed.emplace_back(keyword, number);
        ++number;
    }
}

const char* CFeatureOnDevmode_pickOne::FindOptionValue(uint32_t number)
{
    BuildOptionMap();
    const auto found = m_options.find(number);
    return found != m_options.end() ? found->second : nullptr;
}

bool CFeatureOnDevmode_pickOne::GetText(ConstSettingsBlob blob, const char*& text)
{
    uint32_t number = 0;
    if (HoldsSigned()) {
        int32_t value = 0;
        if (!GetSigned(blob, value))
            return false;
        number = static_cast<uint32_t>(value);
    } else if (HoldsUnsigned()) {
        if (!GetUnsigned(blob, number))
            return false;
    } else {
        return false;
    }
    const char* keyword = FindOptionValue(number);
    if (!keyword)
        return false;
    text = keyword;
    return true;
}

bool CFeatureOnDevmode_pickOne::SetText(SettingsBlob blob, const char* text)
{
    if (!text)
        return false;
    BuildOptionMap();
    std::optional<uint32_t> number;
    for (const auto& [optionNumber, keyword] : m_options) {
        if (std::strcmp(keyword, text) == 0) {
            number = optionNumber;
            break;
        }
    }
    // An option that shares an earlier option's number is still a choice the user can make.
    for (auto shadowed = m_shadowed.begin(); !number && shadowed != m_shadowed.end(); ++shadowed) {
        if (std::strcmp(shadowed->first, text) == 0)
            number = shadowed->second;
    }
    if (!number)
        return false;
    if (HoldsSigned())
        return SetSigned(blob, static_cast<int32_t>(*number));
    if (HoldsUnsigned())
        return SetUnsigned(blob, *number);
    return false;
}

} // namespace Qvpf
