// Numbers typed as text: decimals with a separator of the user's choice, held as integers of a
// scale (stored units per displayed unit), and plain digit strings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Qvpf {

// Reads the text as a number of `scale` units: "12,5" with separator "," and scale 10 is 125.
// Fails for more fraction digits than `decimals` (unless allowed), a second separator, or a
// separator as the first character. Digits past the scale's own are cut, missing ones padded.
[[nodiscard]] bool ParseDecimalText(std::u16string_view text, int32_t& value, int32_t scale,
                                    int decimals, std::u16string_view separator,
                                    bool allowMoreDecimals);
// The value of `scale` units written with `decimals` fraction digits (0 to 3, and 10^decimals
// at most the scale) and the separator; with `omitZeroFraction` a zero fraction is left off.
[[nodiscard]] std::u16string FormatDecimalText(int32_t value, int32_t scale, int decimals,
                                               std::u16string_view separator,
                                               bool omitZeroFraction);
// Not empty, and every unit is a decimal digit.
[[nodiscard]] bool IsDigitsOnly(std::u16string_view text);

// The leading number of the text ('-' or '+', then digits up to the first other unit), held
// within the 32-bit range; 0 when no digit starts it.
[[nodiscard]] int64_t ReadLeadingNumber(std::u16string_view text);

} // namespace Qvpf
