// Writes BER backwards, from the end of a raw packet's block towards its start.
#pragma once

#include <cstdint>

class CPmsBerWriter
{
public:
    CPmsBerWriter(uint8_t* base, uint64_t capacity) : m_base(base), m_pos(capacity), m_end(capacity)
    {}

    // When a put does not fit, the overflow flag is set and nothing is stored.
    void put_byte(uint8_t value)
    {
        if (m_pos == 0) {
            m_overflow = true;
            return;
        }
        m_base[--m_pos] = value;
    }
    // All or none.
    void put_bytes(const uint8_t* data, uint64_t length);
    // Definite form in the fewest octets; the number of octets written.
    uint32_t put_length(uint64_t length);
    // Base 128, most significant group first; the number of bytes.
    uint32_t put_subid(uint64_t value);

    [[nodiscard]] bool overflow() const { return m_overflow; }
    // Bytes written so far.
    [[nodiscard]] uint64_t written() const { return m_end - m_pos; }
    // Offset of the cursor from the base.
    [[nodiscard]] uint64_t position() const { return m_pos; }

private:
    uint8_t* m_base;
    uint64_t m_pos;
    uint64_t m_end;
    bool m_overflow = false;
};
