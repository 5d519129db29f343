// Numbers in 8-bit text: strict decimal and hexadecimal parsers, the lenient reader, formatting.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Qvpf {

// The parsers read the text up to its first NUL and write `value` only when they succeed. An
// empty text (which also stands for no text) gives 0 and success.

// Digits '0'-'9' only; fails above 4294967295.
[[nodiscard]] bool ParseDecimalUInt(std::string_view text, uint32_t& value);

// As ParseDecimalUInt, limited to 2147483647; or '-', leading zeros, then digits, down to
// -2147483648. "-" and "-0" give 0.
[[nodiscard]] bool ParseDecimalInt(std::string_view text, int32_t& value);

// Up to 8 digits of '0'-'9', 'A'-'F', 'a'-'f', no prefix; the value is the 32-bit pattern.
[[nodiscard]] bool ParseHexUInt(std::string_view text, uint32_t& value);

// "0x"/"0X" and at least one more character: ParseHexUInt of the rest; else the decimal parser.
// "0x" alone fails.
[[nodiscard]] bool ParseIntAutoBase(std::string_view text, int32_t& value);
[[nodiscard]] bool ParseUIntAutoBase(std::string_view text, uint32_t& value);

// The lenient reader for numbers that may be hexadecimal: base 16 after a leading "0x"/"0X",
// else base 10; leading white space and a sign accepted, stops at the first non-digit, 0 when
// there is no digit, 4294967295 when out of range; a '-' negates modulo 2^32.
[[nodiscard]] uint32_t StringToULong(std::string text);

// The lenient signed decimal reader: leading white space and a sign accepted, stops at the first
// non-digit, 0 when there is no digit, saturated at the 32-bit limits. Reads up to the first NUL.
[[nodiscard]] int32_t StringToLong(std::string_view text);

// Plain decimal, '-' for negative values.
[[nodiscard]] std::string IntToString(int32_t value);

// Copy with only 'a'-'z' upper-cased.
[[nodiscard]] std::string ToUpperAscii(std::string text);

} // namespace Qvpf
