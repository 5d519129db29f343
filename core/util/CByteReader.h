// Bounded little-endian reads from outside bytes: every read checks the bytes that are left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace Qvpf {

// Reads from the front of a byte span; a read that does not fit fails and moves nothing.
class CByteReader
{
public:
    explicit CByteReader(std::span<const std::byte> bytes) : m_bytes(bytes) {}
    CByteReader(const void* data, size_t size)
        : m_bytes(static_cast<const std::byte*>(data), data == nullptr ? 0 : size)
    {}

    [[nodiscard]] bool ReadU8(uint8_t& value);
    [[nodiscard]] bool ReadU16LE(uint16_t& value);
    [[nodiscard]] bool ReadU32LE(uint32_t& value);
    // The next `size` bytes, not copied.
    [[nodiscard]] bool ReadBytes(size_t size, std::span<const std::byte>& bytes);
    [[nodiscard]] bool Skip(size_t size);
    // Moves to an absolute offset (at most the size).
    [[nodiscard]] bool Seek(size_t offset);

    [[nodiscard]] size_t Remaining() const { return m_bytes.size() - m_position; }
    [[nodiscard]] size_t Position() const { return m_position; }
    [[nodiscard]] size_t Size() const { return m_bytes.size(); }

private:
    std::span<const std::byte> m_bytes;
    size_t m_position = 0;
};

} // namespace Qvpf
