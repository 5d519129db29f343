// The rules that turn the device's answers into option names: finisher, punch, mailbox
// permissions, custom paper and colour names, the size of an unmatched tray and its direction,
// and decimal texts that must fit their room.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Qvpf {

// A device boolean as a text: "True", "False", or "" when the device did not answer.
using DeviceFlag = std::string_view;

// The "Finisher" option for a device finisher type; fold and pinless are device flags.
[[nodiscard]] std::string FinisherOption(int32_t type, DeviceFlag fold, DeviceFlag pinless);
// The "HolePunchingSettings" option for the five punch flags (2, 3, 4, 2-4 and 2-3 holes).
[[nodiscard]] std::string PunchOption(DeviceFlag h2, DeviceFlag h3, DeviceFlag h4, DeviceFlag h24,
                                      DeviceFlag h23);
// "PermissionMailbox" n (1 to 10): "False" when bit n-1 of the device's bins is set.
[[nodiscard]] std::string MailboxPermission(int32_t monopolyBins, int mailbox);
// The decimal text of a value, or nothing when it takes more than `room` characters: a cut
// number would name another value.
[[nodiscard]] std::optional<std::string> DecimalInRoom(int32_t value, size_t room);
// The custom-paper table: "customtype1".."customtype40" and "custompaper1".."custompaper40" give
// "Custom_Paper01".."Custom_Paper40"; nothing for any other text.
[[nodiscard]] std::optional<std::string> CustomPaperOption(std::string_view text);
// The colour table's option for a device colour (exact match); nothing when it has none.
[[nodiscard]] std::optional<std::string> ColourTableOption(std::string_view text);
// The size text of a tray no paper option matches: "*Size:" shorter side "," longer side.
[[nodiscard]] std::string UnmatchedSizeText(int32_t width, int32_t length);
// "SEF" for a "*Size:" value whose sides are within 1000 units; else "LEF" when width < length.
[[nodiscard]] std::string TrayDirection(std::string_view size, int32_t width, int32_t length);

// The "InTrayExistSTM" answer as a composition: a false flag "2TrayCabinet"; a true flag, or the
// result 3, "2Tray"; any other failure "".
[[nodiscard]] std::string StmComposition(int32_t result, uint16_t flag);

// The device flags composition A is read from.
struct CompositionAFlags
{
    DeviceFlag ex1, ex2, ex2Hcf, ex3, ex3Hcf;
};
// Composition A; "" when the device tells nothing and the caller falls back to the default.
// threeTrayVisible and oneTrayVisible: those options are not hidden; inputTrays: the answer of
// "NumberOfInputTray", when there is one; stm: StmComposition's value.
[[nodiscard]] std::string CompositionA(const CompositionAFlags& flags, bool threeTrayVisible,
                                       std::optional<int32_t> inputTrays, bool oneTrayVisible,
                                       std::string_view stm);

// The device flags composition B is read from.
struct CompositionBFlags
{
    DeviceFlag hcf, hcf2, hcfA3, hcfPf35, hcfPf32, hcfPf31, hcf21, interposer, htmA4Gpf, ttm;
};
// Composition B from the tray count: the trays left after the interposer and the high-capacity
// feeders name it; "" when they name none.
[[nodiscard]] std::string CompositionB(int32_t trayCount, const CompositionBFlags& flags,
                                       std::string_view stm);

// Splits a device paper text "prefix...(name)" into the text before "(" and the name between the
// first "(" and the last ")"; the text is untouched and nothing is returned when it does not
// begin with one of the prefixes (their first `length` characters, case-insensitive when asked)
// or holds no "(". An empty name is no name.
[[nodiscard]] std::optional<std::string> SplitCustomName(std::string& text,
                                                         std::string_view prefixA,
                                                         std::string_view prefixB, bool ignoreCase);

// One candidate of a list where the first set flag names the option.
struct FlagOption
{
    DeviceFlag flag;
    std::string_view option;
};
// The option of the first "True" flag, in order; `none` when no flag is set (the high-capacity
// feeders).
[[nodiscard]] std::string FirstSetOption(std::initializer_list<FlagOption> candidates,
                                         std::string_view none);

// The device's ROM version as one number: major << 16 | minor << 8 | revision.
[[nodiscard]] uint32_t RomVersionNumber(uint32_t major, uint32_t minor, uint32_t revision);
// A "*Quillon_ROMLimit:" value: three decimal numbers parted by full stops (at most 31
// characters), combined as the version; nothing when it is not in that form.
[[nodiscard]] std::optional<uint32_t> RomLimit(std::string_view limit);

// A screening value as its text: -1 is written as 0; nothing when it takes more than two
// characters.
[[nodiscard]] std::optional<std::string> ScreeningText(int32_t value);
// "DualColorPrint" from the device's colour-limit setting: bit 1 of its low byte.
[[nodiscard]] std::string DualColorPrintOption(int32_t colourLimit);
// "MaxBookletNum_" n, n the smaller of the device's answer and the feature's maximum when that
// can be read; nothing when n takes more than three characters.
[[nodiscard]] std::optional<std::string> BookletNumberOption(int32_t impressions,
                                                             std::optional<int32_t> maximum);
// "RegionalPaperSetting" for the device's paper-size group 1 to 5; nothing for others.
[[nodiscard]] std::optional<std::string> RegionalPaperOption(int32_t group);
// "SelectAccountingID" for the device's user prompt setting.
[[nodiscard]] std::string AccountingIdOption(int32_t prompt);
// "TwosidedTrimmer" from the trimmer and creaser flags.
[[nodiscard]] std::string TwoSidedTrimmerOption(DeviceFlag trimmer, DeviceFlag creaser);

// A tray the device is asked about: its index from 0 and the driver's tray number for it.
struct InputTrayNumber
{
    uint16_t index = 0;
    uint32_t number = 0;
};
// The trays read for a tray count (compared as a signed 16-bit number, as the device counts):
// index 4 only for the "5Tray" composition, each numbered by the composition.
[[nodiscard]] std::vector<InputTrayNumber> InputTrayNumbers(std::string_view composition,
                                                            int32_t trayCount);

// The six settings of one tray, in the order they are written.
struct TraySettings
{
    std::string size, direction, type, colour;
    int32_t width = 0;
    int32_t length = 0;
};
[[nodiscard]] std::vector<std::pair<std::string, std::string>>
TraySettingEntries(uint32_t number, const TraySettings& tray);

class ISettingsQuery;

// A tray's paper type or colour: the option ("*Undefined" when none matches) and the custom name
// the device gave with it, which goes to the option's "_CustomName" setting.
struct PaperMatch
{
    std::string option;
    std::optional<std::string> customName;
};
// The "PaperType" option for a device paper-type text: the custom-paper table, else the option
// whose "*QuillonName:" (at signs read as spaces) is the text.
[[nodiscard]] PaperMatch MatchPaperType(ISettingsQuery& settings, std::string text);
// The "PaperColor" option for a device colour text: the colour table, else the option whose
// "*QuillonName:" is the text.
[[nodiscard]] PaperMatch MatchPaperColour(ISettingsQuery& settings, std::string text);

} // namespace Qvpf
