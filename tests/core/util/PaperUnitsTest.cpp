// Paper length conversions and the imageable-area orders, each against worked values.
#include "core/util/PaperUnits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

using namespace Qvpf;

// Lengths are converted between micrometres and master units, 1/1200 inch, tenths of a millimetre
// and points, with one table driving all of them through a switch. The other tests cover zoom
// percentages, printable spans, the value orders of the imageable area and the numbers read from
// description text. Division truncates towards zero, so expected values depend on the order of the
// steps, and overlarge results are clamped instead of wrapping.
TEST(PaperUnitsTest, LengthConversions)
{
    // Each enumerator names a function and, for points, its rounding flag as well.
    enum class EConv
    {
        MasterUnits,
        Inch1200,
        TenthsToMicrons,
        MicronsToTenths,
        ToPointsRounded,
        ToPointsTruncated,
        FromPointsRounded,
        FromPointsTruncated,
    };
    const struct
    {
        // Traced for 4960 at 600 master units: 600 / 100 is 6, and 4960 × 254 / 6 is 209973. For
        // 297000 micrometres, 8418 tenths of a point plus 5 give 842 after the last division. Back
        // from points, the result is a whole number of tenths of a millimetre: one point is about
        // 352.8 micrometres, hence 400 rounded and 300 truncated.
        EConv conversion;
        int64_t value;
        // Rows whose conversion takes no unit hold 0 here. Where a unit is needed, 0 must give 0
        // and not divide by zero.
        uint32_t units; // master units, or units per millimetre for points
        int64_t expected;
    } cases[] = {
        // Master units: MU / 100 first, then value × 254 truncated.
        {EConv::MasterUnits, 1, 600, 42},
        {EConv::MasterUnits, 4960, 600, 209973},
        {EConv::MasterUnits, 7016, 600, 297010},
        {EConv::MasterUnits, 9921, 1200, 209994},
        {EConv::MasterUnits, 250, 650, 10583}, // 650 / 100 = 6: the truncated divisor
        {EConv::MasterUnits, 100, 50, 50800},  // below 100: the exact 25400 / MU
        {EConv::MasterUnits, 100, 0, 0},
        {EConv::MasterUnits, -100, 1200, -2116},
        // 1/1200 inch. 16909321 × 254 passes 2^32: 32 bits would give 19.
        {EConv::Inch1200, 50, 0, 1058},
        {EConv::Inch1200, 16909321, 0, 357913961},
        {EConv::Inch1200, int64_t{1} << 40, 0, std::numeric_limits<int32_t>::max()},
        // Tenths of a millimetre.
        {EConv::TenthsToMicrons, 2100, 0, 210000},
        {EConv::TenthsToMicrons, 30000000, 0, std::numeric_limits<int32_t>::max()},
        {EConv::MicronsToTenths, 209999, 0, 2099},
        {EConv::MicronsToTenths, -150, 0, -1},
        // Points: +5 before the last division when rounding.
        {EConv::ToPointsRounded, 210000, 1000, 595},
        {EConv::ToPointsRounded, 297000, 1000, 842},
        {EConv::ToPointsRounded, -210000, 1000, -595},
        {EConv::ToPointsTruncated, 210000, 1000, 595},
        {EConv::ToPointsTruncated, 209900, 1000, 594},
        {EConv::ToPointsRounded, 2100, 10, 595}, // tenths of a millimetre
        {EConv::ToPointsRounded, 5, 0, 0},
        {EConv::FromPointsRounded, 595, 1000, 209900},
        {EConv::FromPointsTruncated, 595, 1000, 209900},
        {EConv::FromPointsRounded, 1, 1000, 400},
        {EConv::FromPointsTruncated, 1, 1000, 300},
        {EConv::FromPointsRounded, -842, 1000, -297000},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const auto& c = cases[i];
        // The point conversions and MicronsToTenthsMm get 32-bit values. The table is wider
        // because other rows, such as 2^40, test the clamping of 64-bit input.
        const auto value32 = static_cast<int32_t>(c.value);
        const auto units32 = static_cast<int32_t>(c.units);
        int64_t got = 0;
        switch (c.conversion) {
        case EConv::MasterUnits:
            got = MasterUnitsToMicrons(c.value, c.units);
            break;
        case EConv::Inch1200:
            got = Inch1200ToMicrons(c.value);
            break;
        case EConv::TenthsToMicrons:
            got = TenthsMmToMicrons(c.value);
            break;
        case EConv::MicronsToTenths:
            got = MicronsToTenthsMm(value32);
            break;
        case EConv::ToPointsRounded:
        case EConv::ToPointsTruncated:
            got = UnitsToPoints(value32, units32, c.conversion == EConv::ToPointsRounded);
            break;
        case EConv::FromPointsRounded:
        case EConv::FromPointsTruncated:
            got = PointsToUnits(value32, units32, c.conversion == EConv::FromPointsRounded);
            break;
        }
        EXPECT_EQ(got, c.expected);
    }
}

TEST(PaperUnitsTest, ZoomAndPrintableSpans)
{
    // Single precision: 287000 × 1000 / 200000 + 5 = 1440, 410000 × 1000 / 287000 + 5 = 1433.
    EXPECT_EQ(ZoomAxisPercent(200000, 287000), 144u);
    // The ratio is taken in tenths of a percent, and the added 5 rounds it before the final
    // division by ten.
    EXPECT_EQ(ZoomAxisPercent(287000, 410000), 143u);
    EXPECT_EQ(ZoomAxisPercent(100, 100), 100u);
    // A zero first length gives 0 and no division by zero.
    EXPECT_EQ(ZoomAxisPercent(0, 100), 0u);
    // The tenths are limited to 32 bits before the division by ten, so the largest percentage is
    // 429496729.
    EXPECT_EQ(ZoomAxisPercent(1, 4000000000u), std::numeric_limits<uint32_t>::max() / 10);

    // 210000 less twice 4233.
    EXPECT_EQ(PrintableSpan(210000, 4233, 4233), 201534u);
    // Margins past the paper leave nothing instead of wrapping around.
    EXPECT_EQ(PrintableSpan(210000, 110000, 110000), 0u);
    // These two margins overflow when added in 32 bits. Wrapped arithmetic would give 10 -
    // 0xFFFFFFFE = 12, a believable but false span.
    EXPECT_EQ(PrintableSpan(10, 0xFFFFFFFFu, 0xFFFFFFFFu), 0u);
}

// The four values differ, so a swap of any two shows up.
TEST(PaperUnitsTest, ImageableAreaOrders)
{
    // One area, left 1, bottom 2, right 3, top 4, in each order it travels in.
    const PaperArea area = {1, 2, 3, 4};
    const RECTL form = {1, 4, 3, 2}; // left, top, right, bottom
    // Bottom, top, right, left.
    const ManagerAreaValues manager = {2, 4, 3, 1};

    // RECTL has no equality operator, so its fields are compared one by one.
    const RECTL toForm = AreaToFormRect(area);
    EXPECT_EQ(toForm.left, form.left);
    EXPECT_EQ(toForm.top, form.top);
    EXPECT_EQ(toForm.right, form.right);
    EXPECT_EQ(toForm.bottom, form.bottom);
    EXPECT_EQ(AreaFromFormRect(form), area);
    EXPECT_EQ(AreaToManagerOrder(area), manager);
    EXPECT_EQ(AreaFromManagerOrder(manager), area);
    // The spooler's rectangle copied as four values and flipped is the feature's area.
    EXPECT_EQ(FlipArea(PaperArea{form.left, form.top, form.right, form.bottom}), area);
    // Flipping exchanges bottom and top, so doing it twice restores the area.
    EXPECT_EQ(FlipArea(FlipArea(area)), area);
    EXPECT_EQ(area[kAreaLeft], 1);
    EXPECT_EQ(area[kAreaBottom], 2);
    EXPECT_EQ(area[kAreaRight], 3);
    EXPECT_EQ(area[kAreaTop], 4);
}

// Reading starts after the '(' when there is one, and whatever precedes it is ignored. A number
// that is missing or unreadable becomes 0 without an error, so callers can't tell it from a real
// 0.
TEST(PaperUnitsTest, DescriptionNumbersAndPairs)
{
    const struct
    {
        const char* text;
        int64_t first, second;
    } pairs[] = {
        {"(4960, 7016)", 4960, 7016},
        {"PAIR(10200,13200)", 10200, 13200},
        {"  200 , -5)", 200, -5}, // no '(': from the start
        {"(12)", 12, 0},
        {"(x, y)", 0, 0},
        {"", 0, 0},
    };
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.text);
        EXPECT_EQ(ReadPairText(p.text), std::make_pair(p.first, p.second));
    }
    // Leading blanks and a plus sign are accepted, and reading ends at the first non-digit.
    EXPECT_EQ(ReadLeadingDecimal(" +42mm"), 42);
    // Too many digits give the 64-bit maximum.
    EXPECT_EQ(ReadLeadingDecimal("99999999999999999999999"), std::numeric_limits<int64_t>::max());
}

} // namespace
