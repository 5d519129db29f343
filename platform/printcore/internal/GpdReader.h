// Reads a GPD file, the Unidrv core's description, into a core description.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/printcore/internal/PrintCoreDescription.h"

namespace QvPlatform {

// The text of an included file by its name (a plain file name beside the including one);
// nothing, with a text in error, when it cannot be read. An empty function refuses includes.
using CoreIncludeReader =
    std::function<std::optional<std::string>(std::string_view name, std::string& error)>;

// The subset the helper interfaces answer: *Feature: and *Option: entries with *Name:,
// *DefaultOption:, *PageDimensions:, *PrintableOrigin:, *PrintableArea:, *MinSize:, *MaxSize:,
// *Constraints:; *InvalidCombination:, *MasterUnits:, *TTFS: font substitutions, *Include:.
// Other entries are skipped with their blocks. Nothing, with a text naming the file and line,
// for a file that breaks the syntax or a bound.
// ReadGpd before FinishCoreDescription: what the file itself declares, and its constraints as
// written.
[[nodiscard]] std::optional<CCoreParts> ReadGpdParts(std::string_view text,
                                                     std::string_view fileName,
                                                     const CoreIncludeReader& include,
                                                     std::string& error);
[[nodiscard]] std::optional<CCoreDescription> ReadGpd(std::string_view text,
                                                      std::string_view fileName,
                                                      const CoreIncludeReader& include,
                                                      std::string& error);

} // namespace QvPlatform
