// Saturated red text marked for paper: a bar under it (beside it when vertical) or a hatched
// background, and printed black in monochrome jobs.
#pragma once

#include <cstdint>

#include "platform/WinDdi.h"

namespace Qvpf {

struct RmPdev;

// Emphasis modes of the job: 0 off, 1 and 2 hatched backgrounds, 3 bar.
inline constexpr uint32_t kEmphasisOff = 0;
inline constexpr uint32_t kEmphasisBar = 3;

// Hue, lightness and saturation on 0 to 255 of a 0x00RRGGBB colour; false for a grey.
struct TextHls
{
    int32_t hue = 0, lightness = 0, saturation = 0;
};
[[nodiscard]] bool ColorToHls(uint32_t color, TextHls* hls);

// 1 when the call's text is saturated red on a line: not blank, and horizontal or vertical.
[[nodiscard]] int IsEmphasisRedText(uint32_t color, STROBJ* text);
// 0 neither, 1 horizontal, 2 vertical.
[[nodiscard]] int ClassifyGlyphLine(const STROBJ* text, uint32_t count, const GLYPHPOS* positions);
// The mark of `mode` around the string's background; rotated text gets none. 1 done or not
// needed, 0 failure.
[[nodiscard]] int DrawRedTextEmphasis(RmPdev* pdev, uint32_t mode, uint32_t color, STROBJ* text,
                                      FONTOBJ* font);

} // namespace Qvpf
