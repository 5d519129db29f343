// The address text forms that need no resolver: IPX and dotted-decimal IPv4.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace NPmcAddressText {

// Exactly 21 characters: 8 hexadecimal digits, ':', 12 hexadecimal digits.
[[nodiscard]] bool is_ipx(const char* text);
// Four decimal numbers below 256 joined by '.', nothing after them; leading zeros allowed.
[[nodiscard]] std::optional<std::array<uint8_t, 4>> parse_dotted_ipv4(const char* text);

} // namespace NPmcAddressText
