// Poster cutting marks.
#include "render/xl/XlPosterMarks.h"

#include "render/base/RmPdev.h"
#include "render/layout/RmPlacement.h"
#include "render/settings/RmSettingNames.h"
#include "render/settings/RmSettings.h"
#include "render/xl/XlPageWriter.h"
#include "render/xl/XlStateCache.h"

namespace Qvpf {

namespace {

// Draws the dashed black cutting marks of a poster sheet just inside the edges of its printable
// area. DrawPosterMarks turns the sheet's measures into dots, sets a page matrix with its origin
// at a corner of that area, lets SetMarkPen prepare the pen and writes the marks as single lines.
// A failed step is remembered but does not stop the rest, so the page matrix and the state cache
// are still put back.
constexpr uint16_t kDefaultResolution = 600;
constexpr uint8_t kRoundStyle = 1;
constexpr uint8_t kRopSource = 0xF0;
constexpr float kMarkLength = 100; // 0.1 mm

// A quarter point in whole dots at the resolution.
int32_t QuarterPoint(uint16_t resolution)
{
    // The fraction is cut off: 600 gives 2.08 and so 2 dots. A resolution of 0 counts as 600.
    return static_cast<int32_t>((resolution != 0 ? resolution : kDefaultResolution) * 0.25 / 72);
}

float Dots(const RmLayoutState& layout, float value, bool horizontal)
{
    float out = 0;
    (void)TenthMmToDots(&layout, &out, value, horizontal);
    return out;
}

} // namespace

int SetMarkPen(RmPdev* pdev, int32_t penX, int32_t penY)
{
    if (pdev == nullptr)
        return -1;
    const auto resolution =
        static_cast<uint16_t>(GetRmSettingValue(pdev, kRmSettingResolution, kRmTypeInt16));
    // At a resolution of 600 this gives dashes of 40 dots with gaps of 10.
    const uint16_t dash[] = {static_cast<uint16_t>(resolution / 15),
                             static_cast<uint16_t>(resolution / 60)};
    // The mean of both pen sizes, with a half rounded up: 2 and 3 give 3.
    const auto width = static_cast<uint16_t>((penX + penY + 1) / 2);
    return WriteXlSetPenWidth(pdev, width) == 0 && WriteXlSetLineJoin(pdev, kRoundStyle) == 0 &&
                   WriteXlSetLineCap(pdev, kRoundStyle) == 0 &&
                   WriteXlSetLineDash(pdev, 2, dash, 0) == 0 && WriteXlNullBrush(pdev) == 0 &&
                   WriteXlSetRop(pdev, kRopSource) == 0 &&
                   WriteXlSetColorSpace(pdev, kXlRgb) == 0 && WriteXlPenRgb(pdev, 0, 0, 0) == 0
               ? 0
               : -1;
}

int DrawPosterMarks(RmPdev* pdev)
{
    if (pdev == nullptr)
        return -1;
    const RmLayoutState& l = pdev->layout;
    const PageGeometry& sheet = l.physicalPage;
    const bool landscape = l.orientation == 1;
    const float left = Dots(l, sheet.centredLeft, true);
    const float top = Dots(l, sheet.centredTop, false);
    const float width = Dots(l, sheet.printableWidth, true);
    const float length = Dots(l, sheet.printableHeight, false);
    // The marks are drawn in the printable area of the sheet as the page is turned on it; the
    // stored matrix must not swallow the matrix written here.
    const uint32_t compare = pdev->pageState.ctm.valid;
    pdev->pageState.ctm.valid = 0;
    // In landscape the origin is the lower left corner of the area and x runs up the sheet, which
    // is why X and Y below swap width and length.
    const RmMatrix frame =
        landscape ? RmMatrix{0, -1, 1, 0, left, top + length} : RmMatrix{1, 0, 0, 1, left, top};
    bool ok = SetPageCtm(&pdev->pageState, frame) == 0;
    ok = WriteXlSetClipToPage(pdev) == 0 && ok;

    const auto X = static_cast<int32_t>(landscape ? length : width);
    const auto Y = static_cast<int32_t>(landscape ? width : length);
    // In landscape x lies along the sheet's vertical, so the axis used for the conversion is
    // swapped as well.
    const auto g = static_cast<int32_t>(Dots(l, kMarkLength, !landscape));
    const auto h = static_cast<int32_t>(Dots(l, kMarkLength, landscape));
    const int32_t t = QuarterPoint(l.resolutionX);
    const int32_t u = QuarterPoint(l.resolutionY);
    ok = SetMarkPen(pdev, t, u) == 0 && ok;
    // Half the pen size rounded up: 2 gives 1 and 3 gives 2. Inset by this much, a stroke centred
    // on the line stays inside the area.
    const auto v = static_cast<int32_t>((t + 1.999) * 0.5);
    const auto w = static_cast<int32_t>((u + 1.999) * 0.5);
    const int32_t bottom = Y - w;
    const int32_t right = X - v;
    const struct
    {
        int32_t x1, y1, x2, y2;
    } marks[] = {
        {v, bottom, v + g, bottom},
        {v, bottom, v, bottom - h},
        {v, w, v + g, w},
        {v, w, v, w + h},
        {right, bottom, right - g, bottom},
        {right, bottom, right, bottom - h},
        {right, w, right - g, w},
        {right, w, right, w + h},
        {X / 2 - g / 2, bottom, X / 2 + g / 2, bottom},
        {X / 2 - g / 2, w, X / 2 + g / 2, w},
        {v, Y / 2 + h / 2, v, Y / 2 - h / 2},
        {right, Y / 2 + h / 2, right, Y / 2 - h / 2},
    };
    for (const auto& m : marks)
        ok = WriteXlLine(pdev, m.x1, m.y1, m.x2, m.y2) == 0 && ok;

    // Must come before valid is restored: while it is 0 the matrix is written without a
    // comparison.
    ok = SetPageCtm(&pdev->pageState, RmMatrix{}) == 0 && ok;
    pdev->pageState.ctm.valid = compare;
    ok = ResetXlStateCache(pdev) == 0 && ok;
    return ok ? 0 : -1;
}

} // namespace Qvpf
