// The ANSI limits check of job-control values and its blank test.
#include "core/jobcontrol/JclValueChecks.h"

#include "core/jobcontrol/internal/CodePageText.h"
#include "core/util/TextConvert.h"
#include "platform/WinNls.h"

namespace Qvpf {
namespace {

bool IsLeadByte(unsigned char byte)
{
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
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
    if ((flags & kJclLengthOnly) != 0) {
        if (value.size() <= maximum)
            return true;
        problem = EJclValueProblem::TooLong;
        return false;
    }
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

} // namespace Qvpf
