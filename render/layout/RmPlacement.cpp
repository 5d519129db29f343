// Page placement matrices and cell rectangles.
#include "render/layout/RmPlacement.h"

#include <algorithm>
#include <cmath>

#include "render/layout/RmBookletPlacement.h"
#include "render/layout/RmJobLayout.h"

namespace Qvpf {

namespace {

// One cell of the sheet area in dots; low is the edge nearer sheetAreaTop and high the one nearer
// sheetAreaBottom.
struct CCell
{
    float left = 0, right = 0, low = 0, high = 0;
};

RmMatrix Translation(float x, float y)
{
    return {1, 0, 0, 1, x, y};
}

// Appends next, so it acts on the result of m. The order of the Concat calls in a function is
// therefore the order in which a point passes through the steps.
void Concat(RmMatrix& m, const RmMatrix& next)
{
    const RmMatrix a = m;
    (void)ConcatMatrix(&m, &a, &next);
}

// A zero resolution gives 0, because TenthMmToDots then leaves the preset value alone.
float Dots(const RmLayoutState& layout, float value, bool horizontal)
{
    float out = 0;
    (void)TenthMmToDots(&layout, &out, value, horizontal);
    return out;
}

bool IsTwoUpBooklet(const RmLayoutState& layout)
{
    return layout.bookletTwoUp != 0;
}

// The code works as three bits: 1 fills column by column instead of row by row, 2 counts the
// columns from the right, 4 counts the rows from the sheetAreaBottom side. With 2 columns and 3
// rows, index 3 under code 5 gives column 3 / 3 = 1 and row 3 - 1 - 0 = 2.
CCell CellRect(const RmLayoutParams& p, int code, int index)
{
    const int columns = std::max<int>(p.nupColumns, 1);
    const int rows = std::max<int>(p.nupRows, 1);
    // An index past the last cell wraps round to the first, so a cell number above the cell count
    // still gets a rectangle.
    const int j = index % (columns * rows);
    int m = 0;
    int o = 0;
    switch (code) {
    case 0:
        m = j % columns, o = j / columns;
        break;
    case 1:
        m = j / rows, o = j % rows;
        break;
    case 2:
        m = columns - 1 - j % columns, o = j / columns;
        break;
    case 3:
        m = columns - 1 - j / rows, o = j % rows;
        break;
    case 4:
        m = j % columns, o = rows - 1 - j / columns;
        break;
    case 5:
        m = j / rows, o = rows - 1 - j % rows;
        break;
    case 6:
        m = columns - 1 - j % columns, o = rows - 1 - j / columns;
        break;
    default:
        m = columns - 1 - j / rows, o = rows - 1 - j % rows;
        break;
    }
    const float w = (p.sheetAreaRight - p.sheetAreaLeft) / static_cast<float>(columns);
    const float h = (p.sheetAreaBottom - p.sheetAreaTop) / static_cast<float>(rows);
    return {p.sheetAreaLeft + static_cast<float>(m) * w,
            p.sheetAreaLeft + static_cast<float>(m + 1) * w,
            p.sheetAreaTop + static_cast<float>(o) * h,
            p.sheetAreaTop + static_cast<float>(o + 1) * h};
}

// The largest scale at which the whole page area fits the cell. The swaps first bring both sizes
// to the same axes; a 4000 x 6000 page in a 3000 x 3000 cell then gives min(0.75, 0.5) = 0.5.
float FitScaleToCell(const RmLayoutParams& p, const CCell& r)
{
    if (p.fixedScaleOn)
        return 1;
    float a = std::fabs(p.pageAreaRight - p.pageAreaLeft);
    float b = std::fabs(p.pageAreaBottom - p.pageAreaTop);
    if (p.orientation != 1)
        std::swap(a, b);
    float c = std::fabs(r.right - r.left);
    float f = std::fabs(r.high - r.low);
    if (p.landscapeSetting == p.sheetTurned)
        std::swap(c, f);
    // An empty page area cannot be divided by, so it is placed unscaled.
    if (a <= 0 || b <= 0)
        return 1;
    return std::min(c / a, f / b);
}

// The page's offset inside its cell for the alignment code.
RmMatrix AlignInCell(const RmLayoutParams& p, float k, float z, int side)
{
    int q = p.alignment;
    const bool turned = p.sheetTurned != 0;
    // Side 2 is the back of the sheet. Codes 0-3 are corners, and the flip mirrors the corner
    // across x for duplex mode 2 and across y for mode 1. Because the turned table lists the
    // corners in another order, the same mirroring needs the other formula there. Code 4, the
    // centre, needs no mirroring.
    if (side == 2 && q >= 0 && q <= 3) {
        const bool leftRight = (p.duplexMode == 2 && !turned) || (p.duplexMode == 1 && turned);
        const bool topBottom = (p.duplexMode == 2 && turned) || (p.duplexMode == 1 && !turned);
        if (leftRight)
            q ^= 1;
        else if (topBottom)
            q = 3 - q;
    }
    struct CFactor
    {
        float x, y;
    };
    // The factors say how much of the leftover space to move by. An unturned page is anchored at
    // the high edge of its cell and can only move back toward low, hence the negative y; a turned
    // page is anchored at the low edge and moves forward. These signs must match the anchors used
    // in ComputeCellMatrix.
    constexpr CFactor kNotTurned[] = {{0, 0}, {1, 0}, {1, -1}, {0, -1}, {1, -1}};
    constexpr CFactor kTurned[] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {1, 1}};
    if (q < 0 || q > 4)
        q = 0;
    const CFactor factor = turned ? kTurned[q] : kNotTurned[q];
    const float xExtent =
        p.orientation == 1 ? p.pageAreaBottom - p.pageAreaTop : p.pageAreaRight - p.pageAreaLeft;
    const float yExtent =
        p.orientation == 1 ? p.pageAreaRight - p.pageAreaLeft : p.pageAreaBottom - p.pageAreaTop;
    const float pw = xExtent * z;
    const float ph = yExtent * z;
    const float columns = std::max<float>(p.nupColumns, 1);
    const float rows = std::max<float>(p.nupRows, 1);
    // The cell size minus the page size after zoom z and fit scale k. It turns negative when the
    // page is larger than its cell, as a zoom above 100 can cause, and the offset then reverses
    // direction.
    const float leftoverX =
        (p.sheetAreaRight - p.sheetAreaLeft) / columns - (p.cellsTurned ? ph : pw) * k;
    const float leftoverY =
        (p.sheetAreaBottom - p.sheetAreaTop) / rows - (p.cellsTurned ? pw : ph) * k;
    float dx = factor.x * leftoverX;
    float dy = factor.y * leftoverY;
    // The centre takes half of the leftover: 200 by 100 dots on an unturned sheet moves the page
    // by (100, -50).
    if (q == 4) {
        dx /= 2;
        dy /= 2;
    }
    return Translation(dx, dy);
}

// Keeps the shift amount free at the sheet edge the layout names.
void ApplyMarginShift(RmLayoutParams& p, int side)
{
    int edge = p.marginShiftEdge;
    float amount = p.shiftFront;
    // On the back the named edge changes sides with the paper: duplex mode 2 exchanges edges 1 and
    // 2, mode 1 exchanges 3 and 4, in line with the corner mirroring in AlignInCell.
    if (side == 2 && p.duplexMode != 0) {
        amount = p.shiftBack;
        if ((edge == 1 || edge == 2) && p.duplexMode == 2)
            edge = 3 - edge;
        else if ((edge == 3 || edge == 4) && p.duplexMode == 1)
            edge = 7 - edge;
    }
    switch (edge) {
    case 1:
        // The area moves only if it starts closer to the edge than the amount. Without fitToPaper
        // both sides move and the width is kept; with it only this side moves, so the area narrows
        // and FitScaleToCell returns a smaller scale.
        if (amount > p.sheetAreaLeft) {
            const float moved = amount - p.sheetAreaLeft;
            p.sheetAreaLeft = amount;
            if (!p.fitToPaper)
                p.sheetAreaRight += moved;
        }
        if (p.fitToPaper)
            p.sheetAreaRight -= p.shrinkAmount;
        break;
    case 2: {
        // g is the space still lacking at the far edge: width 5000, right side at 4900 and amount
        // 150 give 50, so the right side moves to 4850. A g of 0 or less means there is already
        // room.
        const float g = amount - p.sheetWidth + p.sheetAreaRight;
        if (g > 0) {
            p.sheetAreaRight -= g;
            if (!p.fitToPaper)
                p.sheetAreaLeft -= g;
        }
        if (p.fitToPaper)
            p.sheetAreaLeft += p.shrinkAmount;
        break;
    }
    case 3: {
        const float g = amount - p.sheetLength + p.sheetAreaBottom;
        if (g > 0) {
            p.sheetAreaBottom -= g;
            if (!p.fitToPaper)
                p.sheetAreaTop -= g;
        }
        break;
    }
    case 4:
        if (amount > p.sheetAreaTop) {
            const float moved = amount - p.sheetAreaTop;
            p.sheetAreaTop = amount;
            if (!p.fitToPaper)
                p.sheetAreaBottom += moved;
        }
        break;
    default:
        break;
    }
}

// Moves the sheet area without changing its size. In the second branch the shift itself is turned
// by a quarter: x = 10, y = 20 moves left and right by -20 and top and bottom by +10. The cell
// counts 2, 8 and 32 reverse the choice made from landscapeSetting.
void ApplyImageShift(RmLayoutParams& p)
{
    bool toSide = p.landscapeSetting == 0;
    if (p.nupCells == 2 || p.nupCells == 8 || p.nupCells == 32)
        toSide = !toSide;
    const float x = p.imageShiftX;
    const float y = p.imageShiftY;
    if (toSide) {
        p.sheetAreaLeft += x, p.sheetAreaRight += x;
        p.sheetAreaTop += y, p.sheetAreaBottom += y;
    } else {
        p.sheetAreaLeft -= y, p.sheetAreaRight -= y;
        p.sheetAreaTop += x, p.sheetAreaBottom += x;
    }
}

// A two-up booklet places its pages on page-sized halves of the turned sheet. A layer drawn
// over the sheet (stamp, header and footer, frames) covers a whole half, without margins.
void PrepareTwoUpBooklet(uint32_t layers, RmLayoutParams& p, const RmLayoutState& l,
                         uint32_t pagesDone)
{
    const bool layer = (layers & (kLayerStamp | kLayerHeaderFooter | kLayerEndOfSheet)) != 0;
    const uint16_t dpi = l.resolutionX;
    RmFloatRect cell;
    RmFloatSize size;
    // Only these layers replace the page size and area; for other content the values already
    // computed by PrepareLayoutParams stay.
    if (layer) {
        ComputeTwoUpCell(dpi, l.physicalPage, l.logicalPage.centredLeft, l.logicalPage.centredTop,
                         0, 0, false, &cell, &size);
        if (l.orientation == 1) {
            p.pageWidth = size.height, p.pageHeight = size.width;
            p.pageAreaLeft = cell.y0, p.pageAreaTop = cell.x0;
            p.pageAreaRight = cell.y1, p.pageAreaBottom = cell.x1;
        } else {
            p.pageWidth = size.width, p.pageHeight = size.height;
            p.pageAreaLeft = cell.x0, p.pageAreaTop = cell.y0;
            p.pageAreaRight = cell.x1, p.pageAreaBottom = cell.y1;
        }
    }
    // Margins need creepMarginOn plus at least one of the binding and creep switches. With creep
    // alone the binding margin is still passed on, while creep is passed only when creepOn is set.
    const bool margins = (l.bindingMarginOn || l.creepOn) && l.creepMarginOn && !layer;
    const float binding = margins ? l.bindingMargin : 0;
    const float creep = margins && l.creepOn ? l.creepMargin : 0;
    ComputeTwoUpCell(dpi, l.physicalPage, l.physicalPage.centredLeft, l.physicalPage.centredTop,
                     binding, creep, true, &cell, &size);
    // From here the sheet fields describe one half instead of the whole sheet, so later cell and
    // flip calculations work within that half.
    p.sheetWidth = size.width, p.sheetLength = size.height;
    p.sheetAreaLeft = cell.x0, p.sheetAreaTop = cell.y0;
    p.sheetAreaRight = cell.x1, p.sheetAreaBottom = cell.y1;
    // Finished sheets, rounded down: 5 pages at 2 cells give 2. The lower bound of 1 prevents a
    // division by zero.
    const uint32_t sheets = pagesDone / std::max<uint32_t>(l.nupCells, 1);
    p.alignment = BookletRotationQuadrant(sheets, l.sheetTurned, p.alignment);
}

} // namespace

// Points are row vectors, x' = a*x + c*y + e and y' = b*x + d*y + f, so the product applies a
// first and b second. Both inputs are copied before the first write, which lets out be the same
// matrix as a or b.
int ConcatMatrix(RmMatrix* out, const RmMatrix* a, const RmMatrix* b)
{
    if (out == nullptr || a == nullptr || b == nullptr)
        return -1;
    const RmMatrix A = *a;
    const RmMatrix B = *b;
    out->a = A.a * B.a + A.b * B.c;
    out->b = A.a * B.b + A.b * B.d;
    out->c = A.c * B.a + A.d * B.c;
    out->d = A.c * B.b + A.d * B.d;
    out->e = A.e * B.a + A.f * B.c + B.e;
    out->f = A.e * B.b + A.f * B.d + B.f;
    return 0;
}

int SetIdentityMatrix(RmMatrix* m)
{
    if (m == nullptr)
        return -1;
    *m = RmMatrix{};
    return 0;
}

// The shift happens in the coordinates that m takes as input, so m scales and turns it: with a
// pure scale of 2, a shift of (10, 0) adds 20 to e.
int TranslateBefore(RmMatrix* m, float x, float y)
{
    if (m == nullptr)
        return -1;
    const RmMatrix t = Translation(x, y);
    return ConcatMatrix(m, &t, m);
}

int FlipBefore(RmMatrix* m)
{
    if (m == nullptr)
        return -1;
    const RmMatrix flip{1, 0, 0, -1, 0, 0};
    return ConcatMatrix(m, &flip, m);
}

// Turns the input of m about its own origin; 90 takes (x, y) to (-y, x). Any other angle, 0 and
// 360 included, returns -1 and leaves m unchanged.
int TurnBefore(RmMatrix* m, int degrees)
{
    if (m == nullptr)
        return -1;
    RmMatrix turn;
    switch (degrees) {
    case 90:
        turn = {0, 1, -1, 0, 0, 0};
        break;
    case 180:
        turn = {-1, 0, 0, -1, 0, 0};
        break;
    case 270:
        turn = {0, -1, 1, 0, 0, 0};
        break;
    default:
        return -1;
    }
    return ConcatMatrix(m, &turn, m);
}

// There are 254 tenths of a millimetre to the inch: 2100 at 600 dpi is about 4960.6 dots. A zero
// resolution still returns 0 but does not write out, so the caller must preset it.
int TenthMmToDots(const RmLayoutState* layout, float* out, float value, bool horizontal)
{
    if (layout == nullptr || out == nullptr)
        return -1;
    const uint16_t resolution = horizontal ? layout->resolutionX : layout->resolutionY;
    if (resolution != 0)
        *out = value * static_cast<float>(resolution) / 254.0f;
    return 0;
}

int PrepareLayoutParams(uint32_t layers, RmLayoutParams* params, const RmLayoutState* layout,
                        uint32_t pagesDone)
{
    if (params == nullptr || layout == nullptr)
        return -1;
    const RmLayoutState& l = *layout;
    RmLayoutParams& p = *params;
    // Clears whatever the caller left in the record, so fields not assigned below hold their
    // defaults.
    p = RmLayoutParams{};
    const PageGeometry& page = l.logicalPage;
    p.orientation = static_cast<int32_t>(l.orientation);
    const float left = Dots(l, page.centredLeft, true);
    const float top = Dots(l, page.centredTop, false);
    const float width = Dots(l, page.paperWidth, true);
    const float height = Dots(l, page.paperHeight, false);
    const float right = left + Dots(l, page.printableWidth, true);
    const float bottom = top + Dots(l, page.printableHeight, false);
    // Orientation 1 exchanges the page's axes; the sheet fields below are taken without such an
    // exchange.
    if (l.orientation == 1) {
        p.pageWidth = height, p.pageHeight = width;
        p.pageAreaLeft = top, p.pageAreaTop = left;
        p.pageAreaRight = bottom, p.pageAreaBottom = right;
    } else {
        p.pageWidth = width, p.pageHeight = height;
        p.pageAreaLeft = left, p.pageAreaTop = top;
        p.pageAreaRight = right, p.pageAreaBottom = bottom;
    }
    const PageGeometry& sheet = l.physicalPage;
    p.sheetWidth = Dots(l, sheet.paperWidth, true);
    p.sheetLength = Dots(l, sheet.paperHeight, false);
    p.sheetAreaLeft = Dots(l, sheet.centredLeft, true);
    p.sheetAreaTop = Dots(l, sheet.centredTop, false);
    p.sheetAreaRight = p.sheetAreaLeft + Dots(l, sheet.printableWidth, true);
    p.sheetAreaBottom = p.sheetAreaTop + Dots(l, sheet.printableHeight, false);

    p.bindingEdge = l.bindingEdge;
    p.zoomOn = l.zoomOn;
    p.zoomPercent = l.zoomPercent;
    p.fixedScaleOn = l.fixedScaleOn;
    p.scaleX = l.scaleX;
    p.scaleY = l.scaleY;
    p.landscapeSetting = l.landscapeSetting;
    p.duplexMode = l.duplexMode;
    p.nupOrder = l.nupOrder;
    p.nupCells = l.nupCells;
    p.cellsTurned = l.cellsTurned;
    p.nupColumns = l.nupColumns;
    p.nupRows = l.nupRows;
    p.sheetTurned = l.sheetTurned;
    p.marginShiftEdge = l.marginShiftEdge;
    p.shiftFront = Dots(l, l.shiftFront, true);
    p.shiftBack = Dots(l, l.shiftBack, true);
    p.fitToPaper = l.fitToPaper;
    p.alignment = static_cast<int32_t>(l.alignment);
    p.marginLeft = Dots(l, page.marginLeft, true);
    p.marginRight = Dots(l, page.marginRight, true);
    p.marginTop = Dots(l, page.marginTop, false);
    p.marginBottom = Dots(l, page.marginBottom, false);
    p.userMargins = l.userMargins;
    p.imageShiftMode = l.imageShiftMode;
    p.imageShiftX = Dots(l, l.imageShiftX, true);
    p.imageShiftY = Dots(l, l.imageShiftY, false);
    // Must come last: it overwrites the sheet area, the alignment and, for some layers, the page
    // area set above.
    if (IsTwoUpBooklet(l))
        PrepareTwoUpBooklet(layers, p, l, pagesDone);
    return 0;
}

// Yields the fill code that CellRect decodes. A single cell or an unknown order gives 4; with one
// cell every code leads to the same place.
int CellOrderCode(uint16_t nupCells, int32_t nupOrder, uint32_t sheetTurned)
{
    if (nupOrder < 0 || nupOrder > 6 || nupCells <= 1)
        return 4;
    const bool turned = sheetTurned != 0;
    if (nupCells == 2) {
        // Two cells use only codes 1 and 5, which differ in the end the rows are counted from, and
        // turning the sheet exchanges them.
        constexpr int kTurned[] = {5, 1, 5, 1, 1, 5, 5};
        constexpr int kNotTurned[] = {1, 5, 1, 5, 5, 1, 1};
        return turned ? kTurned[nupOrder] : kNotTurned[nupOrder];
    }
    // Orders 0-2 have no placement of their own with four or more cells: rows from the first.
    constexpr int kTurned[] = {0, 0, 0, 1, 0, 5, 4};
    // With four or more cells, order 4 gives code 5 on an unturned sheet and 0 on a turned one.
    constexpr int kNotTurned[] = {0, 0, 0, 4, 5, 6, 7};
    return turned ? kTurned[nupOrder] : kNotTurned[nupOrder];
}

// Takes a page point through the margins, the optional half turn, the page's own turn and zoom,
// the cell and the alignment. cellNumber counts from 1 and side is 1 or 2. The optional rect
// receives the cell itself, not the scaled page inside it. On failure neither output is written.
int ComputeCellMatrix(RmMatrix* matrix, const RmLayoutParams* params, int cellNumber, int side,
                      RmCellRect* rect)
{
    if (matrix == nullptr || params == nullptr || cellNumber < 1)
        return -1;
    // The shifts below change the sheet area, so they work on a copy and the caller's record stays
    // reusable for other cells.
    RmLayoutParams p = *params;
    RmMatrix m;
    const bool landscape = p.orientation == 1;
    const float d = landscape ? p.marginLeft : p.marginTop;
    const float c = landscape ? p.marginBottom : p.marginLeft;
    Concat(m, Translation(c - p.pageAreaLeft, p.pageHeight - p.pageAreaBottom - d));
    // Both shifts must precede CellRect, which divides the sheet area as it stands at that moment.
    if (p.marginShiftEdge != 0)
        ApplyMarginShift(p, side);
    if (p.imageShiftMode != 0)
        ApplyImageShift(p);
    // A half turn about the centre of the page area, which therefore keeps its place: with sides
    // at 100 and 4900, x = 100 goes to 4900.
    if (p.bindingEdge == 3 || (p.bindingEdge == 1 && p.orientation == 1) ||
        (p.bindingEdge == 2 && p.orientation == 0))
        Concat(m,
               {-1, 0, 0, -1, p.pageAreaRight + p.pageAreaLeft, p.pageAreaTop + p.pageAreaBottom});
    const float z = p.zoomOn ? static_cast<float>(p.zoomPercent) / 100.0f : 1.0f;

    // Each of the three variants puts the page area against the origin with x from 0 upward and y
    // from 0 downward. The cell placement below relies on this common position.
    RmMatrix n = Translation(-p.pageAreaLeft, -p.pageAreaBottom);
    if (p.landscapeSetting == 0 && p.orientation == 1)
        n = {0, 1, -1, 0, p.pageAreaBottom, -p.pageAreaRight};
    else if (p.landscapeSetting == 1 && p.orientation == 0)
        n = {0, -1, 1, 0, -p.pageAreaTop, p.pageAreaLeft};
    // The translation is scaled too, so the corner at the origin stays there under any zoom.
    n.a *= z, n.b *= z, n.c *= z, n.d *= z, n.e *= z, n.f *= z;

    const int code = CellOrderCode(p.nupCells, p.nupOrder, p.sheetTurned);
    const CCell r = CellRect(p, code, cellNumber - 1);
    const float k = FitScaleToCell(p, r);
    // An unturned page starts at (left, high) and extends toward low. The turned matrix maps the
    // negative y range to positive x, so the page starts at (left, low) instead.
    if (p.sheetTurned)
        Concat(n, {0, k, -k, 0, r.left, r.low});
    else
        Concat(n, {k, 0, 0, k, r.left, r.high});
    Concat(m, n);
    Concat(m, AlignInCell(p, k, z, side));
    *matrix = m;
    // Outside geometry can put a cell past any int: its edges stop at the int range.
    const auto edge = [](float v) {
        constexpr float kLimit = 2147483520.0f; // the largest float below 2^31
        // The comparison of v with itself catches NaN, which clamp would let through to the cast.
        return static_cast<int32_t>(v != v ? 0.0f : std::clamp(v, -kLimit, kLimit));
    };
    // The y values are measured from the opposite end of the sheet, so high becomes the first
    // edge: length 7000 with low 100 and high 3500 gives 3500 and 6900.
    if (rect != nullptr)
        *rect = {edge(r.left), edge(p.sheetLength - r.high), edge(r.right),
                 edge(p.sheetLength - r.low)};
    return 0;
}

// cellIndex is 0-31 and side 0 or 1, each raised by one for ComputeCellMatrix. The matrix is
// written only on success.
int GetNupCellMatrix(uint32_t layers, RmMatrix* matrix, const RmLayoutState* layout, int cellIndex,
                     int side, uint32_t pagesDone)
{
    if (matrix == nullptr || layout == nullptr || cellIndex < 0 || cellIndex >= 32 || side < 0 ||
        side > 1)
        return -1;
    RmLayoutParams p;
    RmMatrix cell;
    if (PrepareLayoutParams(layers, &p, layout, pagesDone) != 0 ||
        ComputeCellMatrix(&cell, &p, cellIndex + 1, side + 1, nullptr) != 0)
        return -1;
    if (IsTwoUpBooklet(*layout) || (layers & kLayerStamp) != 0) {
        *matrix = cell;
        return 0;
    }
    // Input is relative to the corner of the page area and has its y axis reversed. One flip by
    // the page height enters the cell matrix's coordinates and one by the sheet length leaves
    // them; p still holds the unshifted values here.
    RmMatrix m = Translation(p.pageAreaLeft, p.pageAreaTop);
    Concat(m, {1, 0, 0, -1, 0, p.pageHeight});
    Concat(m, cell);
    Concat(m, {1, 0, 0, -1, 0, p.sheetLength});
    *matrix = m;
    return 0;
}

int GetNupCellRect(RmCellRect* rect, uint32_t layers, const RmLayoutState* layout, int cellIndex,
                   int side, uint32_t pagesDone)
{
    if (rect == nullptr || layout == nullptr || cellIndex < 0 || cellIndex >= 32 || side < 0 ||
        side > 1)
        return -1;
    RmLayoutParams p;
    RmMatrix cell;
    if (PrepareLayoutParams(layers, &p, layout, pagesDone) != 0)
        return -1;
    return ComputeCellMatrix(&cell, &p, cellIndex + 1, side + 1, rect);
}

// Adds a half turn and then the offset: x' = dx - x. At 600 dpi an x of 2540 becomes 6000 dots, so
// a point at 100 lands at 5900.
int ApplyPaperOffset(const RmLayoutState* layout, uint32_t layers, RmMatrix* out,
                     const RmMatrix* matrix, float x, float y)
{
    if (layout == nullptr || out == nullptr || matrix == nullptr)
        return -1;
    float dx = x;
    float dy = y;
    // For these booklet layers x and y are used unconverted, so they must already be in dots;
    // otherwise they are tenths of a millimetre.
    const bool asGiven =
        IsTwoUpBooklet(*layout) && (layers & (kLayerStamp | kLayerHeaderFooter)) != 0;
    if (!asGiven) {
        dx = Dots(*layout, x, true);
        dy = Dots(*layout, y, false);
    }
    const RmMatrix offset{-1, 0, 0, -1, dx, dy};
    return ConcatMatrix(out, matrix, &offset);
}

// The two flips cancel except for their heights, so the net effect is a shift by (b, c + a - d)
// after matrix. Failure is 1 here, not -1, and result is written only at the end, so it may be the
// same object as matrix.
int ComposeRotatedPlacement(const RmMatrix* matrix, RmMatrix* result, int32_t ignoredX,
                            int32_t ignoredY, float a, float b, float c, float d)
{
    (void)ignoredX;
    (void)ignoredY;
    if (matrix == nullptr || result == nullptr)
        return 1;
    const RmMatrix flipD{1, 0, 0, -1, 0, d};
    const RmMatrix flipA{1, 0, 0, -1, 0, a};
    const RmMatrix shift = Translation(b, c);
    RmMatrix first, second, third;
    if (ConcatMatrix(&first, matrix, &flipD) != 0 || ConcatMatrix(&second, &first, &flipA) != 0 ||
        ConcatMatrix(&third, &second, &shift) != 0)
        return 1;
    *result = third;
    return 0;
}

} // namespace Qvpf
