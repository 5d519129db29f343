// The limits checks of job-control values (ANSI and UTF-8) and the blank test.
#include "core/jobcontrol/JclValueChecks.h"

#include <algorithm>
#include <optional>

#include "core/jobcontrol/internal/CodePageText.h"
#include "core/util/MessageText.h"
#include "core/util/TextConvert.h"
#include "platform/WinNls.h"

namespace Qvpf {
namespace {

// These are the Shift-JIS lead byte ranges, fixed whatever code page the machine runs. 0xA0 to
// 0xDF lies outside them, so a half-width katakana such as 0xB1 counts as a character of its own.
bool IsLeadByte(unsigned char byte)
{
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// The whole check of a length-only row.
bool WithinMaximum(size_t length, uint32_t maximum, EJclValueProblem& problem)
{
    // Unlike the other limit tests, a maximum of 0 is a real limit here: a length of 1 already
    // fails. The problem stays untouched on success, so callers set it to None first.
    if (length <= maximum)
        return true;
    problem = EJclValueProblem::TooLong;
    return false;
}

// Printable in the ANSI code page: single bytes 0x20-0x7E or 0xA1-0xFF, or double-byte pairs.
// A value that does not convert counts as printable.
bool IsPrintableAnsi(std::u16string_view value)
{
    // With best fit off, a character the code page lacks becomes the default character instead of
    // a lookalike. No flag is asked for, so that replacement is judged like an ordinary byte.
    const std::optional<std::string> bytes =
        ToCodePage(value, CP_ACP, WC_NO_BEST_FIT_CHARS, nullptr);
    if (!bytes || bytes->empty())
        return true;
    for (size_t i = 0; i < bytes->size(); ++i) {
        const auto byte = static_cast<unsigned char>((*bytes)[i]);
        if (IsDBCSLeadByte(byte)) {
            // The trail byte is skipped unchecked, because it may be a value such as 0x80 that the
            // single-byte test below would refuse.
            ++i;
            continue;
        }
        if (!((byte >= 0x20 && byte <= 0x7E) || byte >= 0xA1))
            return false;
    }
    return true;
}

// How the code page builds its characters.
enum class ECharForm : uint8_t
{
    SingleByte,
    ShiftJis,   // 932
    DoubleByte, // 936, 949, 950: lead bytes 0x81-0xFE
    Utf8
};

ECharForm CharFormOf(UINT codePage)
{
    // CP_ACP is only a placeholder, so the real number is fetched before the switch. A machine
    // whose ANSI code page is UTF-8 thus gets the UTF-8 form.
    if (codePage == CP_ACP)
        codePage = GetACP();
    switch (codePage) {
    case 932:
        return ECharForm::ShiftJis;
    case 936:
    case 949:
    case 950:
        return ECharForm::DoubleByte;
    case CP_UTF8:
        return ECharForm::Utf8;
    default:
        return ECharForm::SingleByte;
    }
}

// Trail bytes of all four double-byte code pages lie at 0x40 or above: never a control byte,
// blank, quote or '='.
bool IsTrailByte(unsigned char byte, ECharForm form)
{
    const unsigned char last = form == ECharForm::ShiftJis ? 0xFC : 0xFE;
    // Since a quote (0x22) or a line end can never be a trail byte, a lead byte in front of one is
    // reported as broken instead of swallowing it.
    return byte >= 0x40 && byte != 0x7F && byte <= last;
}

// The bytes of the character starting at `at`, or 0 when it is a lone lead byte or a broken
// UTF-8 sequence.
size_t CharBytesAt(std::string_view text, size_t at, ECharForm form)
{
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80 || form == ECharForm::SingleByte)
        return 1;
    size_t length = 1;
    if (form == ECharForm::Utf8) {
        // 0x80 to 0xC1 and 0xF5 to 0xFF cannot start a UTF-8 character, so a stray continuation
        // byte ends in the final branch and is reported as broken.
        if (byte >= 0xC2 && byte <= 0xDF)
            length = 2;
        else if (byte >= 0xE0 && byte <= 0xEF)
            length = 3;
        else if (byte >= 0xF0 && byte <= 0xF4)
            length = 4;
        else
            return 0;
        // The subtraction cannot wrap, because the caller keeps `at` below the size. This test
        // must come before the loop, which reads up to length - 1 bytes further on.
        if (text.size() - at < length)
            return 0;
        for (size_t i = 1; i < length; ++i)
            if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80)
                return 0;
        return length;
    }
    const bool lead = form == ECharForm::ShiftJis ? IsLeadByte(byte) : byte >= 0x81 && byte <= 0xFE;
    // A high byte that is no lead byte stands alone, such as 0xB1 in code page 932.
    if (!lead)
        return 1;
    if (at + 1 >= text.size() || !IsTrailByte(static_cast<unsigned char>(text[at + 1]), form))
        return 0;
    return 2;
}

// Whether the place refuses a single byte (the comment form takes such bytes out instead).
bool RefusedIn(unsigned char byte, EJclTextPlace place)
{
    // This comes before the switch, so no place lets through a line end or the escape byte 0x1B,
    // which would end the PJL line or begin a universal exit.
    if (byte < 0x20 || byte == 0x7F)
        return true;
    switch (place) {
    case EJclTextPlace::Quoted:
    case EJclTextPlace::Comment:
        return byte == '"';
    case EJclTextPlace::Token:
        return byte == ' ' || byte == '"' || byte == '=' || byte >= 0x80;
    case EJclTextPlace::Number:
        return byte < '0' || byte > '9';
    case EJclTextPlace::Line:
        return false;
    }
    // Reached only with a value outside the enumeration, which refuses every byte.
    return true;
}

} // namespace

std::optional<std::string> GuardJclText(std::string_view text, EJclTextPlace place, UINT codePage,
                                        size_t maxBytes)
{
    const ECharForm form = CharFormOf(codePage);
    std::string out;
    // maxBytes is SIZE_MAX by default, so the reservation is bounded by the text's own size.
    out.reserve(std::min(text.size(), maxBytes));
    const bool word = place == EJclTextPlace::Token || place == EJclTextPlace::Number;
    for (size_t at = 0; at < text.size();) {
        // Words are tested before the character length is taken. Otherwise a broken high byte
        // would be dropped quietly and the rest accepted, where the whole word has to be refused.
        if (word && static_cast<unsigned char>(text[at]) >= 0x80)
            return std::nullopt;
        const size_t length = CharBytesAt(text, at, form);
        // Only the one broken byte goes, and the next is judged afresh. In code page 932 the bytes
        // 0x83 0x22 lose 0x83. The quote then refuses a Quoted text, while Comment drops it as
        // well.
        if (length == 0) {
            ++at;
            continue;
        }
        if (length == 1 && RefusedIn(static_cast<unsigned char>(text[at]), place)) {
            if (place != EJclTextPlace::Comment)
                return std::nullopt;
            ++at;
            continue;
        }
        // A character is taken whole or not at all: with maxBytes 5, three double-byte characters
        // give two, or 4 bytes. Whatever follows the cut is not examined, so a refused byte there
        // does not refuse the text.
        if (out.size() + length > maxBytes)
            break;
        out.append(text.substr(at, length));
        at += length;
    }
    if (out.empty() && word)
        return std::nullopt;
    return out;
}

bool ValidateJclValueAnsi(std::u16string& value, uint32_t flags, uint32_t minimum, uint32_t maximum,
                          EJclValueProblem& problem)
{
    // Best-fit replacements are allowed here; only a character with no form at all is refused.
    bool usedDefault = false;
    std::optional<std::string> bytes = ToCodePage(value, CP_ACP, 0, &usedDefault);
    // An empty result from a non-empty value is a failed conversion. A value that was empty to
    // begin with goes on to the byte check, which refuses it with problem None.
    if (!bytes || usedDefault || (bytes->empty() && !value.empty())) {
        problem = EJclValueProblem::InvalidChars;
        return false;
    }
    if (!ValidateJclValueBytes(*bytes, flags, minimum, maximum, problem))
        return false;
    // The value takes the text as converted, so both best-fit replacements and shortening show in
    // it. It stays as it was if the converted text has more UTF-16 units.
    const std::u16string back = AnsiToWide(*bytes);
    if (value.size() >= back.size())
        value = back;
    return true;
}

bool ValidateJclValueBytes(std::string& value, uint32_t flags, uint32_t minimum, uint32_t maximum,
                           EJclValueProblem& problem)
{
    problem = EJclValueProblem::None;
    if (value.empty())
        return false;
    // The length-only flag ends the check here: nothing is shortened, and blanks and the minimum
    // are not looked at, even when their flags are set.
    if ((flags & kJclLengthOnly) != 0)
        return WithinMaximum(value.size(), maximum, problem);
    if ((flags & kJclShorten) != 0 && value.size() > maximum) {
        value.resize(maximum);
        // The scan has to start at the front, because a trail byte can also lie in the lead byte
        // range. With a maximum of 3, 0x88 0x9F 0x88 0x9F is first cut to three bytes. The scan
        // pairs the first two, finds the second 0x88 last and leaves 2 bytes.
        if ((flags & kJclDoubleByte) != 0) {
            // A lead byte whose trail byte was cut goes too.
            for (size_t i = 0; i < value.size(); ++i) {
                if (!IsLeadByte(static_cast<unsigned char>(value[i])))
                    continue;
                if (i + 1 == value.size()) {
                    value.resize(i);
                    break;
                }
                ++i;
            }
        }
        // A double-byte pair cut to a maximum of 1 leaves nothing. That is invalid with problem
        // None, like a value that came in empty.
        if (value.empty())
            return false;
    }
    if (maximum > 0 && value.size() > maximum) {
        problem = EJclValueProblem::TooLong;
        return false;
    }
    // Blanks are refused only if the row also names a character kind, and any of the low 16 bits
    // will do.
    if ((flags & kJclCharKinds) != 0 && (flags & kJclNoBlanksOnly) != 0 &&
        IsBlankJclValue(value, flags) != 0) {
        problem = EJclValueProblem::InvalidChars;
        return false;
    }
    // The minimum is held against the length after shortening.
    if (minimum > 0 && value.size() < minimum) {
        problem = EJclValueProblem::TooShort;
        return false;
    }
    return true;
}

uint32_t IsBlankJclValue(std::string_view value, uint32_t flags)
{
    if (value.empty())
        return 0;
    const bool leadBytes = (flags & kJclSingleByteBlanks) == 0;
    for (size_t i = 0; i < value.size(); ++i) {
        const auto byte = static_cast<unsigned char>(value[i]);
        if (leadBytes && IsLeadByte(byte)) {
            if (i + 1 == value.size())
                return 0;
            // Only the pair 0x81 0x40 is a blank, so 0x20 0x81 0x40 is all blanks, while any other
            // pair ends the test with 0.
            if (byte != 0x81 || static_cast<unsigned char>(value[i + 1]) != 0x40)
                return 0;
            ++i;
            continue;
        }
        if (byte != 0x20)
            return 0;
    }
    return 0x10000;
}

bool CheckValueUtf8(std::u16string& value, uint32_t flags, uint32_t minimum, uint32_t maximum,
                    EJclValueProblem& problem)
{
    problem = EJclValueProblem::None;
    // Without kJclNotEmpty an empty value is not refused at this point, unlike in the byte check.
    if ((flags & kJclNotEmpty) != 0 && value.empty()) {
        problem = EJclValueProblem::Empty;
        return false;
    }
    if ((flags & kJclLengthOnly) != 0)
        return WithinMaximum(value.size(), maximum, problem);
    if ((flags & kJclShorten) != 0 && value.size() > maximum) {
        (void)TruncateWideString(value, maximum);
        // A value still too long after the cut is emptied, so it is reported as Empty and never
        // passed on over its limit.
        if (value.size() > maximum)
            value.clear();
        if (value.empty()) {
            problem = EJclValueProblem::Empty;
            return false;
        }
    }
    if (!IsPrintableAnsi(value)) {
        problem = EJclValueProblem::InvalidChars;
        return false;
    }
    if ((flags & kJclNoBlanksOnly) != 0 && IsBlankText(value)) {
        problem = EJclValueProblem::InvalidChars;
        return false;
    }
    if (minimum >= 1 && value.size() < minimum) {
        problem = EJclValueProblem::TooShort;
        return false;
    }
    return true;
}

} // namespace Qvpf
