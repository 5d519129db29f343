// The bounded BER reader.
#include "devmgmt/snmp/internal/CPmsBerReader.h"

#include "devmgmt/snmp/PmsStatus.h"

// Decodes BER tags, lengths, integers and byte runs by moving one cursor forward through a bounded
// block. expect_tag leaves the cursor on the first content byte, where get_integer or get_bytes
// takes over with the length it gave. Bytes consumed before a failure are not given back, so a
// caller should stop at the first error.
int32_t CPmsBerReader::get_byte(uint8_t& value)
{
    if (m_p >= m_end) {
        m_exhausted = true;
        value = 0;
        return kPmsMalformed;
    }
    value = *m_p++;
    return kPmsOk;
}

int32_t CPmsBerReader::peek_byte(uint8_t& value) const
{
    if (m_p >= m_end) {
        value = 0;
        return kPmsMalformed;
    }
    value = *m_p;
    return kPmsOk;
}

int32_t CPmsBerReader::get_length(uint32_t& length)
{
    uint8_t first = 0;
    if (get_byte(first) != kPmsOk)
        return kPmsMalformed;
    if (first < 0x80) {
        length = first;
        return kPmsOk;
    }
    // For 82 01 2C the low seven bits give 2 octets, gathered as 0x01 and then 0x012C, which is
    // 300.
    const uint32_t octets = first & 0x7Fu;
    if (octets == 0)
        return kPmsMalformed; // indefinite form
    uint32_t value = 0;
    for (uint32_t i = 0; i < octets; ++i) {
        uint8_t b = 0;
        if (get_byte(b) != kPmsOk)
            return kPmsMalformed;
        value = (value << 8) | b;
    }
    length = value;
    return kPmsOk;
}

int32_t CPmsBerReader::expect_tag(uint8_t tag, uint32_t& length)
{
    uint8_t b = 0;
    if (get_byte(b) != kPmsOk || b != tag)
        return kPmsMalformed;
    if (get_length(length) != kPmsOk || length > remaining())
        return kPmsMalformed;
    return kPmsOk;
}

int32_t CPmsBerReader::get_integer(uint32_t length, uint32_t& value)
{
    if (length > remaining())
        return kPmsMalformed;
    if (length == 0) {
        value = 0;
        return kPmsOk;
    }
    // Five octets fit 32 bits only behind a leading zero: 00 FF FF FF FF gives 0xFFFFFFFF, the
    // zero being shifted out.
    if (length == 5 && m_p[0] != 0x00)
        return kPmsMalformed;
    // The first octet's top bit picks the fill, so a lone FF becomes 0xFFFFFFFF (-1) while 00 FF
    // stays 255.
    uint32_t result = (m_p[0] & 0x80) != 0 ? 0xFFFFFFFFu : 0u;
    for (uint32_t i = 0; i < length; ++i)
        result = (result << 8) | m_p[i];
    m_p += length;
    value = result;
    return kPmsOk;
}

int32_t CPmsBerReader::get_bytes(uint32_t length, const uint8_t*& data)
{
    if (length > remaining())
        return kPmsMalformed;
    data = m_p;
    m_p += length;
    return kPmsOk;
}
