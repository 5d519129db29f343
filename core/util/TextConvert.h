// Conversions between 8-bit text (UTF-8 or the ANSI code page) and UTF-16 text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/WinTypes.h"

namespace Qvpf {

// Each conversion stops at the input's first NUL, asks the system for the size, converts, and
// gives the empty string when a step fails. Characters without a mapping become the system's
// default character.

// The text converted into a new buffer the caller owns (`buffer`), NUL-terminated; returns the
// number of UTF-16 units written including the NUL, or 0 with `buffer` reset on failure.
[[nodiscard]] int32_t MultiByteToWideAlloc(std::string text, UINT codePage,
                                           std::unique_ptr<char16_t[]>& buffer);

[[nodiscard]] std::u16string MultiByteToWideString(std::string text, UINT codePage);
[[nodiscard]] std::string WideToMultiByteString(std::u16string text, UINT codePage);

[[nodiscard]] std::u16string Utf8ToWide(std::string text);
[[nodiscard]] std::string WideToUtf8(std::u16string text);
[[nodiscard]] std::u16string AnsiToWide(std::string text);
[[nodiscard]] std::string WideToAnsi(std::u16string text);
// The ANSI text through UTF-16 into UTF-8.
[[nodiscard]] std::string AnsiToUtf8(std::string text);

} // namespace Qvpf
