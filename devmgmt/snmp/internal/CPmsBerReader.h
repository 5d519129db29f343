// Reads BER from a received datagram; never past its end.
#pragma once

#include <cstdint>

class CPmsBerReader
{
public:
    CPmsBerReader(const uint8_t* start, const uint8_t* end) : m_start(start), m_p(start), m_end(end)
    {}

    // At the end: exhausted, value 0, -250.
    int32_t get_byte(uint8_t& value);
    // -250 at the end.
    int32_t peek_byte(uint8_t& value) const;
    // Short or long definite form (1 to 127 octets, accumulated into 32 bits); 0x80 is -250.
    int32_t get_length(uint32_t& length);
    // The tag must be the one expected and its length must fit the bytes left; else -250.
    int32_t expect_tag(uint8_t tag, uint32_t& length);
    // Two's complement, the rules of received INTEGERs, into 32 bits.
    int32_t get_integer(uint32_t length, uint32_t& value);
    // Lends n bytes at the cursor and moves past them; -250 when fewer are left.
    int32_t get_bytes(uint32_t length, const uint8_t*& data);

    [[nodiscard]] uint64_t remaining() const { return static_cast<uint64_t>(m_end - m_p); }
    [[nodiscard]] const uint8_t* cursor() const { return m_p; }
    [[nodiscard]] const uint8_t* start() const { return m_start; }
    [[nodiscard]] bool at_end() const { return m_p >= m_end; }
    [[nodiscard]] bool exhausted() const { return m_exhausted; }
    // Ignores what follows a complete message.
    void cut_at(const uint8_t* end) { m_end = end; }

private:
    const uint8_t* m_start;
    const uint8_t* m_p;
    const uint8_t* m_end;
    bool m_exhausted = false;
};
