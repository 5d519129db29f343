// The limits of the custom size, from the description or from the PostScript core.
#include "core/features/CFeature_CustomSize.h"

#include <charconv>
#include <cstring>

#include "core/features/internal/PaperFeatureHelpers.h"
#include "core/interfaces/IDeviceModelMgr.h"
#include "core/model/CDeviceModel.h"
#include "core/model/CDeviceModelContainer.h"

namespace Qvpf {

namespace {

// The version as a number, whatever the C locale's decimal point; 0 when it is not one.
double VersionNumber(const std::string& text)
{
    // std::from_chars does not skip leading white space, so it is stepped over here; blank text
    // ends as 0.
    size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos)
        return 0.0;
    double value = 0.0;
    const char* first = text.c_str() + start;
    // Parsing stops at the first character that cannot belong to the number, so "1.2 beta" still
    // gives 1.2.
    if (std::from_chars(first, text.c_str() + text.size(), value).ec != std::errc())
        return 0.0;
    return value;
}

} // namespace

CFeature_CustomSize::CFeature_CustomSize(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                         const char* keyword, const DxdNodeRef& entry)
    : CFeature_PlugIn(manager, container, keyword, entry, false)
{}

CFeature_CustomSize::~CFeature_CustomSize() = default;

bool CFeature_CustomSize::LimitsFromDescription()
{
    if (IsUnidrv())
        return true;
    std::string version;
    if (Manager() == nullptr || Manager()->GetDescriptionValue("*DXDSpecVersion:", version) != S_OK)
        return false;
    // The small tolerance absorbs binary rounding: "1.2" gives a difference of about 0 and passes,
    // "1.1" gives 0.1 and fails. An unreadable number counts as 0, so it leads to the core.
    return 1.2 - VersionNumber(version) < 0.0005;
}

HRESULT CFeature_CustomSize::LoadLimitsFromDescription()
{
    // Fills a text only while it is empty, so a limit found earlier is kept. The base class is
    // named explicitly because this class's own GetAttributeValue would come back here for these
    // names.
    const auto fill = [&](const char* attribute, std::string& text) {
        if (!text.empty())
            return;
        DWORD type = 0;
        const BYTE* data = nullptr;
        DWORD size = 0;
        // strnlen drops a terminator counted in the size and never reads past data that has none.
        if (CFeature_PlugIn::GetAttributeValue(attribute, &type, &data, &size) == S_OK &&
            data != nullptr)
            text.assign(reinterpret_cast<const char*>(data),
                        strnlen(reinterpret_cast<const char*>(data), size));
    };
    fill("*MaxValue:", m_maxText);
    fill("*MinValue:", m_minText);
    return m_maxText.empty() || m_minText.empty() ? E_FAIL : S_OK;
}

// Works for the two page dimensions only, picking the matching entry from the core's array of
// CUSTOMSIZEPARAM. As with the description, only empty texts are filled.
HRESULT CFeature_CustomSize::LoadLimitsFromCore()
{
    size_t index = 0;
    if (IsText(GetName(), "CustomPageWidth"))
        index = CUSTOMPARAM_WIDTH;
    else if (IsText(GetName(), "CustomPageLength"))
        index = CUSTOMPARAM_HEIGHT;
    else
        return E_FAIL;
    CDeviceModel* core = Model(kCoreDriverModel);
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    // The size must cover the whole chosen entry, since the copy below starts index entries into
    // the data.
    if (core == nullptr ||
        core->GetOptionAttributeByName("PageSize", "CustomPageSize", "ParamCustomPageSize", &type,
                                       &data, &size) != S_OK ||
        data == nullptr || size < (index + 1) * sizeof(CUSTOMSIZEPARAM))
        return E_FAIL;
    CUSTOMSIZEPARAM parameter{};
    // Copying avoids relying on the alignment of the byte buffer. The divisions below drop the
    // remainder: 98425 micrometres become 984 tenths of a millimetre.
    std::memcpy(&parameter, data + index * sizeof(CUSTOMSIZEPARAM), sizeof(parameter));
    // The core gives micrometres; the feature counts tenths of a millimetre.
    if (m_minText.empty())
        m_minText = std::to_string(parameter.lMinVal / 100);
    if (m_maxText.empty())
        m_maxText = std::to_string(parameter.lMaxVal / 100);
    return S_OK;
}

// Intercepts the two limit names and loads both limits at the first request for either. The answer
// comes from the member texts, so no source is asked again once both are filled; after a failure
// the next call tries again.
HRESULT CFeature_CustomSize::GetAttributeValue(const char* name, DWORD* type, const BYTE** data,
                                               DWORD* size)
{
    const bool maximum = IsText(name, "*MaxValue:");
    if (!maximum && !IsText(name, "*MinValue:"))
        return CFeature_PlugIn::GetAttributeValue(name, type, data, size);
    if (m_minText.empty() || m_maxText.empty()) {
        const HRESULT status =
            LimitsFromDescription() ? LoadLimitsFromDescription() : LoadLimitsFromCore();
        if (FAILED(status) || m_minText.empty() || m_maxText.empty())
            return E_FAIL;
    }
    const std::string& text = maximum ? m_maxText : m_minText;
    return AnswerAscii(text.c_str(), static_cast<DWORD>(text.size()), type, data, size);
}

} // namespace Qvpf
