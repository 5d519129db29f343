// A short text summary of a device description, for host programs and logs.
#pragma once

#include <string>
#include <vector>

#include "core/description/CDeviceDescription_PlugIn.h"

namespace Qvpf {

// One line each for the identity entries the description has (`*Product:`, `*ModelID:`,
// `*RegSubKey:`, `*DXDSpecVersion:`), a line with the number of features, then one line per
// top-level `*Feature:` in description order: "  <feature>: default <option>; options <a>, <b>"
// (the default is the `*DefaultOption:` value, else the first option; "options" is left out
// for a feature without `*Option:` entries). UTF-8 text without line ends.
[[nodiscard]] std::vector<std::string>
SummarizeDescription(const CDeviceDescription_PlugIn& description);

} // namespace Qvpf
