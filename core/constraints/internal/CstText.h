// Small text helpers shared by the constraint targets and rules.
#pragma once

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace Qvpf::CstText {

inline bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

inline bool Contains(std::string_view text, std::string_view word)
{
    return text.find(word) != std::string_view::npos;
}

inline bool ListHas(const std::vector<std::string>& list, const std::string& option)
{
    return std::find(list.begin(), list.end(), option) != list.end();
}

// C library reading: leading white space skipped, reading stops at the first character that
// cannot continue the number, no number reads 0.
inline double ReadDouble(std::string_view text)
{
    const std::string copy(text);
    return std::strtod(copy.c_str(), nullptr);
}

// As ReadDouble for a signed decimal integer; out-of-range values saturate at the 32-bit limits,
// as the 32-bit C library does.
inline int32_t ReadInt32(std::string_view text)
{
    const std::string copy(text);
    errno = 0;
    const long long value = std::strtoll(copy.c_str(), nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// The text between `from` and `to` (exclusive), clamped to the text; empty when they cross.
inline std::string_view Slice(std::string_view text, size_t from, size_t to)
{
    from = std::min(from, text.size());
    to = std::min(to, text.size());
    return to > from ? text.substr(from, to - from) : std::string_view();
}

} // namespace Qvpf::CstText
