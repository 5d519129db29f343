// The finishing codes that the output-bin rules compare, seen on the physical sheet.
#pragma once

#include <cstdint>
#include <string>

#include "core/util/ISettingsQuery.h"

namespace Qvpf {

// "Portrait" or "Landscape": the page's orientation for the N-up options "None", "4Up", "9Up"
// and "16Up", the turned one for every other N-up option.
[[nodiscard]] std::string GetSheetOrientation(ISettingsQuery& settings);

// Positions numbered clockwise from 1 left to 8 bottom-left; 0 no staple, 9 and 10 mixed sizes
// (one staple, other kinds), 11 bi-fold with staples, 12-15 the edges of other staple kinds.
[[nodiscard]] uint16_t GetStapleCode(ISettingsQuery& settings);
// 0 none, edges 1 left, 2 top, 3 right, 4 bottom, 5 mixed sizes.
[[nodiscard]] uint16_t GetPunchCode(ISettingsQuery& settings);
// 0 none, 1 Z-fold of half a sheet, 2 Z tri-fold, 3 C tri-fold, 4 bi-fold, 5 bi-fold of several
// sheets, 6 Z-fold of half a sheet with mixed sizes.
[[nodiscard]] uint16_t GetFoldCode(ISettingsQuery& settings);
// 0 none, 1-9 the crease kinds from "BiFold" to "5FoldAccordionFold".
[[nodiscard]] uint16_t GetCreaseCode(ISettingsQuery& settings);

} // namespace Qvpf
