// The 16-bit checksum by which a form is recognised by its name (SelectedOutputFormCRC).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace Qvpf {

// Register from 0; per byte b: register = T[register >> 8] ^ reverse_bits(b) ^ (register << 8),
// 16 bits, T the MSB-first table of 0x1021. Not a catalogued CRC-16: it is the remainder of the
// bit-reversed message itself divided by x^16+x^12+x^5+1. "abc" gives 0xB788; no bytes give 0.
[[nodiscard]] uint16_t FormNameCrc16(std::span<const std::byte> bytes);

} // namespace Qvpf
