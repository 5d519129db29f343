// The device-answer rules of the installed options.
#include "ui/options/OptionRules.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "core/util/ISettingsQuery.h"
#include "core/util/TrayNumbers.h"
#include "ui/options/AdcClient.h"

namespace Qvpf {

namespace {

// MailboxPermission checks its number against this bound before it shifts, so the shift there
// stays between 0 and 9.
constexpr int kMailboxes = 10;
constexpr int kCustomPapers = 40;
constexpr int32_t kNearSquare = 1000;
constexpr std::string_view kSizePrefix = "*Size:";

// The comparison is exact and case-sensitive. "False" and the empty text of an unanswered question
// both read as not set, so no rule here can tell a refusal from silence.
bool IsTrue(DeviceFlag flag)
{
    return flag == "True";
}

struct ColourRow
{
    std::string_view device;
    std::string_view option;
};

// Keys are matched whole and in this exact case. A colour without a row, such as "custom6", can
// still be found by MatchPaperColour through the settings.
constexpr ColourRow kColours[] = {
    {"blue", "Blue"},         {"buff", "Buff"},           {"custom1", "Custom01"},
    {"custom2", "Custom02"},  {"custom3", "Custom03"},    {"custom4", "Custom04"},
    {"custom5", "Custom05"},  {"goldenrod", "Goldenrod"}, {"gray", "Gray"},
    {"green", "Green"},       {"ivory", "Ivory"},         {"orange", "Orange"},
    {"other", "Other"},       {"pink", "Pink"},           {"red", "Red"},
    {"transparent", "Clear"}, {"white", "White"},         {"xxxxx", "Auto"},
    {"yellow", "Yellow"},
};

// The number after a prefix: decimal digits only, 1 to 40.
std::optional<int> CustomNumber(std::string_view text, std::string_view prefix)
{
    // substr clamps its length, so a text shorter than the prefix compares unequal instead of
    // throwing. Past this test the cut at prefix.size() is in range.
    if (text.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    const std::string_view digits = text.substr(prefix.size());
    // A leading zero is refused, so "customtype7" is accepted and "customtype07" is not. The
    // two-digit cap also keeps atoi far from overflow.
    if (digits.empty() || digits.size() > 2 || digits[0] == '0' ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // A string_view need not end in a null character, which atoi relies on, hence the copy.
    const int number = std::atoi(std::string(digits).c_str());
    if (number < 1 || number > kCustomPapers)
        return std::nullopt;
    return number;
}

constexpr DWORD kAllOptions = 1;
constexpr std::string_view kUndefined = "*Undefined";

// The first option of the feature whose "*QuillonName:" is the text, at signs read as spaces
// when asked.
std::optional<std::string> OptionByQuillonName(ISettingsQuery& settings, const std::string& feature,
                                               std::string_view text, bool atSignsAsSpaces)
{
    std::vector<std::string> options;
    // A failed listing gives the same result as no match, so callers go on to their own fallback.
    if (FAILED(settings.GetOptionNames(feature, options, kAllOptions)))
        return std::nullopt;
    for (const std::string& option : options) {
        std::vector<std::string> names;
        // One unreadable or empty attribute skips just that option, and the empty test must come
        // before front().
        if (FAILED(settings.GetOptionAttribute(feature, option, "*QuillonName:", names)) ||
            names.empty())
            continue;
        std::string name = names.front();
        // The signs are replaced in the option's name, not in the device text: "Plain@Paper" in
        // the settings matches "Plain Paper" from the device.
        if (atSignsAsSpaces)
            std::replace(name.begin(), name.end(), '@', ' ');
        if (name == text)
            return option;
    }
    return std::nullopt;
}

} // namespace

// The fold flag matters for type 5 alone and the pinless flag for type 13 alone. An unlisted type
// gives "None", the same answer as no finisher.
std::string FinisherOption(int32_t type, DeviceFlag fold, DeviceFlag pinless)
{
    switch (type) {
    case 2:
        return "BFinisher";
    case 4:
        return "CFinisher";
    case 5:
        return IsTrue(fold) ? "DFinisherFold" : "DFinisher";
    case 6:
    case 8:
        return "AFinisher";
    case 7:
        return "SBFinisher";
    case 9:
        return "C3Finisher";
    case 10:
        return "GAFinisher";
    case 11:
        return "D2GFinisher";
    case 12:
        return "GA4Finisher";
    case 13:
        return IsTrue(pinless) ? "GB4Finisher" : "GB3Finisher";
    default:
        return "None";
    }
}

std::string PunchOption(DeviceFlag h2, DeviceFlag h3, DeviceFlag h4, DeviceFlag h24, DeviceFlag h23)
{
    // The combined flags outrank the single ones, so h24 decides the result even when h2 and h3
    // are also set.
    if (IsTrue(h24))
        return "2_4_Holes";
    if (IsTrue(h23))
        return "2_3_Holes";
    if (!IsTrue(h2)) {
        if (IsTrue(h3))
            return IsTrue(h4) ? "3_4Holes" : "3_Holes";
        return IsTrue(h4) ? "4_Holes" : "None";
    }
    // With h2, h3 and h4 all set the result is "2_3_Holes"; h4 is consulted only when h3 is not
    // set.
    if (IsTrue(h3))
        return "2_3_Holes";
    return IsTrue(h4) ? "2_4_Holes" : "2_Holes";
}

std::string MailboxPermission(int32_t monopolyBins, int mailbox)
{
    // A number out of range is answered before the shift, because mailbox 0 would shift by -1,
    // which is undefined.
    if (mailbox < 1 || mailbox > kMailboxes)
        return "True";
    const uint32_t bit = uint32_t{1} << (mailbox - 1);
    // Bins of 5 (binary 101) give "False" for mailboxes 1 and 3 and "True" for the rest.
    return (static_cast<uint32_t>(monopolyBins) & bit) != 0 ? "False" : "True";
}

std::optional<std::string> DecimalInRoom(int32_t value, size_t room)
{
    std::string text = std::to_string(value);
    // A minus sign counts as a character, so -12 needs a room of three.
    if (text.size() > room)
        return std::nullopt;
    return text;
}

std::optional<std::string> CustomPaperOption(std::string_view text)
{
    std::optional<int> number = CustomNumber(text, "customtype");
    if (!number)
        number = CustomNumber(text, "custompaper");
    if (!number)
        return std::nullopt;
    // The longest result, "Custom_Paper40", takes 14 characters and a terminator, so it fits
    // whole.
    std::array<char, 16> option{};
    (void)std::snprintf(option.data(), option.size(), "Custom_Paper%02d", *number);
    return std::string(option.data());
}

std::optional<std::string> ColourTableOption(std::string_view text)
{
    for (const ColourRow& row : kColours) {
        if (row.device == text)
            return std::string(row.option);
    }
    return std::nullopt;
}

std::string UnmatchedSizeText(int32_t width, int32_t length)
{
    // Sorting the sides gives 2970 by 2100 and 2100 by 2970 the same text, "*Size:2100,2970". The
    // orientation is lost here, so TrayDirection needs the unsorted width and length.
    return std::string(kSizePrefix) + std::to_string(std::min(width, length)) + "," +
           std::to_string(std::max(width, length));
}

std::string TrayDirection(std::string_view size, int32_t width, int32_t length)
{
    // The subtraction is done in 64 bits because two extreme 32-bit values could overflow.
    const int64_t difference = static_cast<int64_t>(width) - length;
    // The tolerance applies to unmatched sizes only. With width 2000 and length 2500 a "*Size:"
    // value gives "SEF", while a named paper option falls through to "LEF".
    if (size.substr(0, kSizePrefix.size()) == kSizePrefix &&
        (difference >= -kNearSquare && difference <= kNearSquare))
        return "SEF";
    return width < length ? "LEF" : "SEF";
}

std::string StmComposition(int32_t result, uint16_t flag)
{
    // The result 3 still means a two-tray module is there.
    constexpr int32_t kTwoTrayResult = 3;
    // The flag is looked at only after a successful result; on failure the result alone decides.
    if (AdcSucceeded(result))
        return flag != 0 ? "2Tray" : "2TrayCabinet";
    return result == kTwoTrayResult ? "2Tray" : "";
}

std::string CompositionA(const CompositionAFlags& flags, bool threeTrayVisible,
                         std::optional<int32_t> inputTrays, bool oneTrayVisible,
                         std::string_view stm)
{
    // The tests run from the largest composition down, and the first set flag wins. A device that
    // sets both ex1 and ex3 is therefore "4Tray".
    if (IsTrue(flags.ex2Hcf) || IsTrue(flags.ex3Hcf))
        return "4TrayHC";
    if (IsTrue(flags.ex3))
        return "4Tray";
    if (IsTrue(flags.ex2))
        return threeTrayVisible ? "3Tray" : "4Tray";
    // This may return an empty text when the STM answer failed, and the tray count below is then
    // not tried.
    if (IsTrue(flags.ex1))
        return std::string(stm);
    // An empty optional never equals 2, so a missing tray count ends in the empty result.
    if (inputTrays == 2 && oneTrayVisible)
        return "1Tray";
    return "";
}

std::string CompositionB(int32_t trayCount, const CompositionBFlags& flags, std::string_view stm)
{
    int32_t feeders = 0;
    if (IsTrue(flags.hcf) || IsTrue(flags.hcfA3) || IsTrue(flags.hcfPf31) || IsTrue(flags.hcf21))
        feeders = 1;
    // This overwrites the count and does not add to it: hcf and hcf2 together still take two trays
    // off.
    if (IsTrue(flags.hcf2) || IsTrue(flags.hcfPf35) || IsTrue(flags.hcfPf32))
        feeders = 2;
    // For example, 6 trays with an interposer and hcf leave 6 - 1 - 1 = 4, which is "3Tray", or
    // "2Tray_HCF" when htmA4Gpf is set. The 64-bit type keeps the subtraction from overflowing at
    // the lowest count.
    const int64_t left =
        static_cast<int64_t>(trayCount) - (IsTrue(flags.interposer) ? 1 : 0) - feeders;
    switch (left) {
    case 2:
        return "1Tray";
    case 3:
        return IsTrue(flags.htmA4Gpf) ? "1Tray_HCF" : std::string(stm);
    case 4:
        return IsTrue(flags.htmA4Gpf) ? "2Tray_HCF" : "3Tray";
    case 5:
        return IsTrue(flags.ttm) ? "4TrayHC" : "4Tray";
    case 6:
        return "5Tray";
    default:
        return "";
    }
}

std::optional<std::string> SplitCustomName(std::string& text, std::string_view prefixA,
                                           std::string_view prefixB, bool ignoreCase)
{
    const auto begins = [&](std::string_view prefix) {
        if (text.size() < prefix.size())
            return false;
        for (size_t i = 0; i < prefix.size(); ++i) {
            // The casts to unsigned char below are needed because tolower is undefined for
            // negative char values other than EOF.
            const char a = text[i];
            const char b = prefix[i];
            if (ignoreCase ? std::tolower(static_cast<unsigned char>(a)) !=
                                 std::tolower(static_cast<unsigned char>(b))
                           : a != b)
                return false;
        }
        return true;
    };
    // An empty prefix would match every text, so an empty prefixB counts as absent.
    if (!begins(prefixA) && (prefixB.empty() || !begins(prefixB)))
        return std::nullopt;
    const size_t open = text.find('(');
    if (open == std::string::npos)
        return std::nullopt;
    // Searching from the end keeps inner brackets in the name: "custom1(A (B))" gives the name "A
    // (B)" and leaves "custom1".
    const size_t close = text.rfind(')');
    std::string name =
        close != std::string::npos && close > open ? text.substr(open + 1, close - open - 1) : "";
    // The name is copied before this cut. The text is shortened even when the name turns out
    // empty, so "custom1()" returns nothing but still leaves "custom1" for the caller's lookup.
    text.resize(open);
    if (name.empty())
        return std::nullopt;
    return name;
}

std::string FirstSetOption(std::initializer_list<FlagOption> candidates, std::string_view none)
{
    // The order of the candidates is their priority, so reordering a caller's list changes the
    // result when several flags are set.
    for (const FlagOption& candidate : candidates) {
        if (IsTrue(candidate.flag))
            return std::string(candidate.option);
    }
    return std::string(none);
}

uint32_t RomVersionNumber(uint32_t major, uint32_t minor, uint32_t revision)
{
    // Version 1.2.3 becomes 0x010203, or 66051. While minor and revision stay below 256, comparing
    // two such numbers compares the versions.
    return (major << 16) | (minor << 8) | revision;
}

std::optional<uint32_t> RomLimit(std::string_view limit)
{
    constexpr size_t kLimitRoom = 31;
    if (limit.empty() || limit.size() > kLimitRoom)
        return std::nullopt;
    std::array<uint32_t, 3> parts{};
    size_t part = 0;
    bool digits = false;
    for (const char c : limit) {
        if (c == '.') {
            // A full stop needs a digit before it, which refuses ".1.2" and "1..2". A third full
            // stop is refused before part could index past the array.
            if (!digits || ++part >= parts.size())
                return std::nullopt;
            digits = false;
        } else if (c >= '0' && c <= '9') {
            parts[part] = parts[part] * 10 + static_cast<uint32_t>(c - '0');
            // Checking after each digit keeps the part at 65535 or less, so the next
            // multiplication by ten cannot overflow.
            if (parts[part] > 0xFFFF)
                return std::nullopt;
            digits = true;
        } else {
            return std::nullopt;
        }
    }
    // This refuses too few parts ("1.2") and a trailing full stop ("1.2.").
    if (!digits || part != parts.size() - 1)
        return std::nullopt;
    return RomVersionNumber(parts[0], parts[1], parts[2]);
}

std::optional<std::string> ScreeningText(int32_t value)
{
    constexpr size_t kScreeningRoom = 2;
    // Only -1 is replaced: -5 passes as "-5", and 100 gives nothing.
    return DecimalInRoom(value == -1 ? 0 : value, kScreeningRoom);
}

std::string DualColorPrintOption(int32_t colourLimit)
{
    constexpr uint32_t kDualColourBit = 0x02;
    return (static_cast<uint32_t>(colourLimit) & kDualColourBit) != 0 ? "On" : "Off";
}

std::optional<std::string> BookletNumberOption(int32_t impressions, std::optional<int32_t> maximum)
{
    constexpr size_t kBookletRoom = 3;
    // The maximum is applied before the length check, so 1500 impressions with a maximum of 100
    // give "MaxBookletNum_100", while without a maximum they give nothing.
    const int32_t number = maximum ? std::min(impressions, *maximum) : impressions;
    const std::optional<std::string> text = DecimalInRoom(number, kBookletRoom);
    if (!text)
        return std::nullopt;
    return "MaxBookletNum_" + *text;
}

std::optional<std::string> RegionalPaperOption(int32_t group)
{
    // The position in this list is the device's group less one, so the order must not change.
    constexpr std::string_view kGroups[] = {"Mm", "Inch", "Legal13", "Kai", "Legal"};
    if (group < 1 || group > static_cast<int32_t>(std::size(kGroups)))
        return std::nullopt;
    return std::string(kGroups[group - 1]);
}

std::string AccountingIdOption(int32_t prompt)
{
    switch (prompt) {
    case 0:
        return "None";
    case 1:
        return "UserID";
    case 2:
        return "AccountID";
    default:
        return "Both";
    }
}

std::string TwoSidedTrimmerOption(DeviceFlag trimmer, DeviceFlag creaser)
{
    // A creaser reported without a trimmer is ignored.
    if (!IsTrue(trimmer))
        return "False";
    return IsTrue(creaser) ? "TrueWithCreaser" : "True";
}

std::vector<InputTrayNumber> InputTrayNumbers(std::string_view composition, int32_t trayCount)
{
    constexpr uint16_t kFifthTrayIndex = 4;
    const bool fiveTrays = composition == "5Tray";
    std::vector<InputTrayNumber> trays;
    // The narrowing can make the count negative: 65535 becomes -1 and no tray is listed.
    const auto count = static_cast<int16_t>(trayCount);
    for (int16_t i = 0; i < count; ++i) {
        const auto index = static_cast<uint16_t>(i);
        // Only this index is skipped and later ones are kept, so a count of 6 outside "5Tray"
        // gives indexes 0, 1, 2, 3 and 5.
        if (index == kFifthTrayIndex && !fiveTrays)
            continue;
        trays.push_back({index, MapTrayNumber(composition, uint32_t{index} + 1)});
    }
    return trays;
}

std::vector<std::pair<std::string, std::string>> TraySettingEntries(uint32_t number,
                                                                    const TraySettings& tray)
{
    const std::string n = std::to_string(number);
    return {
        {"PaperSize_Tray" + n, tray.size},
        {"PaperDirection_Tray" + n, tray.direction},
        {"PaperType_Tray" + n, tray.type},
        {"PaperColor_Tray" + n, tray.colour},
        {"PaperWidth_Tray" + n, std::to_string(tray.width)},
        {"PaperLength_Tray" + n, std::to_string(tray.length)},
    };
}

PaperMatch MatchPaperType(ISettingsQuery& settings, std::string text)
{
    // The call also shortens text, so the lookups below see the part before the bracket.
    const std::optional<std::string> customName =
        SplitCustomName(text, "customPaper", "Custom Type", true);
    // The table is used only when no name was split off. "custompaper3()" leaves no name and gives
    // "Custom_Paper03", while "custompaper3(Glossy)" is looked up in the settings as
    // "custompaper3". A number outside the table also goes on to the settings.
    if (!customName && (text.rfind("custompaper", 0) == 0 || text.rfind("customtype", 0) == 0)) {
        if (std::optional<std::string> option = CustomPaperOption(text))
            return {std::move(*option), std::nullopt};
    }
    if (std::optional<std::string> option = OptionByQuillonName(settings, "PaperType", text, true))
        return {std::move(*option), customName};
    // Without a matching option there is no setting for the name to belong to, so it is dropped.
    return {std::string(kUndefined), std::nullopt};
}

PaperMatch MatchPaperColour(ISettingsQuery& settings, std::string text)
{
    const std::optional<std::string> customName = SplitCustomName(text, "custom", "", false);
    // For "custom1(Sky)" the lookup sees "custom1" and returns "Custom01" with the name "Sky".
    if (std::optional<std::string> option = ColourTableOption(text))
        return {std::move(*option), customName};
    // A colour found through the settings carries no custom name, even if one was split off above.
    if (std::optional<std::string> option =
            OptionByQuillonName(settings, "PaperColor", text, false))
        return {std::move(*option), std::nullopt};
    return {std::string(kUndefined), std::nullopt};
}

} // namespace Qvpf
