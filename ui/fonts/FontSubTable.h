// The bytes of the Unidrv form's font-substitution table in printer data ("FontSubTable"): pairs
// of a NUL-terminated UTF-16LE TrueType name and the NUL-terminated UTF-16LE internal name of
// its device font, then one more 16-bit NUL.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/WinTypes.h"

namespace Qvpf {

// (TrueType name, internal device-font name), in stored order.
using FontSubPairs = std::vector<std::pair<std::u16string, std::u16string>>;

// The pairs of a stored value, read within its bytes whatever the stored size value says: an
// empty TrueType name ends the table, and so does a name whose NUL is not inside the value (the
// pair it starts is dropped). An odd last byte is ignored.
[[nodiscard]] FontSubPairs ParseFontSubTable(std::span<const BYTE> value);

// The value for the pairs in their order; "FontSubTableSize" is its size.
[[nodiscard]] std::vector<BYTE> BuildFontSubTable(const FontSubPairs& pairs);

} // namespace Qvpf
