// The command traces' formatting: the text is made in a bounded buffer and dropped, and only
// whether it fitted is answered.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <variant>

namespace Qvpf {

// An insert of a trace text: a wide string or a number.
using TraceArg = std::variant<std::u16string_view, int64_t>;

// The trace buffer's size in units, and the length a text must stay under.
inline constexpr size_t kTraceBufferUnits = 264;
inline constexpr size_t kTraceTextLimit = 260;

// Formats `format` with its inserts in order: "%s" a string, "%d" and "%u" a decimal number,
// "%x" and "%X" a hexadecimal one, "%%" a '%'; any other '%' stays as it is, and a missing or
// mistyped insert gives nothing. The text is cut at the buffer's size and discarded; true when it
// was shorter than kTraceTextLimit units.
bool TraceFormat(std::u16string_view format, std::initializer_list<TraceArg> args = {});

} // namespace Qvpf
