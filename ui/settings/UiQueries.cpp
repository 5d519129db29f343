// Small queries of the user interface over the data manager and the device model manager.
#include "ui/settings/UiQueries.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>
#include <span>
#include <vector>

#include "core/config/CPreConfigInfo.h"
#include "core/constraints/CFinalSolutionsInfo.h"
#include "core/constraints/CWhyCstInfo.h"
#include "core/interfaces/IDataMgr.h"
#include "core/interfaces/IDeviceModelMgr.h"
#include "core/model/CCustomizeInfo.h"
#include "core/model/CDriverCustomizeInfo.h"
#include "core/util/DeviceCodes.h"
#include "core/util/LanguageHelpers.h"
#include "core/util/NumberText.h"
#include "core/util/TrayNumbers.h"
#include "platform/WinNls.h"

namespace Qvpf {

namespace {

// Booklet signature pairs (document paper, output paper): rows for A3 devices, then for others.
struct CSignaturePair
{
    std::string_view document;
    std::string_view output;
};
// The lookups only ask whether a row exists, so row order has no effect. A pair has a direction:
// "A5" on "A4" is listed here, "A4" on "A5" is not.
constexpr CSignaturePair kA3SignaturePairs[] = {
    {"A3", "A3"},
    {"A3", "A4"},
    {"A4", "A3"},
    {"A4", "A4"},
    {"A5", "A4"},
    {"A5", "A3"},
    {"B4", "B4"},
    {"B5", "B4"},
    {"Tabloid", "Tabloid"},
    {"Tabloid", "Letter"},
    {"Letter", "Tabloid"},
    {"Letter", "Letter"},
    {"Statement", "Letter"},
    {"Statement", "Tabloid"},
};
constexpr CSignaturePair kOtherSignaturePairs[] = {
    {"A4", "A4"},
    {"A5", "A4"},
    {"Letter", "Letter"},
    {"Statement", "Letter"},
};

// Both tables have static storage, so the returned span stays valid after the call.
std::span<const CSignaturePair> SignaturePairsFor(ISettingsQuery& manager)
{
    if (IsA3Device(&manager))
        return kA3SignaturePairs;
    return kOtherSignaturePairs;
}

// UI languages that have a listed resource variant, sorted.
constexpr LANGID kListedUiLanguages[] = {1028, 1033, 1042, 1054, 1057, 1066, 2052};

constexpr LONG kDmPaperFirstFormList = 10000;  // the selector-8 list: 10000 + index
constexpr LONG kDmPaperSecondFormList = 20000; // the selector-20 list: 20000 + index
constexpr DWORD kSelectorAll = 1;
constexpr DWORD kSelectorFormList = 8;
constexpr DWORD kSelectorSecondFormList = 20;

// Constraint actions that keep a value from being chosen.
constexpr int32_t kActionNotAllow = 6;
constexpr int32_t kActionDimOut = 9;
constexpr int32_t kActionHide = 10;

// A failed read answers false even when `option` is empty, so an unreadable feature never counts
// as a match. The comparison is exact, including case.
bool HasCurrentValue(IDataMgr& data, const std::string& feature, const std::string& option)
{
    std::string current;
    return SUCCEEDED(data.GetSetting(feature, current)) && current == option;
}

} // namespace

bool IsCurrentAndPreConfigDefault(const CPreConfigInfo& preConfig, const std::string& feature,
                                  const std::string& option, IDataMgr& data)
{
    std::string preset;
    // The preset is looked up only once the current value has matched, and `preset` is compared
    // only after the lookup reported success.
    return HasCurrentValue(data, feature, option) && preConfig.GetDefaultOption(feature, preset) &&
           preset == option;
}

bool IsCurrentAndPreConfigEnforced(const CPreConfigInfo& preConfig, const std::string& feature,
                                   const std::string& option, IDataMgr& data)
{
    std::string preset;
    return HasCurrentValue(data, feature, option) && preConfig.GetEnforcedOption(feature, preset) &&
           preset == option;
}

bool IsCurrentAndDefaultOption(CCustomizeInfo& customize, ISettingsQuery& manager,
                               const std::string& feature, const std::string& option)
{
    std::string defaultOption;
    // The default is tested first, so the manager is not asked at all when the feature has no
    // default or a different one.
    if (!customize.GetDefaultOption(feature, defaultOption) || defaultOption != option)
        return false;
    std::string current;
    (void)manager.GetCurrentOptionString(feature, current);
    return current == option;
}

bool SettingEquals(IDataMgr& data, const std::string& feature, const std::string& value)
{
    return HasCurrentValue(data, feature, value);
}

bool IsPjlUtf8OnUi(IDataMgr& data)
{
    return HasCurrentValue(data, "pfsst_PJLUTF8", "On");
}

bool IsA3Device(ISettingsQuery* manager)
{
    if (manager == nullptr)
        return true;
    std::string value;
    // Only the exact text "False" turns A3 off; "false" or an empty value still counts as A3. The
    // failure test comes first, so `value` is not judged after a failed read.
    return FAILED(manager->GetCurrentOptionString("pfsst_A3Device", value)) || value != "False";
}

HRESULT GetBidiCommandFeature(IDataMgr& data, std::string& feature)
{
    std::string featureSet;
    if (FAILED(data.GetSetting("pfsst_FeatureSet", featureSet)))
        return E_FAIL;
    if (featureSet == "QV" || featureSet == "IBG") {
        feature = "GetTrayInfomation";
        return S_OK;
    }
    if (featureSet == "MN") {
        feature = "BiDirectionalCommunication";
        return S_OK;
    }
    return E_FAIL;
}

uint32_t MapTrayNumberByComposition(IDataMgr& data, uint32_t trayNumber)
{
    std::string composition;
    if (FAILED(data.GetSetting("TrayComposition", composition)))
        return trayNumber;
    return MapTrayNumber(composition, trayNumber);
}

bool IsSignaturePairListed(ISettingsQuery& manager, const std::string& documentPaper,
                           const std::string& outputPaper)
{
    const auto pairs = SignaturePairsFor(manager);
    // Both papers must match within one row. Testing the two columns separately would accept
    // combinations the table does not hold.
    return std::any_of(pairs.begin(), pairs.end(), [&](const CSignaturePair& pair) {
        return pair.document == documentPaper && pair.output == outputPaper;
    });
}

bool GetBookletSignaturePaperSize(ISettingsQuery& manager, const std::string& documentPaper,
                                  const std::string& outputPaper, std::string& result)
{
    std::string fitToNewPage;
    // Clearing discards anything a failed read may have left behind. The empty text differs from
    // "Off", so an unreadable setting is handled as if fitting were on.
    if (FAILED(manager.GetCurrentOptionString("BookletFitToNewPage", fitToNewPage)))
        fitToNewPage.clear();
    // With fitting on and a named output size, a listed pair keeps the document paper and an
    // unlisted one takes the output paper. On an A3 device "A5" with "A4" gives "A5", while "A3"
    // with "Letter" gives "Letter". An output paper containing "PaperFromTray" skips this branch,
    // since it would otherwise be returned as the result.
    if (fitToNewPage != "Off" && outputPaper.find("PaperFromTray") == std::string::npos) {
        result = IsSignaturePairListed(manager, documentPaper, outputPaper) ? documentPaper
                                                                            : outputPaper;
        return true;
    }
    // From here the output paper plays no part: the document paper is kept if it appears in the
    // document column of any row. "B5" stays "B5" on an A3 device but goes on to the regional
    // fallback on others, whose table has no such row.
    const auto pairs = SignaturePairsFor(manager);
    if (std::any_of(pairs.begin(), pairs.end(),
                    [&](const CSignaturePair& pair) { return pair.document == documentPaper; })) {
        result = documentPaper;
        return true;
    }
    const bool a3 = IsA3Device(&manager);
    if (IsLetterPaperCountry() != 0)
        result = a3 ? "Tabloid" : "Letter";
    else
        result = a3 ? "A3" : "A4";
    return true;
}

bool AdjustSignaturePaperSize(IDeviceModelMgr& manager, const std::string& documentPaper,
                              const std::string& outputPaper, std::string& result)
{
    const bool answer = GetBookletSignaturePaperSize(manager, documentPaper, outputPaper, result);
    // A keyword counts as unsupported only when it reads exactly "False"; a description that lacks
    // it leaves the paper as it is.
    const auto unsupported = [&](const char* keyword) {
        std::string value;
        return SUCCEEDED(manager.GetDescriptionValue(keyword, value)) && value == "False";
    };
    // The Tabloid keyword governs both Tabloid and Letter, and the Letter keyword below governs
    // Statement. A result already replaced by "A4" cannot match the second test.
    if ((result == "Tabloid" || result == "Letter") &&
        unsupported("*CapSupport_PSSignatureSizeTabloid:"))
        result = "A4";
    if (result == "Statement" && unsupported("*CapSupport_PSSignatureSizeLetter:"))
        result = "A4";
    return answer;
}

std::string GetPaperSizeNameFromId(std::string& name, ISettingsQuery& manager,
                                   std::string_view paperId)
{
    // Set before any check, so every early return hands back "NotDefined" both as the result and
    // through `name`.
    name = "NotDefined";
    uint32_t id = 0;
    if (!ParseDecimalUInt(paperId, id) || id == 0)
        return name;
    if (id >= kDmPaperFirstFormList) {
        // The higher range must be tested first, because its ids also exceed 10000. For example,
        // 20003 is index 3 of the selector-20 list and 10002 is index 2 of the selector-8 list.
        const bool second = id >= kDmPaperSecondFormList;
        const uint32_t base = second ? kDmPaperSecondFormList : kDmPaperFirstFormList;
        std::vector<std::string> forms;
        if (FAILED(manager.GetOptionNames("PaperSize", forms,
                                          second ? kSelectorSecondFormList : kSelectorFormList)))
            return name;
        // The subtraction cannot wrap, as `id` is at least `base` here. An index past the end of
        // the list does not give up but falls through to the "*DdmMap:" search, unlike a list that
        // could not be read.
        if (id - base < forms.size()) {
            name = forms[id - base];
            return name;
        }
    }
    std::vector<std::string> options;
    if (FAILED(manager.GetOptionNames("PaperSize", options, kSelectorAll)))
        return name;
    for (const std::string& option : options) {
        std::vector<std::string> map;
        uint32_t mapped = 0;
        // Options without a readable, non-empty map are skipped. Only the first map value counts,
        // so a map starting with "0x9" answers for id 9, and the first matching option wins if
        // several share an id.
        if (SUCCEEDED(manager.GetOptionAttribute("PaperSize", option, "*DdmMap:", map)) &&
            !map.empty() && ParseUIntAutoBase(map.front(), mapped) && mapped == id) {
            name = option;
            return name;
        }
    }
    return name;
}

bool CanApplySettingValue(IDataMgr& data, const std::string& feature, const std::string& value)
{
    IDeviceModelMgr* manager = data.GetDeviceModelMgr();
    CDriverCustomizeInfo edition(manager, data.GetPrinter());
    if (!edition.IsCustomizedDriver(nullptr))
        return true;
    std::string current;
    (void)data.GetSetting(feature, current);
    // Keeping the present value is allowed before any lock is looked at, so even a feature that is
    // not changeable accepts the value it already has.
    if (current == value)
        return true;
    CCustomizeInfo customize(manager);
    // A feature that is not changeable may still be set to the one option it is locked to; any
    // other value is refused here, before the constraints are consulted.
    if (customize.IsNotChangeable(feature) && !customize.IsLockedToOption(feature, value))
        return false;
    const auto movesALock = [&](const std::string& other, const std::string& option) {
        return customize.IsLockedToOption(other, option);
    };
    CWhyCstInfo why;
    (void)data.ResolveChangeQuiet(feature, value, why);
    const int32_t action = why.GetMaxAction();
    // The conflicts are examined only for these three actions. Any other action, 7 or 8 for
    // instance, goes straight on to the final solutions.
    if (action == kActionNotAllow || action == kActionDimOut || action == kActionHide) {
        for (const CWhyCstInfo::Entry& entry : why.GetConflicts())
            if (movesALock(entry.first, entry.second))
                return false;
    }
    // This check also runs when the conflicts above raised no objection; a single matching entry
    // is enough to refuse the value.
    CFinalSolutionsInfo finals;
    (void)data.ApplyConstrainedChange(feature, value, finals);
    for (const CFinalSolutionsInfo::Entry& entry : finals.GetList())
        if (movesALock(entry.feature, entry.option))
            return false;
    return true;
}

LANGID GetListedUiLanguageId(LANGID language)
{
    const std::u16string suffix = UiLanguageSuffix(language);
    // The suffix must be an underscore followed by at least one character; the size test also
    // keeps front() off an empty string.
    if (suffix.size() < 2 || suffix.front() != u'_')
        return 0;
    uint32_t number = 0;
    // Narrowed unit by unit because the parser takes narrow text; ASCII digits come through
    // unchanged.
    const std::string digits(suffix.begin() + 1, suffix.end());
    if (!ParseDecimalUInt(digits, number))
        return 0;
    const auto* found = std::find(std::begin(kListedUiLanguages), std::end(kListedUiLanguages),
                                  static_cast<LANGID>(number));
    // The cast in the search keeps only the low 16 bits, so 66569 (65536 + 1033) would be found as
    // 1033. The range test rejects such numbers.
    return found != std::end(kListedUiLanguages) && number <= 0xFFFF ? *found : 0;
}

int32_t TenthMmToPoints(int32_t tenthMm)
{
    // The magnitude is taken in 64 bits, so the lowest value keeps its sign too.
    const int64_t magnitude = std::abs(static_cast<int64_t>(tenthMm));
    // For 2100 (210 mm) the steps give 8267, 595224, 5952, 5957 and finally 595 points; -2100
    // gives -595. Because each division truncates, regrouping the factors could change results.
    // Adding 5 before the last division rounds the tenths on the magnitude, so both signs round
    // alike.
    const int64_t points = (magnitude * 1000 / 254 * 72 / 100 + 5) / 10;
    return static_cast<int32_t>(tenthMm < 0 ? -points : points);
}

bool ContainsPaperWeightUnit(std::u16string_view text)
{
    // The last entry ends in a single squared-metre character, so it does not overlap with the
    // "g/m2" spelling. A match anywhere is enough, as in "80gsm".
    static constexpr std::u16string_view kUnits[] = {u"gsm", u"g/m2", u"g/\u33A1"};
    return std::any_of(std::begin(kUnits), std::end(kUnits), [&](std::u16string_view unit) {
        return text.find(unit) != std::u16string_view::npos;
    });
}

std::u16string RemoveNewlines(std::u16string_view text)
{
    std::u16string result(text);
    std::erase(result, u'\n');
    return result;
}

std::u16string IntToWString(int32_t value)
{
    const std::string digits = IntToString(value);
    // Copying char by char is sufficient because decimal text holds only ASCII digits and a minus
    // sign.
    return std::u16string(digits.begin(), digits.end());
}

bool TruncateToByteLimit(std::u16string& text, UINT codePage, uint32_t byteLimit)
{
    const auto measure = [&]() -> uint32_t {
        // The size with its terminator, less the terminator; 0 (a failed conversion) wraps.
        const int bytes =
            WideCharToMultiByte(codePage, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
        return static_cast<uint32_t>(bytes) - 1u;
    };
    bool cut = false;
    while (!text.empty() && measure() > byteLimit) {
        text.pop_back();
        cut = true;
    }
    return cut;
}

} // namespace Qvpf
