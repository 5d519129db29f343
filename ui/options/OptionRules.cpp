// The device-answer rules of the installed options.
#include "ui/options/OptionRules.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

namespace Qvpf {

namespace {

constexpr int kMailboxes = 10;
constexpr int kCustomPapers = 40;
constexpr int32_t kNearSquare = 1000;
constexpr std::string_view kSizePrefix = "*Size:";

bool IsTrue(DeviceFlag flag)
{
    return flag == "True";
}

struct ColourRow
{
    std::string_view device;
    std::string_view option;
};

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
    if (text.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    const std::string_view digits = text.substr(prefix.size());
    if (digits.empty() || digits.size() > 2 || digits[0] == '0' ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const int number = std::atoi(std::string(digits).c_str());
    if (number < 1 || number > kCustomPapers)
        return std::nullopt;
    return number;
}

} // namespace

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
    if (IsTrue(h24))
        return "2_4_Holes";
    if (IsTrue(h23))
        return "2_3_Holes";
    if (!IsTrue(h2)) {
        if (IsTrue(h3))
            return IsTrue(h4) ? "3_4Holes" : "3_Holes";
        return IsTrue(h4) ? "4_Holes" : "None";
    }
    if (IsTrue(h3))
        return "2_3_Holes";
    return IsTrue(h4) ? "2_4_Holes" : "2_Holes";
}

std::string MailboxPermission(int32_t monopolyBins, int mailbox)
{
    if (mailbox < 1 || mailbox > kMailboxes)
        return "True";
    const uint32_t bit = uint32_t{1} << (mailbox - 1);
    return (static_cast<uint32_t>(monopolyBins) & bit) != 0 ? "False" : "True";
}

std::optional<std::string> DecimalInRoom(int32_t value, size_t room)
{
    std::string text = std::to_string(value);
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
    return std::string(kSizePrefix) + std::to_string(std::min(width, length)) + "," +
           std::to_string(std::max(width, length));
}

std::string TrayDirection(std::string_view size, int32_t width, int32_t length)
{
    const int64_t difference = static_cast<int64_t>(width) - length;
    if (size.substr(0, kSizePrefix.size()) == kSizePrefix &&
        (difference >= -kNearSquare && difference <= kNearSquare))
        return "SEF";
    return width < length ? "LEF" : "SEF";
}

} // namespace Qvpf
