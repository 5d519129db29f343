// Decimal display of measurements in the user's measuring system, from the driver's templates.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

namespace Qvpf {

// Loads one string of the driver's String DLLs in the user's language; empty when none has it.
// The caller binds it to the printer's resource modules.
using MessageStringLoader = std::function<std::u16string(UINT id)>;

// Template ids in the String DLLs.
constexpr UINT kIdsPaperSizeMetric = 50126; // %1 name, %2 width, %3 height
constexpr UINT kIdsPaperSizeInch = 50127;   // %1 name, %2 width, %3 height
constexpr UINT kIdsTenths = 50128;          // %1 whole part, %2 tenth, with a '.' between

// A value in tenths for display: the whole part alone when the tenth is 0 (no template loaded);
// otherwise template kIdsTenths with its first '.' replaced by `decimalSeparator` (taken as
// text, a '%' in it is no insert), filled by FormatMessageW. Empty when the template is missing
// or cannot be formatted.
[[nodiscard]] std::u16string FormatTenths(const MessageStringLoader& loadString,
                                          std::u16string_view decimalSeparator, uint32_t tenths);

// "name, width x height" as the user's measuring system (LOCALE_IMEASURE) shows it: whole
// millimetres by template kIdsPaperSizeMetric, or tenths of an inch by kIdsPaperSizeInch; each
// dimension through FormatTenths. Dimensions in micrometres. Empty when the template is missing.
[[nodiscard]] std::u16string FormatPaperSizeText(const MessageStringLoader& loadString,
                                                 std::u16string_view name,
                                                 std::u16string_view decimalSeparator,
                                                 uint32_t widthMicrons, uint32_t heightMicrons);

} // namespace Qvpf
