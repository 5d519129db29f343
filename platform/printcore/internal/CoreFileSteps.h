// Bounded steps the GPD and PPD readers share: file size, line places, value size, includes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/printcore/internal/GpdReader.h"

namespace QvPlatform {

// A text naming the file when it is larger than kMaxCoreFileBytes; nothing when it fits.
[[nodiscard]] std::optional<std::string> CoreFileTooLarge(std::string_view text,
                                                          std::string_view fileName);

// "file line n", the place messages name.
[[nodiscard]] std::string CoreLinePlace(std::string_view fileName, size_t lineNumber);

// A text for where when a value is longer than kMaxCoreValueBytes; nothing when it fits.
[[nodiscard]] std::optional<std::string> CoreValueTooLong(size_t length, const std::string& where);

// The text of an included file, after the checks every reader applies: includes allowed, a
// plain file name (a path could reach any file), at most kMaxCoreIncludes in all (counted in
// includes). Nothing, with a text in error, when a check or the read fails.
[[nodiscard]] std::optional<std::string> ReadCoreInclude(const CoreIncludeReader& include,
                                                         std::string_view name,
                                                         const std::string& where, int& includes,
                                                         std::string& error);

} // namespace QvPlatform
