// Form-name checksum: a CCITT table with the byte entering after the table step.
#include "core/util/FormNameCrc16.h"

#include <array>

namespace Qvpf {

namespace {

// Each entry is its index taken through eight shift steps. Index 1 starts as 0x0100, reaches
// 0x8000 after seven, and the eighth gives 0x1021. Bits pushed above 16 are never tested and fall
// away in the cast.
constexpr std::array<uint16_t, 256> MakeTable()
{
    std::array<uint16_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t value = i << 8;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 0x8000) ? (value << 1) ^ 0x1021 : value << 1;
        table[i] = static_cast<uint16_t>(value);
    }
    return table;
}

constexpr std::array<uint16_t, 256> kTable = MakeTable();
static_assert(kTable[1] == 0x1021 && kTable[2] == 0x2042 && kTable[3] == 0x3063);

constexpr uint8_t ReverseBits(uint8_t b)
{
    uint8_t r = 0;
    for (int bit = 0; bit < 8; ++bit)
        r = static_cast<uint8_t>((r << 1) | ((b >> bit) & 1));
    return r;
}

} // namespace

uint16_t FormNameCrc16(std::span<const std::byte> bytes)
{
    uint16_t crc = 0;
    // The byte enters at the low end, so it reaches the table index only later: 'a' (0x61,
    // reversed 0x86) makes 0x0086, then 'b' (reversed 0x46) makes 0x8646.
    for (const std::byte b : bytes)
        crc = static_cast<uint16_t>(kTable[crc >> 8] ^ ReverseBits(std::to_integer<uint8_t>(b)) ^
                                    (crc << 8));
    return crc;
}

} // namespace Qvpf
