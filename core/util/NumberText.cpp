// Decimal and hexadecimal text parsers and formatters of the core.
#include "core/util/NumberText.h"

#include "core/util/internal/HexDigit.h"

#include "core/util/internal/LongText.h"
#include "core/util/internal/NulTerminated.h"

namespace Qvpf {

namespace {

// Turns 8-bit text into 32-bit numbers and back. The strict parsers cut the text at its first NUL,
// gather the value in a local and store it only once the last character has passed, so a failed
// call leaves the caller's variable alone. The auto-base pair looks at the prefix and hands the
// text on to the hexadecimal or decimal parser. The two lenient readers report no failure and
// return a number for whatever they could read.
constexpr uint64_t kInt32Magnitude = 2147483648u; // |INT32_MIN|

// Digits only, with the magnitude bounded by `limit`.
bool ParseDigits(std::string_view text, uint64_t limit, uint64_t& value)
{
    uint64_t result = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        result = result * 10 + static_cast<uint64_t>(c - '0');
        // Tested after each digit: the result before it is at most 4294967295, so ten times that
        // plus 9 still fits 64 bits and cannot wrap unnoticed.
        if (result > limit)
            return false;
    }
    value = result;
    return true;
}

// Needs three characters, so a bare "0x" goes to the decimal parser and fails there at the 'x'.
bool HasHexPrefix(std::string_view text)
{
    return text.size() >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

} // namespace

bool ParseDecimalUInt(std::string_view text, uint32_t& value)
{
    uint64_t result = 0;
    if (!ParseDigits(Internal::UpToNul(text), UINT32_MAX, result))
        return false;
    value = static_cast<uint32_t>(result);
    return true;
}

bool ParseDecimalInt(std::string_view text, int32_t& value)
{
    text = Internal::UpToNul(text);
    if (text.empty() || text[0] != '-') {
        uint64_t result = 0;
        if (!ParseDigits(text, INT32_MAX, result))
            return false;
        value = static_cast<int32_t>(result);
        return true;
    }
    text.remove_prefix(1);
    while (!text.empty() && text[0] == '0')
        text.remove_prefix(1);
    uint64_t magnitude = 0;
    if (!ParseDigits(text, kInt32Magnitude, magnitude))
        return false;
    // Negated as unsigned because 2147483648 has no positive int32_t: 0 - 0x80000000 stays
    // 0x80000000, which is -2147483648.
    value = static_cast<int32_t>(0u - static_cast<uint32_t>(magnitude));
    return true;
}

bool ParseHexUInt(std::string_view text, uint32_t& value)
{
    text = Internal::UpToNul(text);
    // Eight digits fill the 32 bits, so the shifts below lose none. Leading zeros count as well:
    // "000000001" fails.
    if (text.size() > 8)
        return false;
    uint32_t result = 0;
    for (const char c : text) {
        const int digit = Internal::HexDigitValue(c);
        if (digit < 0)
            return false;
        result = (result << 4) | static_cast<uint32_t>(digit);
    }
    value = result;
    return true;
}

bool ParseIntAutoBase(std::string_view text, int32_t& value)
{
    text = Internal::UpToNul(text);
    if (!HasHexPrefix(text))
        return ParseDecimalInt(text, value);
    uint32_t pattern = 0;
    if (!ParseHexUInt(text.substr(2), pattern))
        return false;
    // The bits are taken as they are: "0xFFFFFFFF" gives -1.
    value = static_cast<int32_t>(pattern);
    return true;
}

bool ParseUIntAutoBase(std::string_view text, uint32_t& value)
{
    text = Internal::UpToNul(text);
    return HasHexPrefix(text) ? ParseHexUInt(text.substr(2), value) : ParseDecimalUInt(text, value);
}

uint32_t StringToULong(std::string text)
{
    const std::string_view view = Internal::UpToNul(text);
    // The prefix counts only at the very start, so " 0x10" is read in base 10.
    const bool hex = view.size() >= 2 && view[0] == '0' && (view[1] == 'x' || view[1] == 'X');
    return Internal::ReadLongText(view, hex ? 16 : 10).value;
}

int32_t StringToLong(std::string_view text)
{
    text = Internal::UpToNul(text);
    size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r')))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        negative = text[pos++] == '-';
    uint64_t magnitude = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        magnitude = magnitude * 10 + static_cast<uint64_t>(text[pos] - '0');
        // Once at the bound the magnitude stays there, however many digits follow. The bound is
        // one above INT32_MAX so that "-2147483648" comes out exact; the positive case takes the
        // one off again below.
        if (magnitude > kInt32Magnitude)
            magnitude = kInt32Magnitude;
    }
    if (negative)
        return static_cast<int32_t>(-static_cast<int64_t>(magnitude));
    return static_cast<int32_t>(magnitude >= kInt32Magnitude ? kInt32Magnitude - 1 : magnitude);
}

std::string IntToString(int32_t value)
{
    return std::to_string(value);
}

std::string ToUpperAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

} // namespace Qvpf
