// Code page, data-type sizes, data-item paper numbers and the country tests.
#include "core/util/DeviceCodes.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "core/util/NumberText.h"
#include "core/util/TextConvert.h"
#include "platform/WinNls.h"

namespace Qvpf {

namespace {

// The user's country code; 0 when it cannot be read.
uint32_t UserCountry()
{
    WCHAR buffer[64] = {};
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, buffer, 64) == 0)
        return 0;
    uint32_t country = 0;
    // Text that is not a decimal number also ends as 0, and 0 lies outside the ranges of both
    // country tests, so an unreadable country answers no to each.
    return ParseDecimalUInt(WideToUtf8(buffer), country) ? country : 0;
}

struct CUnitRow
{
    std::string_view prefix;
    uint32_t bytes;
};

// Tested in this order; "STR" counts UTF-16 units.
constexpr CUnitRow kUnits[] = {
    {"BOOL", 1},  {"BYTE", 1}, {"WORD", 2},  {"DWORD", 4},  {"CHAR", 1},
    {"SHORT", 2}, {"LONG", 4}, {"FLOAT", 4}, {"DOUBLE", 8}, {"STR", 2},
};

// DataTypeSize cuts the text here first, so a closing parenthesis beyond this length is not seen
// and the count stays 1.
constexpr size_t kLongestDataType = 63;

// The first value of the option's `*DdmMap:` as decimal text.
bool DdmMapOf(ISettingsQuery& settings, const std::string& option, std::string& number)
{
    std::vector<std::string> values;
    if (settings.GetOptionAttribute("PaperSize", option, "*DdmMap:", values) != S_OK ||
        values.empty())
        return false;
    number = std::to_string(StringToULong(values.front()));
    return true;
}

// The option's position in the list of the selector; false when the list cannot be read.
bool PositionIn(ISettingsQuery& settings, DWORD selector, const std::string& option,
                std::optional<size_t>& position)
{
    std::vector<std::string> names;
    if (settings.GetOptionNames("PaperSize", names, selector) != S_OK)
        return false;
    const auto found = std::find(names.begin(), names.end(), option);
    // Counted from 0, the first match winning.
    position = found == names.end() ? std::nullopt : std::optional<size_t>(found - names.begin());
    return true;
}

} // namespace

int32_t IsLetterPaperCountry()
{
    const uint32_t c = UserCountry();
    // 55 and 593 are holes in their ranges.
    const bool letter =
        (c >= 1 && c <= 2) || (c >= 50 && c <= 59 && c != 55) || (c >= 500 && c <= 599 && c != 593);
    return letter ? 1 : 0;
}

bool IsCyrillicGreekCountry()
{
    const uint32_t c = UserCountry();
    return c == 7 || c == 30 || c == 359;
}

UINT GetFeatureSetCodePage(ISettingsQuery& settings)
{
    // Fetched first because every failure below falls back to it.
    const UINT ansi = GetACP();
    std::string option;
    std::vector<std::string> values;
    // The order matters: the first call fills `option`, which the second one takes as input.
    if (settings.GetCurrentOptionString("pfsst_FeatureSet", option) != S_OK ||
        settings.GetOptionAttribute("pfsst_FeatureSet", option, "*CodePage:", values) != S_OK ||
        values.empty())
        return ansi;
    uint32_t codePage = 0;
    return ParseDecimalUInt(values.front(), codePage) ? codePage : ansi;
}

uint64_t DataTypeSize(std::string_view dataType)
{
    dataType = dataType.substr(0, std::min(dataType.size(), kLongestDataType));
    // 64 bits wide, so the largest unit times the largest 32-bit count cannot overflow.
    uint64_t count = 1;
    const size_t open = dataType.find('(');
    // The search starts behind the opening parenthesis, so a ')' in front of it does not count.
    const size_t close = open == std::string_view::npos ? open : dataType.find(')', open + 1);
    if (close != std::string_view::npos) {
        uint32_t number = 0;
        // "STR(32)" has its parentheses at 3 and 6, which leaves the two characters "32" and gives
        // 2 * 32 = 64 bytes.
        count = ParseDecimalUInt(dataType.substr(open + 1, close - open - 1), number) ? number : 0;
    }
    // No prefix in the table begins another one, so at most one row can match: "DWORD" does not
    // start with "WORD".
    for (const CUnitRow& unit : kUnits)
        if (dataType.starts_with(unit.prefix))
            return unit.bytes * count;
    return 0;
}

std::string PaperSizeToDdmNumber(ISettingsQuery& settings, const std::string& option)
{
    if (option == "NotDefined")
        return "0";
    std::string number;
    std::optional<size_t> position;
    // The lists are asked in the order 1, 20, 8, and the first one that holds the option decides,
    // even if a later list names it too.
    if (!PositionIn(settings, 1, option, position))
        return "0";
    // A description size without a number is no size the data items know.
    if (position)
        return DdmMapOf(settings, option, number) ? number : "256";
    if (!PositionIn(settings, 20, option, position))
        return "0";
    // The third name of this list gives 20002.
    if (position)
        return std::to_string(20000 + *position);
    if (!PositionIn(settings, 8, option, position))
        return "0";
    if (position)
        return std::to_string(10000 + *position);
    // Reached only when all three lists were read and none holds the option.
    return DdmMapOf(settings, option, number) ? number : "256";
}

} // namespace Qvpf
