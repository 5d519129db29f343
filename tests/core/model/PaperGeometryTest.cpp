// Paper geometry: the loaded geometry of a paper, printable sizes under each setting, margin
// shift, poster printing, the zoom between papers and the regional table.
#include "core/model/PaperGeometry.h"

#include <gtest/gtest.h>

#include <string>

#include "core/model/CPaperInfo.h"
#include "platform/WinNls.h"
#include "platform/emu/EmuNls.h"
#include "tests/core/features/SettingsTestMgr.h"
#include "tests/core/model/PaperTestManager.h"

namespace {

using namespace Qvpf;

// Checks the paper geometry functions by filling a test manager with paper dimensions, imageable
// areas and option values, calling one function and comparing the extent it returns. The table
// tests build a new manager for each case, so no option or attribute leaks from one case into the
// next. Paper sizes are in micrometres, while printable origins and maxima are texts in 1/1200
// inch and margin shifts are in tenths of a millimetre. Extent gives the results a comparison and,
// with its stream operator, readable failure messages.
struct Extent
{
    int32_t width = 0;
    int32_t length = 0;
    Extent() = default;
    Extent(int32_t w, int32_t l) : width(w), length(l) {}
    bool operator==(const Extent&) const = default;
};

// GoogleTest finds this operator by argument-dependent lookup and prints both extents when an
// EXPECT_EQ fails.
std::ostream& operator<<(std::ostream& out, const Extent& extent)
{
    return out << extent.width << " x " << extent.length;
}

// A missing result becomes -1 x -1, so it can't be mistaken for 0 x 0, which is a valid answer
// when nothing is printable.
Extent Of(const std::optional<PaperExtent>& extent)
{
    return extent ? Extent{extent->width, extent->length} : Extent{-1, -1};
}

// A4 with an imageable area whose four margins differ: left 4000, top 5000, right 5000,
// bottom 7000 micrometres.
void AddMarginedA4(QvTest::CPaperTestMgr& manager)
{
    manager.SetPaper("A4", 210000, 297000);
    // The expected margins follow from reading the values as left, bottom, right, top, measured
    // from the top left corner: right 210000 - 205000 = 5000, bottom 297000 - 290000 = 7000.
    manager.SetArea("A4", 4000, 290000, 205000, 5000);
}

TEST(PaperGeometryTest, PaperInfoReadsDimensionsAreaAndMargins)
{
    QvTest::CPaperTestMgr manager;
    AddMarginedA4(manager);
    manager.SetPaper("NoArea", 100000, 150000);
    manager.options["PaperSize"] = "A4";

    // The name is resolved through the PaperSize option set above, which is why PaperName()
    // answers A4.
    const auto info = CPaperInfo::Create(&manager, "SameAsPaperSize");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->PaperName(), "A4");
    EXPECT_EQ(Extent(info->Width(), info->Length()), Extent(210000, 297000));
    // The printable size is the span of the area: 205000 - 4000 = 201000 and 290000 - 5000 =
    // 285000.
    EXPECT_EQ(Extent(info->PrintableWidth(), info->PrintableLength()), Extent(201000, 285000));
    EXPECT_EQ(info->LeftMargin(), 4000);
    EXPECT_EQ(info->TopMargin(), 5000);
    EXPECT_EQ(info->RightMargin(), 5000);
    EXPECT_EQ(info->BottomMargin(), 7000);

    // Without an area the dimensions stay; without dimensions nothing is read.
    CPaperInfo noArea(&manager, "NoArea");
    EXPECT_FALSE(noArea.Load());
    EXPECT_EQ(Extent(noArea.Width(), noArea.Length()), Extent(100000, 150000));
    EXPECT_EQ(noArea.PrintableWidth(), 0);
    CPaperInfo unknown(&manager, "Unknown");
    EXPECT_FALSE(unknown.Load());
    EXPECT_EQ(unknown.Width(), 0);
}

// Each side loses the origin, so a size is the paper less twice the origin. Which attribute
// supplies the origin depends on the paper: A4 and Huge have their own *PrintableOrigin:, while
// the QV papers and SpecifySize use the *CustPrintableOrigin entries of SpecifySize.
TEST(PaperGeometryTest, PrintableSizeFollowsPdlOriginsAndMargins)
{
    struct Case
    {
        const char* paper;
        const char* pdl;
        const char* margins;
        Extent expected;
    };
    // Origins in 1/1200 inch: 200 -> 4233, 50 -> 1058, 236 -> 4995, 3779 -> 79988 micrometres.
    const Case cases[] = {
        {"A4", "RDK", "Standard", {210000 - 2 * 4233, 297000 - 2 * 4233}},
        {"A4", "RDK", "None", {210000, 297000}},
        // PostScript answers the imageable area, whatever the margin settings say.
        {"A4", "PS", "None", {201000, 285000}},
        {"QVL_Card", "RDK", "Standard", {100000 - 2 * 1058, 150000}},
        {"QVC_Card", "RDK", "Standard", {100000 - 2 * 1058, 150000}},
        // Wider than the device prints: the origin moves to (width - maximum) / 2.
        {"SpecifySize", "RDK", "Standard", {100000 - 2 * 10006, 120000}},
        // Origins beyond half the paper leave nothing printable instead of a wrapped size.
        {"Huge", "RDK", "Standard", {0, 0}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].paper + std::string(" ") + cases[i].pdl + " " + cases[i].margins);
        QvTest::CPaperTestMgr scoped;
        AddMarginedA4(scoped);
        scoped.SetText("PaperSize", "A4", "*PrintableOrigin:", "(200, 200)");
        scoped.SetPaper("QVL_Card", 100000, 150000);
        scoped.SetPaper("QVC_Card", 100000, 150000);
        scoped.SetPaper("SpecifySize", 100000, 120000);
        scoped.SetPaper("Huge", 100000, 100000);
        scoped.SetText("PaperSize", "Huge", "*PrintableOrigin:", "(3000, 3000)");
        scoped.options["PDLKind"] = cases[i].pdl;
        scoped.options["Margins"] = cases[i].margins;
        // Both custom prefixes, QVL_ and QVC_, begin with QV and must give the same result.
        const bool custom = std::string(cases[i].paper).starts_with("QV");
        // Only the X origin is set, so the length of these papers stays whole. For SpecifySize,
        // 236 alone would leave 100000 - 2 * 4995 = 90010, which is more than the 79988 maximum,
        // so the origin grows to (100000 - 79988) / 2 = 10006.
        if (custom || std::string(cases[i].paper) == "SpecifySize")
            scoped.SetText("PaperSize", "SpecifySize",
                           "*CustPrintableOriginX:", custom ? "50" : "236");
        // The maximum is also present for A4, whose expected width of 201534 is far above 79988:
        // the limit of SpecifySize must not touch a named paper. The QV cases go without it so
        // that the origin alone decides.
        if (!custom)
            scoped.SetText("PaperSize", "SpecifySize", "*MaxPrintableWidth:", "3779");
        const auto info = CPaperInfo::Create(&scoped, cases[i].paper);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(Of(GetPrintableSize(&scoped, cases[i].paper, *info)), cases[i].expected);
    }
}

TEST(PaperGeometryTest, OverlappingCustomOriginsFitTheMaximumButNeverExceedThePaper)
{
    QvTest::CPaperTestMgr manager;
    manager.options = {{"PDLKind", "RDK"}, {"Margins", "Standard"}};
    manager.SetPaper("QVC_Overlap", 100000, 40000);
    // 3000 / 1200 inch = 63500 micrometres on each side: more than the paper.
    manager.SetText("PaperSize", "SpecifySize", "*CustPrintableOriginX:", "3000");
    manager.SetText("PaperSize", "SpecifySize", "*CustPrintableOriginY:", "3000");
    auto info = CPaperInfo::Create(&manager, "QVC_Overlap");
    ASSERT_NE(info, nullptr);
    // 100000 - 2 * 63500 is negative, and so is 40000 - 2 * 63500; both axes are held at zero.
    EXPECT_EQ(Of(GetPrintableSize(&manager, "QVC_Overlap", *info)), Extent(0, 0));

    // With maxima (79988 micrometres) the width is the maximum; the length, shorter than its
    // maximum, the whole paper.
    manager.SetText("PaperSize", "SpecifySize", "*MaxPrintableWidth:", "3779");
    manager.SetText("PaperSize", "SpecifySize", "*MaxPrintableHeight:", "3779");
    // The info loaded earlier is reused on purpose: the maxima added since then still take effect,
    // because they are read from the manager during the call.
    EXPECT_EQ(Of(GetPrintableSize(&manager, "QVC_Overlap", *info)), Extent(79988, 40000));
}

TEST(PaperGeometryTest, SourceSizeTakesTheMarginsOfTheAreaWhenMarginsAreSpecified)
{
    QvTest::CPaperTestMgr manager;
    AddMarginedA4(manager);
    manager.options = {{"PDLKind", "RDK"}, {"Margins", "Standard"}};
    // A4 has no *PrintableOrigin: here, so standard margins take nothing off and the whole paper
    // is the source.
    EXPECT_EQ(Of(GetSourcePrintableSize(&manager, "A4")), Extent(210000, 297000));
    manager.options["ImageableAreaSetting"] = "On";
    manager.options["SpecifyMargins"] = "On";
    // With both settings on, the imageable area decides, although the PDL is still RDK.
    EXPECT_EQ(Of(GetSourcePrintableSize(&manager, "A4")), Extent(201000, 285000));
}

// The fit keeps the margin opposite the shifted edge and gives the shifted edge the shift itself:
// Portrait_Left at 100 tenths leaves 210000 - 5000 (right margin) - 10000 = 195000. The landscape
// names denote the same physical edges after a turn, so Landscape_Top gives the result of
// Portrait_Left. The other axis keeps its full size.
TEST(PaperGeometryTest, MarginShiftShortensTheExtentAcrossTheShiftedEdge)
{
    struct Case
    {
        const char* position;
        int32_t side; // tenths of a millimetre
        const char* pdl;
        Extent expected;
    };
    // Margins of the paper: left 4000, top 5000, right 5000, bottom 7000.
    const Case cases[] = {
        {"Portrait_Left", 100, "RDK", {210000 - 5000 - 10000, 297000}},
        {"Landscape_Top", 100, "RDK", {210000 - 5000 - 10000, 297000}},
        {"Portrait_Right", 100, "RDK", {210000 - 4000 - 10000, 297000}},
        {"Landscape_Bottom", 100, "RDK", {210000 - 4000 - 10000, 297000}},
        {"Portrait_Bottom", 100, "RDK", {210000, 297000 - 5000 - 10000}},
        {"Landscape_Left", 100, "RDK", {210000, 297000 - 5000 - 10000}},
        {"Portrait_Top", 100, "RDK", {210000, 297000 - 7000 - 10000}},
        {"Landscape_Right", 100, "RDK", {210000, 297000 - 7000 - 10000}},
        // A margin already wider than the shift needs no fit.
        {"Portrait_Bottom", 60, "RDK", {210000, 297000}},
        {"Portrait_Left", 30, "RDK", {210000, 297000}},
        {"NoShift", 100, "RDK", {210000, 297000}},
        // PostScript: the imageable area, never shifted.
        {"Portrait_Left", 100, "PS", {201000, 285000}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].position + std::string(" ") + std::to_string(cases[i].side));
        QvTest::CPaperTestMgr manager;
        AddMarginedA4(manager);
        // The side is stored as text in tenths of a millimetre, so 60 means 6000 micrometres. That
        // is below the bottom margin of 7000, which is why that case expects no change.
        manager.options = {{"PDLKind", cases[i].pdl},
                           {"MarginShiftAutoFit", "On"},
                           {"MarginShiftPosition", cases[i].position},
                           {"MarginShiftSide1", std::to_string(cases[i].side)}};
        EXPECT_EQ(Of(GetTargetPrintableSize(&manager, "A4")), cases[i].expected);
    }

    // Without the auto fit nothing moves.
    QvTest::CPaperTestMgr manager;
    // The same shift as in the first case, but MarginShiftAutoFit is left out.
    AddMarginedA4(manager);
    manager.options = {
        {"PDLKind", "RDK"}, {"MarginShiftPosition", "Portrait_Left"}, {"MarginShiftSide1", "100"}};
    EXPECT_EQ(Of(GetTargetPrintableSize(&manager, "A4")), Extent(210000, 297000));
}

// The mode reads as columns x rows, and each count multiplies its axis: 3x1 gives 3 * 200000 by
// 287000. For 1x2 the sheets lie on their side, giving 287000 by 2 * 200000. A mode that can't be
// parsed falls back to a single sheet.
TEST(PaperGeometryTest, PosterMultipliesTheTargetSize)
{
    const struct
    {
        const char* mode;
        Extent expected;
    } cases[] = {
        {"1x2", {287000, 400000}}, // one column of two sheets turns the picture
        {"2x2", {400000, 574000}}, {"3x1", {600000, 287000}}, {"2", {200000, 287000}}, // no 'x'
        {"2x", {200000, 287000}}, // nothing after it
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].mode);
        QvTest::CPaperTestMgr manager;
        manager.SetPaper("Sheet", 200000, 287000);
        manager.options = {
            {"PDLKind", "RDK"}, {"PageLayout", "Poster"}, {"PosterMode", cases[i].mode}};
        EXPECT_EQ(Of(GetTargetPrintableSize(&manager, "Sheet")), cases[i].expected);
    }
    QvTest::CPaperTestMgr manager;
    manager.options["PosterMode"] = "2x3";
    const auto grid = GetPosterMode(&manager);
    ASSERT_TRUE(grid.has_value());
    // Different counts, so that swapped columns and rows would show.
    EXPECT_EQ(grid->columns, 2);
    EXPECT_EQ(grid->rows, 3);
    // Without the option there is no grid at all, rather than one of 1 x 1.
    manager.options.clear();
    EXPECT_FALSE(GetPosterMode(&manager).has_value());
}

// The smaller percentage is taken so that the scaled source fits the target on both axes; here the
// length limits it to 143.
TEST(PaperGeometryTest, ZoomIsTheSmallerAxisPercentage)
{
    QvTest::CPaperTestMgr manager;
    manager.options["PDLKind"] = "RDK";
    manager.SetPaper("Source", 200000, 287000);
    manager.SetPaper("Target", 287000, 410000);
    // Width 143.5 -> 1440 / 10 = 144, length 142.86 -> 1433 / 10 = 143.
    EXPECT_EQ(CalcPaperZoomPercent(&manager, "Source", "Target"), 143u);
    EXPECT_EQ(CalcPaperZoomPercent(&manager, "Source", "Source"), 100u);
    // A paper without geometry has no printable size to scale from.
    EXPECT_EQ(CalcPaperZoomPercent(&manager, "Unknown", "Target"), 0u);
    // A null manager is answered with 0, the same as a paper without geometry.
    EXPECT_EQ(CalcPaperZoomPercent(nullptr, "Source", "Target"), 0u);
}

TEST(PaperGeometryTest, RegionalTableHasOneSortedRowPerCountry)
{
    const auto table = RegionalPaperTable();
    EXPECT_EQ(table.size(), 68u);
    // The strict comparison rejects a duplicate country as well as a wrong order.
    for (size_t i = 1; i < table.size(); ++i)
        EXPECT_LT(table[i - 1].country, table[i].country) << i;

    const struct
    {
        const char16_t* country;
        const char* regional;
        const char* switchSize;
    } cases[] = {
        {u"1", "Inch", "Taiwan"},   {u"81", "Mm", "Taiwan"},   {u"593", "Legal", "Taiwan"},
        {u"886", "Kai", "Taiwan"},  {u"852", "Kai", "GCO"},    {u"981", "Legal13", "Taiwan"},
        {u"999", nullptr, nullptr}, {u"53", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        // TypedText takes a size in bytes, hence two for each 16-bit unit.
        SCOPED_TRACE(QvTest::TypedText(
            kADT_UNICODE, reinterpret_cast<const BYTE*>(c.country),
            static_cast<DWORD>(std::char_traits<char16_t>::length(c.country) * 2)));
        ASSERT_TRUE(QvEmu::SetLocaleOverride(LOCALE_ICOUNTRY, c.country));
        // The lookup takes no argument: it reads the country from the locale, which the override
        // above has just replaced.
        const RegionalPaperDefaults* row = FindRegionalPaperDefaults();
        // A null regional setting marks a country that has no row, so the lookup must return null
        // and there are no fields left to compare.
        if (c.regional == nullptr) {
            EXPECT_EQ(row, nullptr);
            continue;
        }
        ASSERT_NE(row, nullptr);
        EXPECT_STREQ(row->regionalPaperSetting, c.regional);
        EXPECT_STREQ(row->switchPaperSize, c.switchSize);
    }
}

TEST(PaperGeometryTest, PaperEdgesComeShortThenLongInTenthsOfAMillimetre)
{
    QvTest::CSettingsMgr manager;
    manager.options["PaperSize"] = "A4";
    EXPECT_FALSE(GetPaperEdgeLengths(&manager, "PaperSize", nullptr, nullptr));
    // Both start at a value other than zero, so the check below proves that the failing call
    // clears them.
    int32_t shortEdge = 5;
    int32_t longEdge = 5;
    EXPECT_FALSE(GetPaperEdgeLengths(&manager, "PaperSize", &shortEdge, &longEdge));
    EXPECT_EQ(shortEdge, 0);
    // The long edge is given first, so the result must be sorted, not just copied. Each value is
    // divided by 100: 29700 gives 297 and 21000 gives 210.
    manager.attributes["PaperSize/A4/PaperDimension"] = {"29700", "21000"};
    ASSERT_TRUE(GetPaperEdgeLengths(&manager, "PaperSize", &shortEdge, &longEdge));
    EXPECT_EQ(shortEdge, 210);
    EXPECT_EQ(longEdge, 297);
}

} // namespace
