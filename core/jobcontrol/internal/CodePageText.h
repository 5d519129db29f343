// Wide text into a code page, telling whether a character had no form there.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/WinNls.h"

namespace Qvpf {

// The text in the code page (without a terminator); nothing when the conversion fails. With a
// `usedDefault`, whether the default character stood in for one (not asked for UTF-8, which has
// no default character). An empty text gives an empty result.
[[nodiscard]] inline std::optional<std::string> ToCodePage(std::u16string_view text, UINT codePage,
                                                           DWORD flags, bool* usedDefault)
{
    if (usedDefault != nullptr)
        *usedDefault = false;
    if (text.empty())
        return std::string();
    const int units = static_cast<int>(text.size());
    BOOL defaulted = FALSE;
    BOOL* ask = usedDefault != nullptr && codePage != CP_UTF8 ? &defaulted : nullptr;
    const int bytes =
        WideCharToMultiByte(codePage, flags, text.data(), units, nullptr, 0, nullptr, ask);
    if (bytes <= 0)
        return std::nullopt;
    std::string converted(static_cast<size_t>(bytes), '\0');
    if (WideCharToMultiByte(codePage, flags, text.data(), units, converted.data(), bytes, nullptr,
                            ask) != bytes)
        return std::nullopt;
    if (usedDefault != nullptr)
        *usedDefault = defaulted != FALSE;
    return converted;
}

} // namespace Qvpf
