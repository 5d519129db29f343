// Number scanning and formatting of the value text forms, in the C library's manner.
#pragma once

#include <cstdint>

namespace NPms {

// Leading white space, one optional sign, decimal digits accumulated modulo 2^32; no digits: 0.
[[nodiscard]] uint32_t parse_decimal_wrapping(const char* text);

// A small sscanf: "%d" (signed decimal), "%x" (hexadecimal), "%2x" (at most two characters),
// other characters literally. Numbers skip leading white space and take one optional sign; they
// saturate far beyond 32 bits, so a range test sees them out of range. Gives the number of
// fields converted before the first mismatch.
int scan_fields(const char* text, const char* format, int64_t* values, int max_values);

} // namespace NPms
