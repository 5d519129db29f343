// The TrueType font handling feature.
#include "core/features/CFeature_TrueTypeFont.h"

#include <cstring>

#include "core/config/CPreConfigInfo.h"
#include "core/features/internal/SpecialFeatureHelpers.h"
#include "core/interfaces/IDeviceModelMgr.h"

namespace Qvpf {

// Answers the DefaultOption question itself while PDLKind is PCL and leaves the rest to the
// plug-in feature it derives from. The first such question looks for an administrator preset and
// falls back on a default computed from the user's country and the feature's own keyword. A
// non-empty answer is kept in the object, so a later change of preset or country does not reach an
// object that has already answered.
CFeature_TrueTypeFont::CFeature_TrueTypeFont(IDeviceModelMgr* manager,
                                             CDeviceModelContainer* container, const char* keyword,
                                             const DxdNodeRef& entry)
    : CFeature_PlugIn(manager, container, keyword, entry, false)
{}

const char* CFeature_TrueTypeFont::GetComputedDefaultOption() const
{
    const bool ttOption = std::strcmp(GetName(), "TTOption") == 0;
    uint32_t country = 0;
    // A failed country lookup ends in the same default as an unlisted country. For TTOption,
    // country 7 gives Bitmap and country 1 gives SubDev.
    if (SpecialFeature::UserCountryCode(country) &&
        (country == 7 || country == 30 || country == 359))
        return ttOption ? "Bitmap" : "UseTrueTypeFont";
    return ttOption ? "SubDev" : "UseTrueTypeFontReplacePrinterFont";
}

HRESULT CFeature_TrueTypeFont::GetAttributeValue(const char* name, DWORD* type, const BYTE** data,
                                                 DWORD* size)
{
    // PDLKind is read again at each call, so the cached default is no longer given once PDLKind
    // leaves PCL.
    if (!SpecialFeature::OptionIs(Manager(), "PDLKind", "PCL") ||
        !SpecialFeature::IsDefaultOption(name))
        return CFeature_PlugIn::GetAttributeValue(name, type, data, size);
    if (m_cachedDefault.empty()) {
        // The presets name the feature "TrueTypeFont" whichever keyword it has here.
        const CPreConfigInfo presets(Manager() != nullptr ? Manager()->GetPrinter() : nullptr,
                                     nullptr);
        std::string preset;
        if (presets.GetDefaultOption("TrueTypeFont", preset) ||
            presets.GetEnforcedOption("TrueTypeFont", preset))
            m_cachedDefault = preset;
        else
            m_cachedDefault = GetComputedDefaultOption();
    }
    return SpecialFeature::AnswerText(m_cachedDefault.c_str(), type, data, size);
}

} // namespace Qvpf
