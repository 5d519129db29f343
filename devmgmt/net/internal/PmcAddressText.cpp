// The address text forms that need no resolver.
#include "devmgmt/net/internal/PmcAddressText.h"

#include <cstring>

namespace NPmcAddressText {
namespace {

// Recognises two address forms by their characters alone, with no socket call. is_ipx checks
// length and separator before the digits, while parse_dotted_ipv4 reads the text once from left to
// right; both treat null as no match.
bool is_hex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

bool is_ipx(const char* text)
{
    if (text == nullptr || std::strlen(text) != 21 || text[8] != ':')
        return false;
    for (int i = 0; i < 21; ++i)
        if (i != 8 && !is_hex(text[i]))
            return false;
    return true;
}

std::optional<std::array<uint8_t, 4>> parse_dotted_ipv4(const char* text)
{
    if (text == nullptr)
        return std::nullopt;
    std::array<uint8_t, 4> bytes{};
    const char* at = text;
    for (int part = 0; part < 4; ++part) {
        if (part > 0 && *at++ != '.')
            return std::nullopt;
        uint32_t value = 0;
        int digits = 0;
        for (; *at >= '0' && *at <= '9'; ++at, ++digits) {
            value = value * 10 + static_cast<uint32_t>(*at - '0');
            // Tested after each digit, so value never passes 2559 and a long run of digits cannot
            // overflow; "256" stops here at 25 * 10 + 6.
            if (value > 255)
                return std::nullopt;
        }
        if (digits == 0)
            return std::nullopt;
        bytes[part] = static_cast<uint8_t>(value);
    }
    if (*at != '\0')
        return std::nullopt;
    return bytes;
}

} // namespace NPmcAddressText
