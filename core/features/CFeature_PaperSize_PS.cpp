// The paper-size feature under the PostScript core.
#include "core/features/CFeature_PaperSize_PS.h"

#include <algorithm>

#include "core/model/CDeviceModel.h"
#include "platform/WinString.h"

namespace Qvpf {

// Answers the core-dependent questions of the paper-size feature by asking the core driver's
// model. Dimensions, display names and the areas of listed sizes are read through
// CoreOptionAttribute, which puts the question in the core's own keyword and option. A custom size
// travels the other way, as a PageSize selection with its parameters. The areas of the custom size
// and of custom forms are computed here from the hardware margins of the SpecifySize option.
CFeature_PaperSize_PS::CFeature_PaperSize_PS(IDeviceModelMgr* manager,
                                             CDeviceModelContainer* container, const char* keyword,
                                             const DxdNodeRef& entry)
    : CFeature_PaperSize(manager, container, keyword, entry)
{}

CFeature_PaperSize_PS::~CFeature_PaperSize_PS() = default;

HRESULT CFeature_PaperSize_PS::SetCustomSizeInCore(DEVMODEW* devmode, DWORD devmodeSize,
                                                   int32_t width, int32_t length, DWORD* result)
{
    CDeviceModel* core = Model(kCoreDriverModel);
    if (core == nullptr)
        return E_FAIL;
    // Micrometres are 1000 to the millimetre, hence the unit argument. A width of 210000 and a
    // length of 297000 become "595 842 0 0 ShortEdge".
    const std::string size = std::to_string(ToPoints(width, 1000, true)) + " " +
                             std::to_string(ToPoints(length, 1000, true)) + " 0 0 ShortEdge";
    // The first pair selects the custom size and the second carries its parameters; `size` must
    // outlive the call because the pair only points into it.
    const PRINT_FEATURE_OPTION pairs[] = {
        {"PageSize", "CustomPageSize"},
        {"%CustomPageSize", size.c_str()},
    };
    DWORD written = 0;
    return core->SetCurrentOptionEx(devmode, devmodeSize, TRUE, pairs, 2, &written, result);
}

HRESULT CFeature_PaperSize_PS::CoreOptionAttribute(const char* option, const char* attribute,
                                                   DWORD* type, const BYTE** data, DWORD* size)
{
    CDeviceModel* core = Model(kCoreDriverModel);
    if (core == nullptr || option == nullptr)
        return E_FAIL;
    std::string coreOption;
    (void)TranslateToCoreOption(option, coreOption);
    // Without a mapped keyword the core is asked under the feature's own name.
    const std::string& mapped = GetMappedKeyword();
    const char* keyword = mapped.empty() ? GetName() : mapped.c_str();
    return core->GetOptionAttributeByName(keyword, coreOption.c_str(), attribute, type, data, size);
}

HRESULT CFeature_PaperSize_PS::GetSizeDimensions(const char* option, int32_t& width,
                                                 int32_t& length)
{
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    // The answer must hold two 32-bit values, width before length; a shorter one fails and leaves
    // both outputs untouched.
    if (CoreOptionAttribute(option, "PaperDimension", &type, &data, &size) != S_OK ||
        data == nullptr || size < 2 * sizeof(int32_t))
        return E_FAIL;
    int32_t values[2] = {};
    std::copy_n(data, sizeof(values), reinterpret_cast<BYTE*>(values));
    width = values[0];
    length = values[1];
    return S_OK;
}

bool CFeature_PaperSize_PS::GetSizeDisplayName(const char* option, std::u16string& name, LANGID)
{
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    if (CoreOptionAttribute(option, "DisplayName", &type, &data, &size) != S_OK ||
        data == nullptr || type != kADT_UNICODE)
        return false;
    const auto* text = reinterpret_cast<const char16_t*>(data);
    const size_t units = size / sizeof(char16_t);
    // The size is in bytes, so it is halved to units; the name ends at the first zero or, without
    // one, at the end of the data.
    name.assign(text, std::find(text, text + units, u'\0'));
    return true;
}

// Finds the form by the option's display name, ignoring case; a result equal to `count` means not
// found.
DWORD CFeature_PaperSize_PS::FindFormIndex(const char* option, const FORM_INFO_1W* forms,
                                           DWORD count)
{
    std::u16string name;
    if (!GetSizeDisplayName(option, name, 0) || count == 0 || forms == nullptr)
        return count;
    for (DWORD i = 0; i < count; ++i) {
        if (forms[i].pName != nullptr && lstrcmpiW(forms[i].pName, name.c_str()) == 0)
            return i;
    }
    return count;
}

bool CFeature_PaperSize_PS::ComputeSizeArea(FormEntry& entry)
{
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    if (CoreOptionAttribute(entry.key.c_str(), "ImageableArea", &type, &data, &size) != S_OK ||
        data == nullptr || size < sizeof(PaperArea))
        return false;
    // Written only after the size check, so on failure the entry keeps its earlier area.
    std::copy_n(data, sizeof(PaperArea), reinterpret_cast<BYTE*>(entry.area.data()));
    return true;
}

bool CFeature_PaperSize_PS::ReadHardwareMargins(int32_t& left, int32_t& top)
{
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    if (GetOptionAttribute(kSpecifySize, "HWMargins", &type, &data, &size, 0) != S_OK ||
        data == nullptr || size < sizeof(PaperArea))
        return false;
    PaperArea margins = {};
    std::copy_n(data, sizeof(margins), reinterpret_cast<BYTE*>(margins.data()));
    left = margins[kAreaLeft];
    top = margins[kAreaTop];
    return true;
}

// The left margin also serves the right side and the top margin the bottom, with heights counted
// from the lower edge. For 210000 by 297000 with margins 4000 and 5000 the result is {4000,
// 292000, 206000, 5000}.
PaperArea CFeature_PaperSize_PS::AreaInside(int32_t width, int32_t length, int32_t left,
                                            int32_t top)
{
    return {left, length - top, width - left, top};
}

bool CFeature_PaperSize_PS::ComputeCustomSizeArea()
{
    int32_t left = 0;
    int32_t top = 0;
    if (!ReadHardwareMargins(left, top))
        return false;
    // Uses the stored custom width and length, so they must be set before this call.
    m_customArea = AreaInside(m_customWidth, m_customLength, left, top);
    return true;
}

bool CFeature_PaperSize_PS::ComputeCustomFormArea(FormEntry& entry)
{
    int32_t left = 0;
    int32_t top = 0;
    if (!ReadHardwareMargins(left, top))
        return false;
    entry.area = AreaInside(entry.width, entry.length, left, top);
    return true;
}

} // namespace Qvpf
