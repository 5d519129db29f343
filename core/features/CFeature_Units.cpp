// The measuring units feature.
#include "core/features/CFeature_Units.h"

#include "core/features/internal/SpecialFeatureHelpers.h"
#include "platform/WinNls.h"

namespace Qvpf {

// Replaces the description's DefaultOption with one taken from the user's locale and passes other
// attributes on to the plug-in feature. The locale is read at the first such question and the
// result kept, so the object does not notice a later change of locale.
CFeature_Units::CFeature_Units(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                               const char* keyword, const DxdNodeRef& entry)
    : CFeature_PlugIn(manager, container, keyword, entry, false)
{}

HRESULT CFeature_Units::GetAttributeValue(const char* name, DWORD* type, const BYTE** data,
                                          DWORD* size)
{
    if (!SpecialFeature::IsDefaultOption(name))
        return CFeature_PlugIn::GetAttributeValue(name, type, data, size);
    if (m_cachedDefault.empty()) {
        // "0" is metric, "1" US; a failed read counts as US.
        WCHAR measure[2] = {};
        // Two characters hold the digit and its terminator. The call returns 0 on failure, so the
        // buffer is judged only after it was filled.
        const bool metric = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, measure, 2) != 0 &&
                            measure[0] == u'0';
        m_cachedDefault = metric ? "Millimeter" : "Inches";
    }
    return SpecialFeature::AnswerText(m_cachedDefault.c_str(), type, data, size);
}

} // namespace Qvpf
