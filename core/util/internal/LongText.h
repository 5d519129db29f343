// The C library's text-to-unsigned-long rules with a 32-bit long, as the driver's host has it.
#pragma once

#include <cstdint>
#include <string_view>

namespace Qvpf::Internal {

struct LongTextResult
{
    uint32_t value = 0;    // the converted value, modulo 2^32 for a negative sign
    bool anyDigit = false; // false when no digit could be read (the value is then 0)
    bool overflow = false; // the magnitude exceeded 4294967295 (the value then saturates)
};

// Leading white space (9-13, 32), an optional sign, for base 16 an optional "0x"/"0X" when a
// hexadecimal digit follows it, then digits of the base up to the first other character.
LongTextResult ReadLongText(std::string_view text, int base);

} // namespace Qvpf::Internal
