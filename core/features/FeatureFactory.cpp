/*
 * Turns a feature class name into a function that constructs that class. One template gives each
 * listed class a maker of the same signature, and a table fixed at compile time pairs names with
 * those makers. FindFeatureMaker searches the table by bisection, so the row order is part of its
 * correctness and is checked during compilation. The lookup creates nothing itself: the caller
 * gets a function pointer, calls it with manager, container, keyword and entry, and then owns the
 * feature it returns. A null pointer is an ordinary answer that callers have to test before
 * calling.
 */
#include "core/features/FeatureFactory.h"

#include <algorithm>

#include "core/features/CFeature_AccountingSystem.h"
#include "core/features/CFeature_CustomSize.h"
#include "core/features/CFeature_DefaultSource.h"
#include "core/features/CFeature_DualColorMode.h"
#include "core/features/CFeature_FoldingBookletFinishingCrease.h"
#include "core/features/CFeature_FormFolder.h"
#include "core/features/CFeature_FunctionSettings.h"
#include "core/features/CFeature_IndependentScaling.h"
#include "core/features/CFeature_InputBin.h"
#include "core/features/CFeature_LogFont.h"
#include "core/features/CFeature_MarginShiftPosition.h"
#include "core/features/CFeature_MarginsPaperSize.h"
#include "core/features/CFeature_OutputPaperSize.h"
#include "core/features/CFeature_PaperSize_Common.h"
#include "core/features/CFeature_PaperSize_PS.h"
#include "core/features/CFeature_PaperSize_PerfectBinding.h"
#include "core/features/CFeature_PaperSize_SPPaperSize.h"
#include "core/features/CFeature_PaperSize_Uni.h"
#include "core/features/CFeature_PlugIn.h"
#include "core/features/CFeature_PreviewInColor.h"
#include "core/features/CFeature_RegionalPaperSetting.h"
#include "core/features/CFeature_SpecialPageSummary.h"
#include "core/features/CFeature_SpecifyZoomValue.h"
#include "core/features/CFeature_TrueTypeFont.h"
#include "core/features/CFeature_Units.h"
#include "core/features/CFeature_WarningDisplaying.h"
#include "core/features/CFeature_wmPreviewPaperSize.h"

namespace Qvpf {

namespace {

// Each instantiation has exactly the FeatureMaker signature, which lets classes of different types
// share one table column. A class whose constructor does not accept these four arguments fails to
// compile at its table row.
template <class Feature>
std::unique_ptr<CFeature> Make(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                               const char* keyword, const DxdNodeRef& entry)
{
    // The result converts to a pointer to the base class, so Feature has to derive publicly from
    // CFeature.
    return std::make_unique<Feature>(manager, container, keyword, entry);
}

// A literal type, so the whole table can be constexpr and be examined by the static_assert.
struct MakerRow
{
    // Views a string literal, which lives as long as the program; the row copies no text.
    std::string_view className;
    // Null in a row gives the caller the same answer as a name that has no row.
    FeatureMaker make;
};

// One row per feature class with its own code, sorted by class name in byte order (checked
// below); each class takes the description feature's constructor arguments.
constexpr MakerRow kMakers[] = {
    {"CFeature_AccountingSystem", &Make<CFeature_AccountingSystem>},
    {"CFeature_CustomSize", &Make<CFeature_CustomSize>},
    {"CFeature_DefaultSource", &Make<CFeature_DefaultSource>},
    {"CFeature_DualColorMode", &Make<CFeature_DualColorMode>},
    {"CFeature_FoldingBookletFinishingCrease", &Make<CFeature_FoldingBookletFinishingCrease>},
    {"CFeature_FormFolder", &Make<CFeature_FormFolder>},
    {"CFeature_FunctionSettings", &Make<CFeature_FunctionSettings>},
    {"CFeature_IndependentScaling", &Make<CFeature_IndependentScaling>},
    {"CFeature_InputBin", &Make<CFeature_InputBin>},
    {"CFeature_LogFont", &Make<CFeature_LogFont>},
    {"CFeature_MarginShiftPosition", &Make<CFeature_MarginShiftPosition>},
    {"CFeature_MarginsPaperSize", &Make<CFeature_MarginsPaperSize>},
    {"CFeature_OutputPaperSize", &Make<CFeature_OutputPaperSize>},
    {"CFeature_PaperSize_Common", &Make<CFeature_PaperSize_Common>},
    {"CFeature_PaperSize_PS", &Make<CFeature_PaperSize_PS>},
    {"CFeature_PaperSize_PerfectBinding", &Make<CFeature_PaperSize_PerfectBinding>},
    {"CFeature_PaperSize_PerfectBinding_CoverPaperSize",
     &Make<CFeature_PaperSize_PerfectBinding_CoverPaperSize>},
    {"CFeature_PaperSize_PerfectBinding_FinishingSize",
     &Make<CFeature_PaperSize_PerfectBinding_FinishingSize>},
    {"CFeature_PaperSize_SPPaperSize", &Make<CFeature_PaperSize_SPPaperSize>},
    {"CFeature_PaperSize_SPPaperSize2nd", &Make<CFeature_PaperSize_SPPaperSize2nd>},
    {"CFeature_PaperSize_Uni", &Make<CFeature_PaperSize_Uni>},
    {"CFeature_PlugIn", nullptr},
    {"CFeature_PreviewInColor", &Make<CFeature_PreviewInColor>},
    {"CFeature_RegionalPaperSetting", &Make<CFeature_RegionalPaperSetting>},
    {"CFeature_SpecialPageSummary", &Make<CFeature_SpecialPageSummary>},
    {"CFeature_SpecifyZoomValue", &Make<CFeature_SpecifyZoomValue>},
    {"CFeature_SwitchPaperSize", &Make<CFeature_SwitchPaperSize>},
    {"CFeature_TrueTypeFont", &Make<CFeature_TrueTypeFont>},
    {"CFeature_Units", &Make<CFeature_Units>},
    {"CFeature_WarningDisplaying", &Make<CFeature_WarningDisplaying>},
    {"CFeature_wmPreviewPaperSize", &Make<CFeature_wmPreviewPaperSize>},
};

// Byte order puts capitals before small letters: "PaperSize_PS" precedes
// "PaperSize_PerfectBinding" because 'S' is less than 'e', and the "wm" class comes last. A row
// out of place could be missed by the bisection, so it stops the build instead. Equal names would
// pass this check, and the lookup would then find the first of them.
static_assert(std::is_sorted(std::begin(kMakers), std::end(kMakers),
                             [](const auto& a, const auto& b) { return a.className < b.className; }));

} // namespace

// The match is exact and case-sensitive, with no fallback to a shorter or similar name.
FeatureMaker FindFeatureMaker(std::string_view className)
{
    // Gives the first row whose name is not less than the wanted one, which need not be the wanted
    // one.
    const auto* row = std::lower_bound(
        std::begin(kMakers), std::end(kMakers), className,
        [](const MakerRow& r, std::string_view wanted) { return r.className < wanted; });
    // "CFeature_Foo" lands on the "CFeature_FormFolder" row, since 'o' is less than 'r', and the
    // equality test turns that into null. A name after the last row gives the end, which must be
    // ruled out before the row is read.
    return row != std::end(kMakers) && row->className == className ? row->make : nullptr;
}

} // namespace Qvpf
