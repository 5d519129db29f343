// Booklet placement: the half-sheet cells, the alignment turn of odd sheets, and booklet page
// matrices with binding margin and creep, computed by hand.
#include <gtest/gtest.h>

#include "render/layout/RmBookletPlacement.h"
#include "render/layout/RmJobLayout.h"
#include "tests/render/RmJobFixture.h"

namespace {

using namespace Qvpf;

void ExpectMatrix(const RmMatrix& m, const RmMatrix& want)
{
    EXPECT_NEAR(m.a, want.a, 1e-4);
    EXPECT_NEAR(m.b, want.b, 1e-4);
    EXPECT_NEAR(m.c, want.c, 1e-4);
    EXPECT_NEAR(m.d, want.d, 1e-4);
    EXPECT_NEAR(m.e, want.e, 0.02);
    EXPECT_NEAR(m.f, want.f, 0.02);
}

// A4 at 254 dpi (a dot is 0.1 mm): printable 2016 x 2886, so r = min(2016 / 2886, 1443 / 2016)
// and a half is 1443 / r wide and 2016 / r = 2886 high.
constexpr float kRatio = 2016.0f / 2886.0f;
constexpr float kHalfWidth = 1443.0f / kRatio;

RmLayoutState TwoUpBooklet()
{
    RmLayoutState l;
    l.logicalPage = l.physicalPage = QvTest::A4Page();
    l.resolutionX = l.resolutionY = 254;
    l.zoomPercent = 100;
    l.scaleX = l.scaleY = 10000;
    l.nupCells = 2, l.nupColumns = 1, l.nupRows = 2;
    l.cellsTurned = 1, l.sheetTurned = 1;
    l.bookletTwoUp = 1;
    l.bindingSide = 1;
    return l;
}

TEST(RmBookletPlacementTest, TwoUpCellIsOnePageOfTheTurnedSheet)
{
    const PageGeometry a4 = QvTest::A4Page();
    RmFloatRect cell;
    RmFloatSize size;
    ComputeTwoUpCell(254, a4, 42, 42, 0, 0, true, &cell, &size);
    EXPECT_FLOAT_EQ(cell.x0, 42);
    EXPECT_FLOAT_EQ(cell.y0, 42);
    EXPECT_NEAR(cell.x1, 42 + kHalfWidth, 0.01);
    EXPECT_NEAR(cell.y1, 2928, 0.01);
    EXPECT_NEAR(size.width, 84 + kHalfWidth, 0.01);
    EXPECT_NEAR(size.height, 2970, 0.01);
    // Binding margin 100 and creep margin 20 narrow the cell by their sum over r; no margins
    // around the cell without them.
    ComputeTwoUpCell(254, a4, 42, 42, 100, 20, false, &cell, &size);
    EXPECT_NEAR(cell.x1, 42 + (1443 - 120) / kRatio, 0.01);
    EXPECT_NEAR(size.width, (1443 - 120) / kRatio, 0.01);
    EXPECT_NEAR(size.height, 2886, 0.01);
    // An empty printable area gives an empty cell, never a division by zero.
    PageGeometry empty = a4;
    empty.printableWidth = 0;
    ComputeTwoUpCell(254, empty, 42, 42, 0, 0, false, &cell, &size);
    EXPECT_FLOAT_EQ(cell.x1, cell.x0);
    EXPECT_FLOAT_EQ(size.width, 0);
}

TEST(RmBookletPlacementTest, OddSheetsMirrorTheAlignment)
{
    const struct
    {
        uint32_t n, turned;
        int32_t code, want;
    } cases[] = {
        {0, 0, 1, 1}, {2, 1, 3, 3},  {4, 0, 4, 4}, {2, 0, 7, 4}, // even: kept, unknown gives 4
        {1, 0, 0, 1}, {1, 0, 1, 0},  {1, 0, 2, 3}, {3, 0, 3, 2}, // odd, not turned: left-right
        {1, 1, 0, 3}, {1, 1, 1, 2},  {1, 1, 2, 1}, {1, 1, 3, 0}, // odd, turned: top-bottom
        {1, 1, 4, 4}, {1, 0, -1, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " " << c.turned << " " << c.code);
        EXPECT_EQ(BookletRotationQuadrant(c.n, c.turned, c.code), c.want);
    }
}

TEST(RmBookletPlacementTest, TwoUpBookletPlacesOnTheHalfSheet)
{
    RmLayoutState l = TwoUpBooklet();
    RmLayoutParams p;
    ASSERT_EQ(PrepareLayoutParams(0, &p, &l), 0);
    EXPECT_NEAR(p.sheetWidth, 84 + kHalfWidth, 0.01);
    EXPECT_NEAR(p.sheetLength, 2970, 0.01);
    EXPECT_NEAR(p.sheetAreaRight, 42 + kHalfWidth, 0.01);
    EXPECT_NEAR(p.sheetAreaBottom, 2928, 0.01);
    EXPECT_NEAR(p.pageWidth, 2100, 0.01) << "the logical page stays as drawn";

    // Binding margin with the creep margin switch: the half loses 100 / r.
    l.bindingMarginOn = 1, l.creepMarginOn = 1, l.bindingMargin = 100;
    ASSERT_EQ(PrepareLayoutParams(0, &p, &l), 0);
    EXPECT_NEAR(p.sheetAreaRight, 42 + (1443 - 100) / kRatio, 0.01);
    EXPECT_NEAR(p.sheetWidth, 84 + (1443 - 100) / kRatio, 0.01);

    // A stamp covers the whole half, without margins, and the page becomes the half.
    ASSERT_EQ(PrepareLayoutParams(kLayerStamp, &p, &l), 0);
    EXPECT_NEAR(p.sheetAreaRight, 42 + kHalfWidth, 0.01);
    EXPECT_NEAR(p.pageWidth, kHalfWidth, 0.01);
    EXPECT_NEAR(p.pageHeight, 2886, 0.01);
    EXPECT_NEAR(p.pageAreaRight, 42 + kHalfWidth, 0.01);

    // The second sheet (two pages done) mirrors the alignment: turned, 1 becomes 2.
    l.alignment = 1;
    ASSERT_EQ(PrepareLayoutParams(0, &p, &l, 1), 0);
    EXPECT_EQ(p.alignment, 1);
    ASSERT_EQ(PrepareLayoutParams(0, &p, &l, 2), 0);
    EXPECT_EQ(p.alignment, 2);
}

// A portrait sheet of 140 x 200 dots whose turned halves are 100 x 140, holding pages of
// exactly that size: no margins, nothing to fit.
BookletCellParams SmallBooklet(uint32_t half)
{
    BookletCellParams b;
    b.pageWidth = 100, b.pageHeight = 140;
    b.pageAreaRight = 100, b.pageAreaBottom = 140;
    b.sheetWidth = 140, b.sheetLength = 200;
    b.sheetAreaRight = 140, b.sheetAreaBottom = 200;
    b.resolutionX = b.resolutionY = 254;
    b.half = half;
    b.pagesPerSheet = 2;
    return b;
}

TEST(RmBookletPlacementTest, BookletHalvesWithCreepComputedByHand)
{
    // Plain: the first half's page x runs down the sheet's y from 0, the second's from 100;
    // the page's y runs from the sheet's right edge.
    RmMatrix m;
    ASSERT_EQ(ComposeBookletPageMatrix(&m, nullptr), -1);
    BookletCellParams b = SmallBooklet(0);
    ASSERT_EQ(ComposeBookletPageMatrix(&m, &b), 0);
    ExpectMatrix(m, {0, 1, -1, 0, 140, 0});
    b = SmallBooklet(1);
    ASSERT_EQ(ComposeBookletPageMatrix(&m, &b), 0);
    ExpectMatrix(m, {0, 1, -1, 0, 140, 100});

    // Turned by 180 degrees: (x, y) goes to (200 - x, 140 - y) first.
    b = SmallBooklet(0);
    b.turned = 1;
    ASSERT_EQ(ComposeBookletPageMatrix(&m, &b), 0);
    ExpectMatrix(m, {0, -1, 1, 0, 0, 200});

    // Creep steps 5, index 2, creep size 10, binding margin 5, creep margin 3 with its switch:
    // both halves keep 200 / 2 + 5 + 3 * 10 / 10 = 108 from the far edge, i.e. 8 from the
    // fold, and shrink by 2 * 10 / 10 + 3 = 5 at the outer edge: each cell is 87 wide. The
    // page loses (5 + 3) / r with r = min(140 / 200, 100 / 140) = 0.7, so it scales by
    // 87 / (100 - 8 / 0.7).
    const float k = 87.0f / (100.0f - 8.0f / 0.7f);
    for (uint32_t half : {0u, 1u}) {
        SCOPED_TRACE(half);
        b = SmallBooklet(half);
        b.creepSteps = 5, b.creepIndex = 2, b.creepSize = 10;
        b.bindingMargin = 5, b.creepMargin = 3, b.creepMarginOn = 1;
        ASSERT_EQ(ComposeBookletPageMatrix(&m, &b), 0);
        ExpectMatrix(m, {0, k, -k, 0, 140 * k, half == 0 ? 5.0f : 108.0f});
    }
}

TEST(RmBookletPlacementTest, FilledFromTheLayout)
{
    RmJobOptions options;
    options.pagesPerSheet = 2;
    RmLayoutState l = TwoUpBooklet();
    l.creepSize = 20, l.creepMargin = 30, l.bindingMargin = 50, l.creepMarginOn = 1;
    l.bindingSide = 2;
    BookletCellParams b;
    EXPECT_EQ(FillBookletCellParams(nullptr, &options, &l, 0, 0, 0, 0, 0), -1);
    ASSERT_EQ(FillBookletCellParams(&b, &options, &l, 1, 1, 3, 5, 2), 0);
    // The page is the half of the physical sheet, without margins, portrait.
    EXPECT_NEAR(b.pageWidth, kHalfWidth, 0.01);
    EXPECT_NEAR(b.pageAreaBottom, 2928, 0.01);
    EXPECT_EQ(b.orientation, 0);
    EXPECT_FLOAT_EQ(b.sheetLength, 2970);
    EXPECT_FLOAT_EQ(b.sheetAreaRight, 2058);
    EXPECT_FLOAT_EQ(b.marginLeft, 42);
    EXPECT_FLOAT_EQ(b.creepSize, 20);
    EXPECT_FLOAT_EQ(b.creepMargin, 30);
    EXPECT_FLOAT_EQ(b.bindingMargin, 50);
    EXPECT_EQ(b.half, 1u);
    EXPECT_EQ(b.turned, 1u);
    EXPECT_EQ(b.creepSteps, 5);
    EXPECT_EQ(b.creepIndex, 2);
    EXPECT_EQ(b.pagesPerSheet, 2);
    // Binding side 2 aligns code 2, mirrored left-right on the odd page 3 (landscape 0).
    EXPECT_EQ(b.alignment, 3);

    // One page a half: the logical page itself.
    l.bookletTwoUp = 0;
    l.orientation = 1;
    ASSERT_EQ(FillBookletCellParams(&b, &options, &l, 0, 0, 0, 0, 0), 0);
    EXPECT_FLOAT_EQ(b.pageWidth, 2100);
    EXPECT_FLOAT_EQ(b.pageAreaRight, 2058);
    EXPECT_EQ(b.orientation, 1);
}

} // namespace
