// Two small text helpers of the controls: Windows line breaks, and printf-style formatting into
// the controls' fixed 256-character buffers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Qvpf {

// The buffer FormatText256 writes to, its terminating NUL included.
inline constexpr size_t kFormatText256Size = 256;

// A copy in which each LF is CR LF.
[[nodiscard]] std::u16string ExpandLineBreaks(std::u16string_view text);

// Formats into `buffer` as printf does, for the conversions %d %i %u %x %X %c %s (a
// NUL-terminated char16_t text) and %%, with the flags '-' and '0', a width and the length
// modifiers h, l and ll. At most 255 characters and a NUL are written: a longer text is cut
// there, with a debugger line saying so. The characters written, or -1 when cut or for a null
// buffer or format; an unknown conversion is copied as it stands.
int FormatText256(char16_t (&buffer)[kFormatText256Size], const char16_t* format, ...);

} // namespace Qvpf
