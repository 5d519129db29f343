// The limits checks of job-control values (ANSI and UTF-8) and the blank test.
#include "core/jobcontrol/JclValueChecks.h"

#include <optional>

#include "core/jobcontrol/internal/CodePageText.h"
#include "core/util/MessageText.h"
#include "core/util/TextConvert.h"
#include "platform/WinNls.h"

namespace Qvpf {
namespace {

bool IsLeadByte(unsigned char byte)
{
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// The whole check of a length-only row.
bool WithinMaximum(size_t length, uint32_t maximum, EJclValueProblem& problem)
{
    if (length <= maximum)
        return true;
    problem = EJclValueProblem::TooLong;
    return false;
}

// Printable in the ANSI code page: single bytes 0x20-0x7E or 0xA1-0xFF, or double-byte pairs.
// A value that does not convert counts as printable.
bool IsPrintableAnsi(std::u16string_view value)
{
    const std::optional<std::string> bytes =
        ToCodePage(value, CP_ACP, WC_NO_BEST_FIT_CHARS, nullptr);
    if (!bytes || bytes->empty())
        return true;
    for (size_t i = 0; i < bytes->size(); ++i) {
        const auto byte = static_cast<unsigned char>((*bytes)[i]);
        if (IsDBCSLeadByte(byte)) {
            ++i;
            continue;
        }
        if (!((byte >= 0x20 && byte <= 0x7E) || byte >= 0xA1))
            return false;
    }
    return true;
}

} // namespace

bool ValidateJclValueAnsi(std::u16string& value, uint32_t flags, uint32_t minimum, uint32_t maximum,
                          EJclValueProblem& problem)
{
    // Best-fit replacements are allowed here; only a character with no form at all is refused.
    bool usedDefault = false;
    std::optional<std::string> bytes = ToCodePage(value, CP_ACP, 0, &usedDefault);
    if (!bytes || usedDefault || (bytes->empty() && !value.empty())) {
        problem = EJclValueProblem::InvalidChars;
        return false;
    }
    if (!ValidateJclValueBytes(*bytes, flags, minimum, maximum, problem))
        return false;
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
    if ((flags & kJclLengthOnly) != 0)
        return WithinMaximum(value.size(), maximum, problem);
    if ((flags & kJclShorten) != 0 && value.size() > maximum) {
        value.resize(maximum);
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
        if (value.empty())
            return false;
    }
    if (maximum > 0 && value.size() > maximum) {
        problem = EJclValueProblem::TooLong;
        return false;
    }
    if ((flags & kJclCharKinds) != 0 && (flags & kJclNoBlanksOnly) != 0 &&
        IsBlankJclValue(value, flags) != 0) {
        problem = EJclValueProblem::InvalidChars;
        return false;
    }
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
    if ((flags & kJclNotEmpty) != 0 && value.empty()) {
        problem = EJclValueProblem::Empty;
        return false;
    }
    if ((flags & kJclLengthOnly) != 0)
        return WithinMaximum(value.size(), maximum, problem);
    if ((flags & kJclShorten) != 0 && value.size() > maximum) {
        (void)TruncateWideString(value, maximum);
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
