// Bounded steps the GPD and PPD readers share.
#include "platform/printcore/internal/CoreFileSteps.h"

#include "platform/printcore/internal/PrintCoreDescription.h"

namespace QvPlatform {

// Guards that a reader of these files runs before it trusts a size or a name to memory. Each
// returns its result as an optional: for the size checks a filled one is the message to fail with,
// while for the include step an empty one is the failure and the message is in error. The limits
// are inclusive, so a text of exactly the limit passes.
std::optional<std::string> CoreFileTooLarge(std::string_view text, std::string_view fileName)
{
    if (text.size() <= kMaxCoreFileBytes)
        return std::nullopt;
    return std::string(fileName) + ": larger than " + std::to_string(kMaxCoreFileBytes) + " bytes";
}

std::string CoreLinePlace(std::string_view fileName, size_t lineNumber)
{
    return std::string(fileName) + " line " + std::to_string(lineNumber);
}

std::optional<std::string> CoreValueTooLong(size_t length, const std::string& where)
{
    if (length <= kMaxCoreValueBytes)
        return std::nullopt;
    return where + ": value longer than " + std::to_string(kMaxCoreValueBytes);
}

std::optional<std::string> ReadCoreInclude(const CoreIncludeReader& include, std::string_view name,
                                           const std::string& where, int& includes,
                                           std::string& error)
{
    if (!include) {
        error = where + ": includes are not allowed here";
        return std::nullopt;
    }
    if (name.empty() || name.find_first_of("/\\:") != std::string_view::npos || name == "." ||
        name == "..") {
        error = where + ": include name must be a plain file name";
        return std::nullopt;
    }
    // The caller keeps the counter for its whole read and it never goes down, so files that
    // include each other in a circle stop here.
    if (++includes > kMaxCoreIncludes) {
        error = where + ": more than " + std::to_string(kMaxCoreIncludes) + " includes";
        return std::nullopt;
    }
    std::string readError;
    auto text = include(name, readError);
    // The reader's own message gets the place of the include line in front.
    if (!text)
        error = where + ": " + readError;
    return text;
}

} // namespace QvPlatform
