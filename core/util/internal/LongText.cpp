// Text-to-unsigned-long conversion with a 32-bit long.
#include "core/util/internal/LongText.h"

namespace Qvpf::Internal {

namespace {

// Reads a 32-bit unsigned number from text in one pass: white space, sign, optional prefix, then
// digits. DigitValue and IsSpace are fixed ASCII tests, so the result does not depend on the
// locale.
int DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    // Larger than the highest letter value, 35, so for bases up to 36 such a character ends the
    // digit loop.
    return 99;
}

bool IsSpace(char c)
{
    return (c >= 9 && c <= 13) || c == ' ';
}

} // namespace

LongTextResult ReadLongText(std::string_view text, int base)
{
    size_t pos = 0;
    while (pos < text.size() && IsSpace(text[pos]))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // Without a hexadecimal digit after it the prefix is not skipped: "0xg" reads as the digit 0
    // and stops at the x.
    if (base == 16 && pos + 2 < text.size() && text[pos] == '0' &&
        (text[pos + 1] == 'x' || text[pos + 1] == 'X') && DigitValue(text[pos + 2]) < 16)
        pos += 2;

    LongTextResult result;
    uint64_t magnitude = 0;
    for (; pos < text.size(); ++pos) {
        const int digit = DigitValue(text[pos]);
        if (digit >= base)
            break;
        result.anyDigit = true;
        // After an overflow further digits are passed over without being added, so the 64-bit
        // magnitude cannot wrap.
        if (!result.overflow) {
            magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
            result.overflow = magnitude > UINT32_MAX;
        }
    }
    // The sign no longer counts after an overflow; otherwise "-1" gives 4294967295.
    if (result.overflow)
        result.value = UINT32_MAX;
    else
        result.value = negative ? static_cast<uint32_t>(0u - static_cast<uint32_t>(magnitude))
                                : static_cast<uint32_t>(magnitude);
    return result;
}

} // namespace Qvpf::Internal
