// The booklet finishing fold-or-crease feature.
#include "core/features/CFeature_FoldingBookletFinishingCrease.h"

#include "core/features/internal/SpecialFeatureHelpers.h"

namespace Qvpf {

// Computes the "DefaultOption" answer from the current tray and trimmer options and leaves other
// attributes to the base class. Nothing is cached, so a change in those options shows at the next
// query.
CFeature_FoldingBookletFinishingCrease::CFeature_FoldingBookletFinishingCrease(
    IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* keyword,
    const DxdNodeRef& entry)
    : CFeature_PlugIn(manager, container, keyword, entry, false)
{}

const char* CFeature_FoldingBookletFinishingCrease::GetComputedDefaultOption() const
{
    using SpecialFeature::OptionIs;
    // All three conditions must hold: with "TrueWithCreaser" but a BookletTray other than "False",
    // the answer is "FoldingBookletFinishing". Both results are string literals, so the pointer
    // stays good after the call.
    if (OptionIs(Manager(), "TriFoldOutputTray", "False") &&
        OptionIs(Manager(), "BookletTray", "False") &&
        OptionIs(Manager(), "TwosidedTrimmer", "TrueWithCreaser"))
        return "Crease";
    return "FoldingBookletFinishing";
}

HRESULT CFeature_FoldingBookletFinishingCrease::GetAttributeValue(const char* name, DWORD* type,
                                                                  const BYTE** data, DWORD* size)
{
    if (!SpecialFeature::IsDefaultOption(name))
        return CFeature_PlugIn::GetAttributeValue(name, type, data, size);
    return SpecialFeature::AnswerText(GetComputedDefaultOption(), type, data, size);
}

} // namespace Qvpf
