// Bounded little-endian reads.
#include "core/util/CByteReader.h"

namespace Qvpf {

// Compares each request with the bytes left before touching the span, and sets the output and
// position only once it fits. Since the position never passes the size, the subtraction in
// Remaining() cannot wrap.
bool CByteReader::ReadU8(uint8_t& value)
{
    if (Remaining() < 1)
        return false;
    value = std::to_integer<uint8_t>(m_bytes[m_position++]);
    return true;
}

bool CByteReader::ReadU16LE(uint16_t& value)
{
    if (Remaining() < 2)
        return false;
    value = static_cast<uint16_t>(std::to_integer<uint16_t>(m_bytes[m_position]) |
                                  std::to_integer<uint16_t>(m_bytes[m_position + 1]) << 8);
    m_position += 2;
    return true;
}

bool CByteReader::ReadU32LE(uint32_t& value)
{
    if (Remaining() < 4)
        return false;
    value = 0;
    // Bytes 78 56 34 12 (hex) give 0x12345678 on any host.
    for (size_t i = 0; i < 4; ++i)
        value |= std::to_integer<uint32_t>(m_bytes[m_position + i]) << (8 * i);
    m_position += 4;
    return true;
}

bool CByteReader::ReadBytes(size_t size, std::span<const std::byte>& bytes)
{
    if (Remaining() < size)
        return false;
    // The result points into the source bytes, which must outlive it.
    bytes = m_bytes.subspan(m_position, size);
    m_position += size;
    return true;
}

bool CByteReader::Skip(size_t size)
{
    if (Remaining() < size)
        return false;
    m_position += size;
    return true;
}

bool CByteReader::Seek(size_t offset)
{
    // An offset equal to the size is accepted and leaves nothing to read.
    if (offset > m_bytes.size())
        return false;
    m_position = offset;
    return true;
}

} // namespace Qvpf
