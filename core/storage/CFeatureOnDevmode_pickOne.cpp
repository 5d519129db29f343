// The pick-one accessor: option numbers from the description, keywords as text.
#include "core/storage/CFeatureOnDevmode_pickOne.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "core/description/CDeviceDescription_PlugIn.h"
#include "core/storage/CSettingAccessors.h"
#include "core/util/NumberText.h"

namespace Qvpf {

// Translates between the option number held in a settings blob and the option's keyword. The
// options are gathered from the description into a lookup table, which an accessor fetches on
// first use and then keeps. Reading takes the number from the blob and looks up its keyword;
// writing looks up the number first and stores it only when the keyword is known. The table holds
// pointers to the description's keywords, not copies, so the description must outlive it.
std::unique_ptr<const CPickOneOptions>
CPickOneOptions::Of(const CDeviceDescription_PlugIn& description, uint32_t node)
{
    auto made = std::make_unique<CPickOneOptions>();
    const DxdNodeRef feature{0, node};
    std::vector<DxdNodeRef> options;
    // A failed search yields an empty table rather than null, so lookups simply find nothing.
    if (FAILED(description.FindNodes(&feature, "*Option:", options)))
        return made;
    std::map<uint32_t, const char*> byNumber;
    uint32_t number = 1;
    for (const DxdNodeRef& option : options) {
        const char* keyword = description.GetNodeValue(&option);
        // Skipped before the count advances: an option without a keyword uses up no number, and
        // its `*Value:` is not looked at.
        if (!keyword)
            continue;
        // A `*Value:` that is not a decimal number leaves the running number as it is.
        DxdNodeRef valueNode;
        if (description.FindNthNode(&option, &valueNode, "*Value:", 0) == S_OK) {
            const char* text = description.GetNodeValue(&valueNode);
            int32_t value = 0;
            // A negative value wraps, so -1 is kept as 4294967295; GetText casts a signed setting
            // the same way, so the two still match.
            if (text && ParseDecimalInt(text, value))
                number = static_cast<uint32_t>(value);
        }
        // With options A, B (`*Value:` 1) and C, A takes 1, B finds 1 taken and goes to
        // `shadowed`, and C continues with 2.
        if (!byNumber.emplace(number, keyword).second)
            made->shadowed.emplace_back(keyword, number);
        ++number;
    }
    // The map hands its entries over in ascending order, which the binary search in KeywordOf
    // relies on.
    made->byNumber.assign(byNumber.begin(), byNumber.end());
    return made;
}

const char* CPickOneOptions::KeywordOf(uint32_t number) const
{
    const auto found =
        std::lower_bound(byNumber.begin(), byNumber.end(), number,
                         [](const auto& option, uint32_t wanted) { return option.first < wanted; });
    // The search stops at the first number not below the wanted one: with options 1 and 5, looking
    // for 3 lands on 5, which must be rejected.
    return found != byNumber.end() && found->first == number ? found->second : nullptr;
}

bool CPickOneOptions::NumberOf(const char* keyword, uint32_t& number) const
{
    for (const auto& [optionNumber, optionKeyword] : byNumber) {
        if (std::strcmp(optionKeyword, keyword) == 0) {
            number = optionNumber;
            return true;
        }
    }
    // An option that shares an earlier option's number is still a choice the user can make.
    for (const auto& [optionKeyword, optionNumber] : shadowed) {
        if (std::strcmp(optionKeyword, keyword) == 0) {
            number = optionNumber;
            return true;
        }
    }
    return false;
}

CFeatureOnDevmode_pickOne::CFeatureOnDevmode_pickOne(const CDeviceDescription_PlugIn* description,
                                                     const FeatureLayoutRecord& record,
                                                     const CSettingTable* table, int32_t slot)
    : CFeatureOnDevmode(description, record, table, slot)
{}

CFeatureOnDevmode_pickOne::~CFeatureOnDevmode_pickOne() = default;

const CPickOneOptions* CFeatureOnDevmode_pickOne::Options()
{
    if (m_optionsFound)
        return m_options;
    // Set before the lookup, so a null outcome is remembered too and not tried again.
    m_optionsFound = true;
    if (!m_description)
        return nullptr;
    if (m_settingTable != nullptr) {
        m_options = m_settingTable->OptionsOf(m_slot, *m_description);
    } else {
        m_ownOptions = CPickOneOptions::Of(*m_description, FeatureRef().index);
        // Only borrowed from `m_ownOptions`, which keeps the table alive as long as the accessor.
        m_options = m_ownOptions.get();
    }
    return m_options;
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
    const CPickOneOptions* options = Options();
    const char* keyword = options != nullptr ? options->KeywordOf(number) : nullptr;
    if (!keyword)
        return false;
    text = keyword;
    return true;
}

bool CFeatureOnDevmode_pickOne::SetText(SettingsBlob blob, const char* text)
{
    if (!text)
        return false;
    const CPickOneOptions* options = Options();
    uint32_t number = 0;
    // Resolved before the blob is touched, so an unknown keyword leaves the stored setting as it
    // was.
    if (options == nullptr || !options->NumberOf(text, number))
        return false;
    if (HoldsSigned())
        return SetSigned(blob, static_cast<int32_t>(number));
    if (HoldsUnsigned())
        return SetUnsigned(blob, number);
    return false;
}

} // namespace Qvpf
