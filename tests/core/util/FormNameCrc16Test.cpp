// Form-name checksum: the worked values and its definition as a plain polynomial remainder.
#include "core/util/FormNameCrc16.h"

#include <gtest/gtest.h>

#include <string>

using namespace Qvpf;

namespace {

uint16_t Crc(const std::string& text)
{
    return FormNameCrc16(std::as_bytes(std::span(text.data(), text.size())));
}

// Bitwise long division of the bit-reversed message (no x^16 shift) by x^16+x^12+x^5+1.
uint16_t Remainder(const std::string& text)
{
    uint32_t reg = 0;
    for (const char c : text)
        for (int bit = 0; bit < 8; ++bit) { // least significant bit first: the reversed byte
            reg = (reg << 1) | ((static_cast<uint8_t>(c) >> bit) & 1);
            if (reg & 0x10000)
                reg ^= 0x11021;
        }
    return static_cast<uint16_t>(reg);
}

} // namespace

TEST(FormNameCrc16Test, MatchesTheWorkedValues)
{
    EXPECT_EQ(Crc(""), 0);
    EXPECT_EQ(Crc("abc"), 0xB788);
}

TEST(FormNameCrc16Test, IsTheRemainderOfTheBitReversedMessage)
{
    for (const std::string name : {"a", "A4", "Letter", "SpecifySize", "QVC_12", "\xFF\x80\x01"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Crc(name), Remainder(name));
    }
}
