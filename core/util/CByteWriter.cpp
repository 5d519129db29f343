// Little-endian writes.
#include "core/util/CByteWriter.h"

namespace Qvpf {

// Appends numbers low byte first by shifting, whatever the host's byte order: 0x1234 is stored as
// 34 12 (hex).
void CByteWriter::WriteU16LE(uint16_t value)
{
    WriteU8(static_cast<uint8_t>(value));
    WriteU8(static_cast<uint8_t>(value >> 8));
}

void CByteWriter::WriteU32LE(uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        WriteU8(static_cast<uint8_t>(value >> (8 * i)));
}

void CByteWriter::WriteBytes(std::span<const std::byte> bytes)
{
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
}

} // namespace Qvpf
