// The value of one hexadecimal digit, shared by the core's text parsers.
#pragma once

namespace Qvpf::Internal {

// 0-15 for '0'-'9', 'A'-'F' and 'a'-'f'; -1 for any other character.
constexpr int HexDigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

// An 8-bit character is a digit only as the ASCII byte it is.
constexpr int HexDigitValue(char c)
{
    return HexDigitValue(static_cast<char16_t>(static_cast<unsigned char>(c)));
}

} // namespace Qvpf::Internal
