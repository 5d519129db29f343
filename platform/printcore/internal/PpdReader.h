// Reads a PPD file, the PostScript core's description, into a core description.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/printcore/internal/GpdReader.h"
#include "platform/printcore/internal/PrintCoreDescription.h"

namespace QvPlatform {

// The subset the helper interfaces answer: *OpenUI/*CloseUI (and the JCL forms) with their
// options, translations and *Default entries, *OpenGroup/*CloseGroup, *PaperDimension,
// *ImageableArea, *CustomPageSize, *ParamCustomPageSize, *HWMargins, *UIConstraints,
// *LanguageEncoding, *Include, and every other main keyword as a base attribute (first value).
// Nothing, with a text naming the file and line, for a file that breaks the syntax or a bound.
[[nodiscard]] std::optional<CCoreDescription> ReadPpd(std::string_view text,
                                                      std::string_view fileName,
                                                      const CoreIncludeReader& include,
                                                      std::string& error);

} // namespace QvPlatform
