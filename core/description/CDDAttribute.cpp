// Attribute reads of one description entry with resource-string references.
#include "core/description/CDDAttribute.h"

#include "core/util/LanguageHelpers.h"
#include "core/util/NumberText.h"
#include "core/util/TextConvert.h"

namespace Qvpf {

// Reads values and child entries below one node of a device description and turns values that
// refer to a string resource into text. Attach has to come first: it sets the description, the
// node and the resource handler that the other calls share, and without a description the queries
// return E_FAIL. For resource strings the values are fetched, each is parsed into a DLL list and
// an id, and the handler then loads the string.
CDDAttribute::~CDDAttribute() = default;

void CDDAttribute::Attach(const CDeviceDescription_PlugIn* description, const DxdNodeRef& node)
{
    m_description = description;
    m_node = node;
    m_handler = std::make_unique<CResourceHandler>(
        description != nullptr ? description->GetBaseDirectory() : std::u16string());
}

HRESULT CDDAttribute::GetChild(const char* keyword, CDDAttribute& child) const
{
    if (keyword == nullptr || m_description == nullptr)
        return E_FAIL;
    DxdNodeRef found;
    const HRESULT hr = m_description->FindNthNode(&m_node, &found, keyword, 0);
    // The child gets the same description pointer and a handler of its own. When the search fails
    // it stays attached to whatever it had before.
    if (SUCCEEDED(hr))
        child.Attach(m_description, found);
    return hr;
}

HRESULT CDDAttribute::GetValue(const char* keyword, std::string& value) const
{
    if (keyword == nullptr || m_description == nullptr)
        return E_FAIL;
    const char* text = nullptr;
    const HRESULT hr = m_description->GetValueOf(&m_node, &text, nullptr, keyword, 0);
    // A success without text leaves the caller's string as it was, so the status alone does not
    // prove that a value was written.
    if (SUCCEEDED(hr) && text != nullptr)
        value = text;
    return hr;
}

// Callers must have checked m_description, which is used here untested. In "RESDLL.Lib.12" the
// name starts at 7 and the next dot is at 10, so the option is "Lib" and the id 12.
bool CDDAttribute::ParseResDllRef(std::string_view value, std::u16string& dlls, UINT& id) const
{
    constexpr std::string_view kPrefix = "RESDLL.";
    const size_t start = value.find(kPrefix);
    if (start == std::string_view::npos)
        return false;
    const size_t nameStart = start + kPrefix.size();
    const size_t dot = value.find('.', nameStart);
    if (dot == std::string_view::npos)
        return false;
    const std::string option(value.substr(nameStart, dot - nameStart));
    DxdNodeRef feature;
    DxdNodeRef optionNode;
    if (m_description->FindNode(nullptr, &feature, "*Feature:", "RESDLL") != S_OK ||
        m_description->FindNode(&feature, &optionNode, "*Option:", option.c_str()) != S_OK)
        return false;
    const char* names = nullptr;
    dlls.clear();
    // An option without a name is still accepted; the DLL list is then empty.
    if (m_description->GetValueOf(&optionNode, &names, nullptr, "*Name:", 0) == S_OK &&
        names != nullptr)
        dlls = Utf8ToWide(names);
    uint32_t number = 0;
    if (!ParseDecimalUInt(value.substr(dot + 1), number))
        return false;
    // The id is set only on full success, while dlls may already have changed when the number is
    // rejected.
    id = number;
    return true;
}

HRESULT CDDAttribute::GetResourceStrings(const char* keyword, std::vector<std::u16string>& strings)
{
    if (keyword == nullptr || m_description == nullptr)
        return E_FAIL;
    const char* const* values = nullptr;
    DWORD count = 0;
    const HRESULT hr = m_description->GetValues(&m_node, &values, &count, keyword, false);
    if (FAILED(hr) || values == nullptr)
        return hr;
    if (!m_handler)
        m_handler = std::make_unique<CResourceHandler>(m_description->GetBaseDirectory());
    // The array belongs to the description and is reused by its next query: copy it first.
    const std::vector<std::string> texts(values, values + count);
    // ParseResDllRef queries the same description again, so the loop must run over the copies.
    for (const auto& text : texts) {
        std::u16string dlls;
        UINT id = 0;
        if (!ParseResDllRef(text, dlls, id))
            continue;
        std::u16string string;
        if (m_handler->LoadStringFromDlls(dlls, id, string, CachedUiLanguage()))
            strings.push_back(std::move(string));
    }
    return hr;
}

HRESULT CDDAttribute::GetResourceStringsUtf8(const char* keyword, std::vector<std::string>& strings)
{
    std::vector<std::u16string> wide;
    const HRESULT hr = GetResourceStrings(keyword, wide);
    for (const auto& text : wide)
        strings.push_back(WideToUtf8(text));
    return hr;
}

} // namespace Qvpf
