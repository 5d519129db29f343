// Limits of free-text job-control values: in the ANSI code page byte length, blanks only and
// characters the code page cannot hold; in UTF-8 headers printable characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

namespace Qvpf {

// Limit flags of a value kind's row.
inline constexpr uint32_t kJclCharKinds = 0x0000FFFF;  // character kinds; any set bit counts
inline constexpr uint32_t kJclDoubleByte = 0x8;        // shortening keeps double-byte pairs
inline constexpr uint32_t kJclSingleByteBlanks = 0x10; // the blank test knows no lead bytes
inline constexpr uint32_t kJclLengthOnly = 0x10000;
inline constexpr uint32_t kJclShorten = 0x20000;
inline constexpr uint32_t kJclNoBlanksOnly = 0x40000;
inline constexpr uint32_t kJclNotEmpty = 0x80000; // the UTF-8 check's only

// What a check found; the ANSI check writes 0 to 3, the UTF-8 check 4 as well.
enum class EJclValueProblem : uint32_t
{
    None = 0,
    InvalidChars = 1, // a character without a form in the code page, or blanks only
    TooShort = 2,
    TooLong = 3,
    Empty = 4
};

// Converts the value to the ANSI code page (a character without a form is invalid), checks its
// bytes with ValidateJclValueBytes and, when valid, writes the possibly shortened value back.
// Lengths count bytes; a minimum or maximum of 0 is no limit. True when valid.
[[nodiscard]] bool ValidateJclValueAnsi(std::u16string& value, uint32_t flags, uint32_t minimum,
                                        uint32_t maximum, EJclValueProblem& problem);

// The same on the bytes: an empty value is invalid with problem None; shortening to the maximum
// with kJclShorten (never leaving a lone lead byte with kJclDoubleByte). Lead bytes are
// 0x81-0x9F and 0xE0-0xFC.
[[nodiscard]] bool ValidateJclValueBytes(std::string& value, uint32_t flags, uint32_t minimum,
                                         uint32_t maximum, EJclValueProblem& problem);

// The check of UTF-8 headers, counting UTF-16 units: kJclNotEmpty refuses the empty value
// (Empty), kJclShorten cuts to the maximum without breaking a character; every character must be
// printable in the ANSI code page (without best fit; a character without a form passes as the
// default character); kJclNoBlanksOnly refuses U+0020 and U+3000 only. No length limit without
// kJclLengthOnly or kJclShorten. True when valid.
[[nodiscard]] bool CheckValueUtf8(std::u16string& value, uint32_t flags, uint32_t minimum,
                                  uint32_t maximum, EJclValueProblem& problem);

// 0x10000 when the value is made of blanks only (0x20, or the double-byte blank 0x81 0x40 unless
// kJclSingleByteBlanks), else 0; 0 for the empty value.
[[nodiscard]] uint32_t IsBlankJclValue(std::string_view value, uint32_t flags);

// Where outside text stands in the job, and so what it may hold.
enum class EJclTextPlace : uint8_t
{
    Quoted,  // between the double quotes of a SET value: no control byte, no double quote
    Token,   // an unquoted SET value: one word of 0x21-0x7E without a double quote or '='
    Number,  // an unquoted SET value whose key is a number: decimal digits only
    Line,    // a PJL line of its own, such as a comment: no control byte
    Comment, // text inside a PCL XL comment: control bytes and double quotes are taken out
};

// The one guard of outside text on its way into a PJL line or a PCL XL comment. The bytes are in
// `codePage` (CP_ACP is the machine's; 932, 936, 949 and 950 are double-byte, CP_UTF8 takes
// sequences of up to four bytes). A control byte (so no universal exit either) or a byte the place
// refuses leaves the line out: nothing is returned. A lead byte without its trail byte, and a
// broken UTF-8 sequence, are dropped, so no double-byte reader takes the next quote or line end
// for the rest of a character; the text is cut to `maxBytes` at a character boundary. Comment
// always gives a text, possibly empty; Token and Number refuse the empty text.
[[nodiscard]] std::optional<std::string> GuardJclText(std::string_view text, EJclTextPlace place,
                                                      UINT codePage, size_t maxBytes = SIZE_MAX);

} // namespace Qvpf
