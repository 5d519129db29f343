// Text views cut at their first NUL, the way the C-string APIs behind these helpers see them.
#pragma once

#include <string>
#include <string_view>

namespace Qvpf::Internal {

template <class Char>
constexpr std::basic_string_view<Char> UpToNul(std::basic_string_view<Char> text)
{
    const auto nul = text.find(Char{});
    return nul == std::basic_string_view<Char>::npos ? text : text.substr(0, nul);
}

inline std::string_view UpToNul(const std::string& text)
{
    return UpToNul(std::string_view(text));
}

inline std::u16string_view UpToNul(const std::u16string& text)
{
    return UpToNul(std::u16string_view(text));
}

} // namespace Qvpf::Internal
