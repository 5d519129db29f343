// Typed attribute answers (data type, data, size) read as text.
#pragma once

#include <optional>
#include <string>

#include "platform/WinTypes.h"

namespace Qvpf {

// The answer as 8-bit text by its data type: wide text (kADT_UNICODE, host order) converted to
// UTF-8, a 32-bit number (kADT_DWORD unsigned, kADT_INT and kADT_LONG signed) as decimal, any
// other type as the 8-bit text it holds. Texts end at their first zero and never run past `size`
// bytes; null data is the empty text. None when wide text cannot be converted.
[[nodiscard]] std::optional<std::string> AttributeText(DWORD type, const BYTE* data, DWORD size);

} // namespace Qvpf
