// Little-endian writes of stored and sent formats into a growing byte vector.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Qvpf {

class CByteWriter
{
public:
    void WriteU8(uint8_t value) { m_bytes.push_back(std::byte{value}); }
    void WriteU16LE(uint16_t value);
    void WriteU32LE(uint32_t value);
    void WriteBytes(std::span<const std::byte> bytes);

    [[nodiscard]] const std::vector<std::byte>& Bytes() const { return m_bytes; }
    [[nodiscard]] std::vector<std::byte> Take() { return std::move(m_bytes); }

private:
    std::vector<std::byte> m_bytes;
};

} // namespace Qvpf
