// Colour-text emphasis.
#include "render/text/TextEmphasis.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "render/base/RmPdev.h"
#include "render/graphics/RmBrush.h"
#include "render/settings/RmSettingNames.h"
#include "render/settings/RmSettings.h"
#include "render/xl/XlGeometry.h"
#include "render/xl/XlStateCache.h"
#include "platform/WinEng.h"

namespace Qvpf {

namespace {

// Decides whether a string is saturated red text on a straight line, and draws the mark for it.
// IsEmphasisRedText rejects blank strings, then strings whose glyphs share no line, then colours
// outside the red range. DrawRedTextEmphasis repeats none of these tests, so its caller must have
// made them. It uses the rows below for the hatched modes, picked by the mode less 1.
constexpr uint8_t kPatterns[2][8] = {
    {0x77, 0xFF, 0xDD, 0xFF, 0x77, 0xFF, 0xDD, 0xFF},
    {0x55, 0xFF, 0x55, 0xFF, 0x55, 0xFF, 0x55, 0xFF},
};
constexpr uint32_t kHatchResolution = 300;

// A string without character codes counts as blank and so is never emphasised.
bool Blank(const STROBJ* text)
{
    if (text->pwszOrg == nullptr)
        return true;
    for (ULONG i = 0; i < text->cGlyphs; ++i)
        if (text->pwszOrg[i] != u' ' && text->pwszOrg[i] != u'\x3000')
            return false;
    return true;
}

} // namespace

bool ColorToHls(uint32_t color, TextHls* hls)
{
    const int32_t r = (color >> 16) & 0xFF, g = (color >> 8) & 0xFF, b = color & 0xFF;
    const int32_t max = std::max({r, g, b}), min = std::min({r, g, b});
    // Half the sum of the extremes, rounded: pure red gives (255 * 255 + 255) / 510 = 128.
    const int32_t l = ((max + min) * 255 + 255) / 510;
    // A grey has no hue, and its zero range would be a divisor below. The output stays untouched.
    if (max == min)
        return false;
    const int32_t range = max - min;
    const int32_t s = l <= 127 ? (range * 255 + (max + min) / 2) / (max + min)
                               : (range * 255 + (510 - max - min) / 2) / (510 - max - min);
    // The distance from the strongest component, scaled to 42, about a sixth of the hue circle.
    // For 0xFF0020 blue gives 37 and green 42, so the hue is -5 and wraps to 250.
    auto delta = [&](int32_t c) { return ((max - c) * 42 + range / 2) / range; };
    int32_t h = 0;
    if (r == max)
        h = delta(b) - delta(g);
    else if (g == max)
        h = 85 + delta(r) - delta(b);
    else
        h = 170 + delta(g) - delta(r);
    if (h < 0)
        h += 255;
    if (h > 255)
        h -= 255;
    *hls = {h, l, s};
    return true;
}

int ClassifyGlyphLine(const STROBJ* text, uint32_t count, const GLYPHPOS* positions)
{
    // One glyph makes no line, so the caller skips this test for single-glyph strings.
    if (count < 2 || text == nullptr)
        return 0;
    if ((text->flAccel & SO_HORIZONTAL) != 0)
        return 1;
    if ((text->flAccel & SO_VERTICAL) != 0)
        return 2;
    if (positions == nullptr)
        return 0;
    const bool sameY = std::all_of(positions, positions + count,
                                   [&](const GLYPHPOS& p) { return p.ptl.y == positions[0].ptl.y; });
    // Glyphs that all sit on one point count as horizontal, because this test comes first.
    if (sameY)
        return 1;
    const bool sameX = std::all_of(positions, positions + count,
                                   [&](const GLYPHPOS& p) { return p.ptl.x == positions[0].ptl.x; });
    return sameX ? 2 : 0;
}

int IsEmphasisRedText(uint32_t color, STROBJ* text)
{
    if (text == nullptr || Blank(text))
        return 0;
    if (text->cGlyphs >= 2) {
        std::vector<GLYPHPOS> all;
        const GLYPHPOS* positions = text->pgp;
        // Without a position array the string is enumerated, and the batches are joined because
        // the line test needs all positions at once.
        if (positions == nullptr) {
            STROBJ_vEnumStart(text);
            for (bool more = true; more;) {
                ULONG count = 0;
                GLYPHPOS* run = nullptr;
                more = STROBJ_bEnum(text, &count, &run) != FALSE;
                if (count == 0 || run == nullptr)
                    break;
                all.insert(all.end(), run, run + count);
            }
            // Rewinds the string, so that a later enumeration starts at its first glyph again.
            STROBJ_vEnumStart(text);
            positions = all.data();
        }
        const auto count = positions == text->pgp ? text->cGlyphs : static_cast<ULONG>(all.size());
        if (ClassifyGlyphLine(text, count, positions) == 0)
            return 0;
    }
    TextHls hls;
    if (!ColorToHls(color & 0xFFFFFF, &hls))
        return 0;
    // Red lies at both ends of the hue circle, hence two ranges. Pure red, with hue 0, saturation
    // 255 and lightness 128, passes; 0x800000 fails with lightness 64.
    const bool red = hls.hue <= 8 || hls.hue >= 250;
    return red && hls.saturation >= 220 && hls.lightness >= 118 && hls.lightness <= 148 ? 1 : 0;
}

int DrawRedTextEmphasis(RmPdev* pdev, uint32_t mode, uint32_t color, STROBJ* text, FONTOBJ* font)
{
    if (pdev == nullptr || text == nullptr || font == nullptr)
        return 0;
    XFORMOBJ* xo = FONTOBJ_pxoGetXform(font);
    const IFIMETRICS* metrics = FONTOBJ_pifi(font);
    XFORML m{};
    if (xo == nullptr || metrics == nullptr || XFORMOBJ_iGetXform(xo, &m) == 0)
        return 0;
    const double em = metrics->fwdUnitsPerEm;
    const double p11 = em * m.eM11, p12 = em * m.eM12, p21 = em * -m.eM21, p22 = em * -m.eM22;
    // Text turned by a multiple of 90 degrees has zero terms here. Slanted upright text keeps a
    // zero too and still gets its mark.
    if (p11 != 0 && p12 != 0 && p21 != 0 && p22 != 0)
        return 1; // rotated text gets no mark
    if (WriteXlNullPen(pdev) != 0)
        return 0;
    const RECTL& r = text->rclBkGround;
    if (mode == kEmphasisBar) {
        const bool horizontal = p12 == 0 || p21 == 0;
        const int32_t extent = horizontal ? std::abs(r.bottom - r.top) : std::abs(r.right - r.left);
        // A twentieth of the text's extent, rounded: 100 gives a width of 5. With the bottom at
        // 100 the bar runs from 97 to 102, across the edge.
        const int32_t w = ((extent * 10 / 20) + 5) / 10;
        const int32_t from = (horizontal ? r.bottom : r.right) - w / 2 - w % 2;
        const int32_t to = (horizontal ? r.bottom : r.right) + w / 2;
        if (WriteXlSetFillMode(pdev, 1) != 0)
            return 0;
        const int written = horizontal ? WriteXlRectangle(pdev, r.left, from, r.right, to)
                                       : WriteXlRectangle(pdev, from, r.top, to, r.bottom);
        return written == 0 ? 1 : 0;
    }
    // An unknown mode counts as done, so the text call does not fail over it.
    if (mode != 1 && mode != 2)
        return 1;
    const auto saved =
        static_cast<uint32_t>(GetRmSettingValue(pdev, kRmSettingPatternResolution, kRmTypeUInt16));
    (void)SetRmSetting(kRmSettingPatternResolution, pdev, kHatchResolution);
    // One-bit rows padded to 4 bytes.
    uint8_t rows[8 * 4] = {};
    // Eight pixels fill one byte; the other three of each row are padding.
    for (int y = 0; y < 8; ++y)
        rows[y * 4] = kPatterns[mode - 1][y];
    const BrushColor ink = BrushColorOf(color);
    const int defined = WriteMonoPatternBrush(pdev, kBrushTargetBrush, kPatternTransparent, ink,
                                              ink, nullptr, 8, 8, rows, true);
    (void)SetRmSetting(kRmSettingPatternResolution, pdev, saved);
    // Tested only after the saved resolution is back, so a failed brush does not leave the setting
    // changed.
    if (defined != 0)
        return 0;
    return WriteXlRectangle(pdev, r.left, r.top, r.right, r.bottom) == 0 ? 1 : 0;
}

} // namespace Qvpf
