// Clean-up of captions, resource messages and user-entered text before people see them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Qvpf {

// The label without menu accelerator marks: first every "(&" + one unit + ")" goes whole, then
// every '&' goes, a doubled "&&" leaving one '&'.
[[nodiscard]] std::u16string StripAccelerator(std::u16string_view label);

// True when every unit is U+0020 or U+3000 (the ideographic space); true for the empty text.
[[nodiscard]] bool IsBlankText(std::u16string_view text);

// A message turned into a caption: cut at the first "%s", then at the first line feed, then kept
// up to and including its last space (whole when it has no space).
[[nodiscard]] std::u16string CutTextAtPlaceholder(std::u16string_view message);

// One variant of a text of carriage-return-separated lines: a default line, then pairs of a key
// line and a variant line. The variant after the first key line whose UTF-8 form equals `key`;
// the default line without a match. A key line counts only when a unit follows its carriage
// return. The system's callers pass the empty key, so "first\r\rsecond" gives "second".
[[nodiscard]] std::u16string SelectMessageVariant(std::string_view key, std::u16string_view text);

// Cuts `text` to at most `limit` UTF-16 units without leaving broken characters: unpaired
// surrogates in the kept part go, and a high surrogate DB40 that goes (a variation selector or
// tag) takes the character before it along. True when the text got shorter; an empty text or a
// zero limit changes nothing.
[[nodiscard]] bool TruncateWideString(std::u16string& text, size_t limit);

} // namespace Qvpf
