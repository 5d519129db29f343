// Comparison of texts whose letters matter only as ASCII (keywords, file extensions, prefixes).
#pragma once

#include <string_view>

namespace Qvpf {

// True when the texts are equal with the letters A-Z and a-z compared without regard to case;
// every other character compares exactly.
template <class Char>
[[nodiscard]] constexpr bool EqualsAsciiNoCase(std::basic_string_view<Char> a,
                                               std::basic_string_view<Char> b)
{
    constexpr auto fold = [](Char c) {
        return c >= Char('A') && c <= Char('Z') ? static_cast<Char>(c - Char('A') + Char('a')) : c;
    };
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return true;
}

[[nodiscard]] constexpr bool EqualsAsciiNoCase(std::string_view a, std::string_view b)
{
    return EqualsAsciiNoCase<char>(a, b);
}

[[nodiscard]] constexpr bool EqualsAsciiNoCase(std::u16string_view a, std::u16string_view b)
{
    return EqualsAsciiNoCase<char16_t>(a, b);
}

} // namespace Qvpf
