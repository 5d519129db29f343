// The regional default of the paper-size features.
#include "core/features/CFeature_PaperSize_Common.h"

#include <cstring>

#include "core/util/DeviceCodes.h"

namespace Qvpf {

// Answers "DefaultOption" with a paper size worked out from the user's country at each query, and
// passes other attribute names on to the plug-in feature.
CFeature_PaperSize_Common::CFeature_PaperSize_Common(IDeviceModelMgr* manager,
                                                     CDeviceModelContainer* container,
                                                     const char* keyword, const DxdNodeRef& entry)
    : CFeature_PlugIn(manager, container, keyword, entry, true)
{}

CFeature_PaperSize_Common::~CFeature_PaperSize_Common() = default;

std::string CFeature_PaperSize_Common::GetComputedDefaultOption()
{
    return IsLetterPaperCountry() != 0 ? "Letter" : "A4";
}

HRESULT CFeature_PaperSize_Common::GetAttributeValue(const char* name, DWORD* type,
                                                     const BYTE** data, DWORD* size)
{
    // A null name also goes to the base class, so strcmp never sees one.
    if (name == nullptr || std::strcmp(name, "DefaultOption") != 0)
        return CFeature_PlugIn::GetAttributeValue(name, type, data, size);
    if (data == nullptr)
        return E_INVALIDARG;
    // Kept in a member because the caller receives only its address; the next "DefaultOption"
    // query overwrites it.
    m_defaultOption = GetComputedDefaultOption();
    if (type != nullptr)
        *type = kADT_ASCII;
    *data = reinterpret_cast<const BYTE*>(m_defaultOption.c_str());
    // The size counts the closing zero: 3 for "A4", 7 for "Letter".
    if (size != nullptr)
        *size = static_cast<DWORD>(m_defaultOption.size() + 1);
    return S_OK;
}

} // namespace Qvpf
