// The backwards BER writer.
#include "devmgmt/snmp/internal/CPmsBerWriter.h"

#include <cstring>

// Fills a block from its end, so content goes in before its header and its size is already known
// when put_length runs. The overflow flag is never cleared, so one check after the last put covers
// the whole message.
void CPmsBerWriter::put_bytes(const uint8_t* data, uint64_t length)
{
    if (length > m_pos) {
        m_overflow = true;
        return;
    }
    m_pos -= length;
    if (length > 0)
        std::memcpy(m_base + m_pos, data, length);
}

uint32_t CPmsBerWriter::put_length(uint64_t length)
{
    if (length < 0x80) {
        put_byte(static_cast<uint8_t>(length));
        return 1;
    }
    uint32_t octets = 0;
    // Low octet first, because writing runs backwards: 300 stores 2C, 01, then 82, read forward as
    // 82 01 2C.
    for (uint64_t rest = length; rest != 0; rest >>= 8) {
        put_byte(static_cast<uint8_t>(rest));
        ++octets;
    }
    put_byte(static_cast<uint8_t>(0x80 | octets));
    return octets + 1;
}

uint32_t CPmsBerWriter::put_subid(uint64_t value)
{
    // The final group alone keeps its top bit clear: 311 stores 37, then 82, read forward as 82
    // 37. Zero still takes one byte.
    put_byte(static_cast<uint8_t>(value & 0x7F));
    uint32_t bytes = 1;
    for (value >>= 7; value != 0; value >>= 7) {
        put_byte(static_cast<uint8_t>(0x80 | (value & 0x7F)));
        ++bytes;
    }
    return bytes;
}
