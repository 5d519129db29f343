// The rules that turn the device's answers into option names: finisher, punch, mailbox
// permissions, custom paper and colour names, the size of an unmatched tray and its direction,
// and decimal texts that must fit their room.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

} // namespace Qvpf
