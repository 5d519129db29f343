// Paper display names.
#include "ui/papernames/PaperDisplayNames.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <vector>

#include "core/constraints/CConstraint.h"
#include "core/constraints/CCstOptionsInfo.h"
#include "core/interfaces/IDataMgr.h"
#include "core/util/AttributeText.h"
#include "core/util/TextConvert.h"
#include "ui/settings/UiQueries.h"

namespace Qvpf {

namespace {

constexpr std::string_view kCustomSizePrefix = "*Size:";
constexpr std::u16string_view kUnknownName = u"unknown";

// A failed read and an empty setting look the same to the callers. The text is cleared because the
// failed call might have left something in it.
std::string SettingOf(IDataMgr& data, const std::string& feature)
{
    std::string value;
    if (data.GetSetting(feature, value) != S_OK)
        value.clear();
    return value;
}

// As atol with a 32-bit long: blanks, a sign, digits up to the first other character; an
// overflowing number stops at the limit instead of wrapping.
int64_t LeadingInteger(std::string_view text)
{
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    int64_t value = 0;
    // The loop caps at one above the limit so that the lowest negative number can still be
    // reached: -99999999999 gives -2147483648, while 99999999999 is cut to 2147483647. With the
    // cap, the multiplication by 10 cannot overflow 64 bits.
    constexpr int64_t kLimit = std::numeric_limits<int32_t>::max();
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        value = std::min(value * 10 + (text[at] - '0'), kLimit + 1);
    if (negative)
        return -value;
    return std::min(value, kLimit);
}

// At most 63 characters, as the size texts are kept.
template <typename... Numbers>
std::u16string FormatAscii(const char* format, Numbers... numbers)
{
    // snprintf cuts a longer text and still ends it with NUL. The numbers are passed as long long,
    // so the formats must use %lld.
    char text[64] = {};
    (void)std::snprintf(text, sizeof(text), format, static_cast<long long>(numbers)...);
    return Utf8ToWide(text);
}

// Reads the width between the first colon and the first comma, and the length after the comma.
// *Size:210000,297000 gives 210x297mm, or the same sheet in inches, depending on the "Units"
// default. `text` is set only on success.
bool CustomSizeText(const std::string& value, std::u16string& text, IDataMgr& data)
{
    const size_t colon = value.find(':');
    const size_t comma = value.find(',');
    if (colon == std::string::npos || comma == std::string::npos || comma < colon)
        return false;
    const int64_t width =
        LeadingInteger(std::string_view(value).substr(colon + 1, comma - colon - 1));
    const int64_t length = LeadingInteger(std::string_view(value).substr(comma + 1));
    std::vector<std::string> units;
    if (data.GetFeatureAttribute("Units", "DefaultOption", units) != S_OK)
        return false;
    if (!units.empty() && units.front() == "Inches") {
        // Thousandths of an inch; the tenths shown are cut off, not rounded.
        const int64_t w = width * 10 / 254;
        const int64_t l = length * 10 / 254;
        text =
            FormatAscii("%lld.%lldx%lld.%lld", w / 1000, w % 1000 / 100, l / 1000, l % 1000 / 100) +
            u"\"";
        return true;
    }
    // Whole millimetres, also cut off: 215900 is shown as 215.
    text = FormatAscii("%lldx%lldmm", width / 1000, length / 1000);
    return true;
}

// The name "unknown" counts as no name, so the callers do not show it as if it were real.
bool OptionName(IDataMgr& data, const char* feature, const std::string& option,
                std::u16string& name)
{
    return data.GetOptionDisplayNameStr(feature, option, name, 0) && name != kUnknownName;
}

// Type and colour: a user's name for a custom option, else the option's display name.
bool ChosenName(const std::string& feature, std::u16string& text, IDataMgr& data,
                const char* optionsFeature, bool dropWeight)
{
    const std::string value = SettingOf(data, feature);
    if (value.empty())
        return false;
    std::u16string custom;
    // The user's name is kept under the option's own key, for example Custom1_CustomName. If it is
    // missing or empty, the option's display name is used instead.
    if (value.starts_with("Custom") &&
        data.GetCurrentOptionW(value + "_CustomName", custom) == S_OK && !custom.empty()) {
        text = std::move(custom);
        return true;
    }
    std::u16string name;
    if (!OptionName(data, optionsFeature, value, name))
        return false;
    // Asked for by the paper type only: a bracketed part goes if it holds a weight unit, and other
    // remarks stay in the name.
    if (dropWeight)
        RemoveDelimitedPart(name, kIdsTypeDelimiters, data, EDelimitedPart::WeightsOnly);
    text = std::move(name);
    return true;
}

} // namespace

// A custom size is built from its numbers. Any other size shows its short name, unless that name
// is in `ambiguous`, the list CollectAmbiguousPaperSizeNames builds; then the full name is shown.
// On false, `text` is unchanged for these named sizes.
bool GetPaperSizeDisplayName(const std::string& feature, std::u16string& text, IDataMgr& data,
                             std::u16string_view ambiguous)
{
    const std::string value = SettingOf(data, feature);
    if (value.empty())
        return false;
    if (value.starts_with(kCustomSizePrefix))
        return CustomSizeText(value, text, data);
    DWORD type = 0;
    const BYTE* raw = nullptr;
    DWORD size = 0;
    if (data.GetOptionAttributeRaw("PaperSize", value.c_str(), "DisplayNameBase", &type, &raw,
                                   &size, 0) != S_OK)
        return false;
    // An attribute that cannot be read as text gives no value, and the size then has no name.
    const std::optional<std::string> base = AttributeText(type, raw, size);
    if (!base)
        return false;
    const std::u16string full = Utf8ToWide(*base);
    if (full == kUnknownName)
        return false;
    std::u16string shortName = full;
    RemoveDelimitedPart(shortName, kIdsSizeDelimiters, data, EDelimitedPart::Always);
    // The bars make the search match whole names only: |A4| is not found in |A4 Cover|. The list
    // must therefore be written with a bar on both sides of a name.
    const std::u16string key = u"|" + shortName + u"|";
    text = ambiguous.find(key) != std::u16string_view::npos ? full : shortName;
    return true;
}

bool GetFeedDirectionDisplayName(const std::string& feature, std::u16string& text, IDataMgr& data)
{
    const std::string path = SettingOf(data, "pfsst_FeedDirection");
    const std::string value = SettingOf(data, feature);
    if (value != "LEF" && value != "SEF")
        return false;
    // A face-down path turns the sheet: the long edge leads where the short one would.
    const bool turned = path == "FB" || path == "FB_BF_PATH";
    // The inequality swaps the edges when the sheet is turned: LEF is the long edge normally and
    // the short one with path FB, and SEF the other way round.
    const bool longEdge = (value == "LEF") != turned;
    std::u16string name;
    if (!data.LoadString(longEdge ? kIdsFeedLongEdge : kIdsFeedShortEdge, name))
        return false;
    text = std::move(name);
    return true;
}

bool GetPaperTypeDisplayName(const std::string& feature, std::u16string& text, IDataMgr& data)
{
    return ChosenName(feature, text, data, "PaperType", true);
}

bool GetPaperColorDisplayName(const std::string& feature, std::u16string& text, IDataMgr& data)
{
    return ChosenName(feature, text, data, "PaperColor", false);
}

// The string resource `id` supplies the opening and closing marks as its first two characters.
// With "()", "Plain (60-90 g/m2)" becomes "Plain". The text stays as it is when the string cannot
// be loaded or the marks are missing or out of order.
void RemoveDelimitedPart(std::u16string& text, UINT id, IDataMgr& data, EDelimitedPart mode)
{
    std::u16string marks;
    if (!data.LoadString(id, marks) || marks.size() < 2)
        return;
    // Both marks are searched from the end, so only the last bracketed part is removed from a name
    // with several.
    const size_t open = text.rfind(marks[0]);
    const size_t close = text.rfind(marks[1]);
    if (open == std::u16string::npos || close == std::u16string::npos || close <= open)
        return;
    if (mode == EDelimitedPart::WeightsOnly &&
        !ContainsPaperWeightUnit(std::u16string_view(text).substr(open + 1, close - open - 1)))
        return;
    std::u16string head = text.substr(0, open);
    // One blank before the part goes with it, so that "A (b) c" becomes "A c" without a double
    // blank, and a part at the end leaves no trailing one.
    if (!head.empty() && head.back() == u' ')
        head.pop_back();
    text = head + text.substr(close + 1);
}

// Shortens the names of the sizes that are not hidden and lists those that occur more than once.
// The list is emptied first, so a failed query for the options leaves it empty.
void CollectAmbiguousPaperSizeNames(std::u16string& list, IDataMgr& data)
{
    list.clear();
    std::vector<std::string> names;
    if (data.GetOptionNames("PaperSize", names, 1) != S_OK)
        names.clear();
    CCstOptionsInfo rules;
    std::vector<std::string> hidden;
    // Sizes that the constraints hide must not make a visible name ambiguous. Other constraint
    // levels do not count, and if the check returns false nothing is treated as hidden.
    if (data.CheckArraysEx("PaperSize", rules))
        for (const CCstOptionsInfo::Entry& entry : rules.GetList())
            if (entry.level == kActionHide)
                hidden.push_back(entry.key);
    std::map<std::u16string, int> counts; // ordered by code units
    for (const std::string& option : names) {
        if (std::find(hidden.begin(), hidden.end(), option) != hidden.end())
            continue;
        std::u16string name;
        if (!OptionName(data, "PaperSize", option, name))
            continue;
        // Uses the same delimiters and mode as GetPaperSizeDisplayName; with different ones the
        // listed names would not match its search key.
        RemoveDelimitedPart(name, kIdsSizeDelimiters, data, EDelimitedPart::Always);
        ++counts[name];
    }
    // With "()" as marks, "Letter (8.5x11)" and "Letter (Plus)" both shorten to "Letter", are
    // counted twice and add |Letter| to the list. A name counted once is left out, so its short
    // form is shown.
    for (const auto& [name, count] : counts)
        if (count > 1)
            list += u"|" + name + u"|";
}

} // namespace Qvpf
