// The perfect-binding paper sizes: dimensions from the description's millimetre sizes and the
// finished size of the custom option.
#include "core/features/CFeature_PaperSize_PerfectBinding.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "core/features/CFeature_PaperSize.h"
#include "core/features/internal/PaperFeatureHelpers.h"
#include "core/interfaces/IDeviceModelMgr.h"
#include "core/model/PaperGeometry.h"
#include "core/util/DeviceCodes.h"
#include "core/util/PaperUnits.h"

namespace Qvpf {

namespace {

// Answers option lists and option attributes for paper sizes that borrow their data from the
// `PaperSize` feature. A question for "PaperDimension" goes first to a map filled on demand from
// the description, and what the map lacks is passed to the manager under "PaperSize". The
// finishing-size class steps in ahead of that path for "SpecifySize": it works out the dimensions
// anew at each ask from the current cut method, the body paper and limits that it reads once and
// keeps. Its remaining questions fall back to the shared base class.
constexpr UINT kFinishingCustomName = 28710;

int32_t ToInt32(int64_t value)
{
    // Clamps instead of wrapping, so an oversized number in the description ends as INT32_MAX and
    // not as a negative size.
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The first value of an attribute as a decimal number.
std::optional<int32_t> FirstNumber(const std::vector<std::string>& values)
{
    // An attribute without values is told apart from one whose value is 0; FinishingLimits relies
    // on this to notice a missing limit.
    if (values.empty())
        return std::nullopt;
    return ToInt32(ReadLeadingDecimal(values.front()));
}

} // namespace

CFeature_PaperSize_PerfectBinding::CFeature_PaperSize_PerfectBinding(
    IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* keyword,
    const DxdNodeRef& entry)
    : CFeature_PaperSize_Common(manager, container, keyword, entry)
{}

CFeature_PaperSize_PerfectBinding::~CFeature_PaperSize_PerfectBinding() = default;

// Builds the list afresh at each call. The members are replaced only after the sizes have been
// read, so a failed read leaves the previous list as it was.
HRESULT CFeature_PaperSize_PerfectBinding::GetOptions(const char* const** names, DWORD* count)
{
    if (names == nullptr || count == nullptr)
        return E_INVALIDARG;
    std::vector<std::string> options;
    if (!CopyPaperSizeOptions(Manager(),
                              kPaperListDescription | kPaperListCustomSize | kPaperListCommon |
                                  kPaperListLocal,
                              options))
        return E_FAIL;
    // The filter runs under this feature's own name, so the restrictions applied are those of this
    // feature and not those of `PaperSize`, where the options come from.
    RemoveForbidden(*this, GetName(), options);
    // The strings go into the member before they are handed out, because the list given to the
    // caller must not rest on a local vector.
    m_optionKeys = std::move(options);
    return HandOutOptions(m_optionKeys, m_options, names, count);
}

HRESULT CFeature_PaperSize_PerfectBinding::LoadDimensions()
{
    // The filled map itself is the "already loaded" mark. After a failure, or when no size had
    // dimensions, it is still empty and the next call reads again.
    if (!m_dimensions.empty())
        return S_OK;
    std::vector<std::string> sizes;
    if (!CopyPaperSizeOptions(Manager(), kPaperListDescription, sizes))
        return E_FAIL;
    for (const std::string& size : sizes) {
        DWORD type = 0;
        const BYTE* data = nullptr;
        DWORD length = 0;
        if (Manager()->GetOptionAttributeRaw("PaperSize", size.c_str(), "*MMDimensions:", &type,
                                             &data, &length, 0) != S_OK ||
            data == nullptr)
            continue;
        const char* text = reinterpret_cast<const char*>(data);
        // strnlen keeps the read within the reported length even when the value has no terminator,
        // and stops early when it has one.
        const auto [width, height] = ReadPairText(std::string_view(text, strnlen(text, length)));
        // The product is formed in 64 bits between two clamps, so it cannot overflow: a pair read
        // as 2100 and 2970 is stored as 210000 and 297000, while 30000000 becomes INT32_MAX.
        m_dimensions.emplace(size, std::pair{ToInt32(int64_t{100} * ToInt32(width)),
                                             ToInt32(int64_t{100} * ToInt32(height))});
    }
    return S_OK;
}

const std::pair<int32_t, int32_t>*
CFeature_PaperSize_PerfectBinding::FindDimensions(const std::string& option)
{
    (void)LoadDimensions();
    // A failed load shows up here simply as a miss. The pointer returned refers into the map,
    // whose entries keep their address when others are added.
    const auto found = m_dimensions.find(option);
    return found != m_dimensions.end() ? &found->second : nullptr;
}

HRESULT CFeature_PaperSize_PerfectBinding::GetOptionAttribute(const char* option, const char* name,
                                                              DWORD* type, const BYTE** data,
                                                              DWORD* size, LANGID language)
{
    // Must come before FindDimensions, since loading the map calls through the manager.
    if (Manager() == nullptr)
        return E_FAIL;
    // An option without a map entry does not fail here but drops through to the manager's own
    // answer below.
    if (IsText(name, "PaperDimension") && option != nullptr) {
        if (const auto* dimensions = FindDimensions(option))
            return AnswerSize(m_sizeAnswer, dimensions->first, dimensions->second, type, data,
                              size);
    }
    return Manager()->GetOptionAttributeRaw("PaperSize", option, name, type, data, size, language);
}

CFeature_PaperSize_PerfectBinding_CoverPaperSize::CFeature_PaperSize_PerfectBinding_CoverPaperSize(
    IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* keyword,
    const DxdNodeRef& entry)
    : CFeature_PaperSize_PerfectBinding(manager, container, keyword, entry)
{}

CFeature_PaperSize_PerfectBinding_CoverPaperSize::
    ~CFeature_PaperSize_PerfectBinding_CoverPaperSize() = default;

std::string CFeature_PaperSize_PerfectBinding_CoverPaperSize::GetComputedDefaultOption()
{
    // The cover wraps the body, so it is the next size up.
    return IsLetterPaperCountry() != 0 ? "Tabloid" : "A3";
}

CFeature_PaperSize_PerfectBinding_FinishingSize::CFeature_PaperSize_PerfectBinding_FinishingSize(
    IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* keyword,
    const DxdNodeRef& entry)
    : CFeature_PaperSize_PerfectBinding(manager, container, keyword, entry)
{}

CFeature_PaperSize_PerfectBinding_FinishingSize::
    ~CFeature_PaperSize_PerfectBinding_FinishingSize() = default;

const CFeature_PaperSize_PerfectBinding_FinishingSize::Limits&
CFeature_PaperSize_PerfectBinding_FinishingSize::FinishingLimits()
{
    // Read on first need rather than while the manager builds its features: the limit features
    // may come later in the description.
    if (m_limitsRead || Manager() == nullptr)
        return m_limits;
    // Set before the reads, so limits that cannot be read are not asked for again and stay 0 for
    // the life of the object.
    m_limitsRead = true;
    const auto read = [&](const char* feature, const char* attribute) {
        std::vector<std::string> values;
        if (Manager()->GetFeatureAttribute(feature, attribute, values) != S_OK)
            return std::optional<int32_t>();
        return FirstNumber(values);
    };
    // The four reads form a chain in which each runs only if the one before gave a value. A value
    // in minWidth at the end therefore proves that the other three are there too.
    const std::optional<int32_t> maxLength = read("FinishingSizeLength", "*MaxValue:");
    const std::optional<int32_t> minLength =
        maxLength ? read("FinishingSizeLength", "*MinValue:") : std::nullopt;
    const std::optional<int32_t> maxWidth =
        minLength ? read("FinishingSizeWidth", "*MaxValue:") : std::nullopt;
    const std::optional<int32_t> minWidth =
        maxWidth ? read("FinishingSizeWidth", "*MinValue:") : std::nullopt;
    // The order of the values is the order of the fields in Limits: lengths first, then widths.
    if (minWidth)
        m_limits = {*minLength, *maxLength, *minWidth, *maxWidth};
    return m_limits;
}

std::pair<int32_t, int32_t>
CFeature_PaperSize_PerfectBinding_FinishingSize::GetCutLengths(const std::string& cutMethod)
{
    const auto read = [&](const char* attribute) {
        std::vector<std::string> values;
        if (Manager() == nullptr ||
            Manager()->GetOptionAttribute("CutMethod", cutMethod, attribute, values) != S_OK)
            return 0;
        // Integer division drops the remainder: 300 gives 3 and 250 gives 2.
        return FirstNumber(values).value_or(0) / 100;
    };
    return {read("*MinLength:"), read("*MaxLength:")};
}

HRESULT CFeature_PaperSize_PerfectBinding_FinishingSize::GetOptionAttribute(
    const char* option, const char* name, DWORD* type, const BYTE** data, DWORD* size,
    LANGID language)
{
    IDeviceModelMgr* manager = Manager();
    // Only "SpecifySize" is computed here; other options take their dimensions from the base
    // class's map.
    if (manager == nullptr || !IsText(option, kSpecifySize))
        return CFeature_PaperSize_PerfectBinding::GetOptionAttribute(option, name, type, data, size,
                                                                     language);
    if (IsText(name, "PaperDimension")) {
        int32_t width = 0;
        int32_t length = 0;
        std::string cutMethod;
        // An unreadable cut method becomes an empty string, which matches neither branch below, so
        // the size is answered as 0 by 0. A method not named below ends the same way.
        if (manager->GetCurrentOptionString("CutMethod", cutMethod) != S_OK)
            cutMethod.clear();
        if (cutMethod == "CutMinForeEdge" || cutMethod == "CutMinThreeEdges") {
            const auto [minCut, maxCut] = GetCutLengths(cutMethod);
            int32_t shortEdge = 0;
            int32_t longEdge = 0;
            (void)GetPaperEdgeLengths(manager, "BodyPaperSize", &shortEdge, &longEdge);
            const Limits& limits = FinishingLimits();
            // The minimum is tested last, so it wins if the two limits contradict each other. With
            // limits that could not be read, all 0, a positive value comes out as 0.
            const auto limit = [](int32_t value, int32_t minimum, int32_t maximum) {
                if (value > maximum)
                    value = maximum;
                if (value < minimum)
                    value = minimum;
                return value;
            };
            // The short edge loses the minimum cut and the long edge the maximum cut. For example,
            // a short edge of 2100 less a cut of 30 is 2070, and a maximum width of 2000 lowers it
            // to 2000, answered as 200000 micrometres.
            width = limit(shortEdge - minCut, limits.minWidth, limits.maxWidth);
            length = limit(longEdge - maxCut, limits.minLength, limits.maxLength);
        } else if (cutMethod == "Auto") {
            // With "Auto" the two features are taken as they stand, without cuts or limits.
            if (manager->GetCurrentOptionInt("FinishingSizeWidth", width) != S_OK)
                width = 0;
            if (manager->GetCurrentOptionInt("FinishingSizeLength", length) != S_OK)
                length = 0;
        }
        m_finishedWidth = TenthsMmToMicrons(width);
        m_finishedLength = TenthsMmToMicrons(length);
        // This m_sizeAnswer is the class's own array, separate from the private one of the same
        // name in the base class.
        return AnswerSize(m_sizeAnswer, m_finishedWidth, m_finishedLength, type, data, size);
    }
    if (IsText(name, "DisplayName")) {
        // The text is loaded without regard to the language argument. A name of 6 UTF-16 units is
        // answered with a size of 14 bytes.
        if (!LoadDescriptionString(manager, kFinishingCustomName, m_customName))
            return E_FAIL;
        // Unlike the family's other display names, the size counts the terminator.
        return AnswerWide(m_customName, static_cast<DWORD>(m_customName.size() * 2 + 2), type, data,
                          size);
    }
    return CFeature_PaperSize_PerfectBinding::GetOptionAttribute(option, name, type, data, size,
                                                                 language);
}

} // namespace Qvpf
