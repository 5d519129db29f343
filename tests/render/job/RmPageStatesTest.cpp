// The page state machine: each step's flags and counters before and after, and what it writes.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "render/job/RmDocument.h"
#include "render/job/RmPageStates.h"
#include "render/layout/RmPlacement.h"
#include "tests/render/RmJobFixture.h"
#include "tests/render/xl/XlTestFrame.h"
#include "tools/testkit/XlReader.h"

namespace {

using namespace Qvpf;

// Checks the page steps on an emulated job without a printer session around them. The table test
// gives each case a fresh frame, sets common defaults, then the case's flags and own changes,
// makes one call, and compares the result, the flags, the operators written since the mark and the
// counters. The booklet test calls PlaceLogicalPage for four pages in turn and compares the matrix
// it leaves in the page state with one computed directly. These short names for the flags keep the
// table readable.
constexpr uint32_t kDoc = kPageDocumentStarted;
constexpr uint32_t kJob = kPageJobOpen;
constexpr uint32_t kPhys = kPagePhysicalOpen;
constexpr uint32_t kLog = kPageLogicalOpen;

// The operators written, elapsed times left out.
std::vector<std::string> Written(QvTest::CXlTestFrame& frame, size_t mark)
{
    // Only the bytes after the mark are parsed. An elapsed time such as [12ms] differs from run to
    // run and is cut out, so the rest can be compared exactly.
    std::vector<std::string> lines;
    for (const auto& op : QvTest::ReadXlStream(frame.Since(mark)).operators)
        lines.push_back(
            std::regex_replace(QvTest::FormatXlOperator(op), std::regex(R"(\[\d+ms\])"), ""));
    return lines;
}

TEST(RmPageStatesTest, StepsMoveTheFlagsAndCounters)
{
    struct CCase
    {
        const char* what;
        uint32_t flagsBefore;
        // Null when the common defaults are enough.
        std::function<void(RmPdev&)> setUp;
        std::function<int(RmPdev*)> call;
        int result;
        uint32_t flagsAfter;
        std::vector<std::string> written;
        // Null when the case has no counters to check.
        std::function<bool(const RmPdev&)> counters;
    };
    const CCase cases[] = {
        {"a page nothing was drawn on, blank pages skipped",
         kDoc | kJob,
         [](RmPdev& p) { p.jobOptions.skipBlankPages = 1; },
         EndLogicalPage,
         0,
         kDoc | kJob,
         {},
         [](const RmPdev& p) { return p.logicalPages == 0 && p.cellsUsed == 0; }},
        {"the first of two cells",
         kDoc | kJob | kPhys | kLog,
         [](RmPdev& p) { p.jobOptions.pagesPerSheet = 2; },
         EndLogicalPage,
         0,
         kDoc | kJob | kPhys,
         {"Comment \"\"EndPage of Logical\"\""},
         [](const RmPdev& p) { return p.logicalPages == 1 && p.cellsUsed == 1; }},
        {"the last cell ends the physical page",
         kDoc | kJob | kPhys | kLog | kPageLayoutChanged,
         [](RmPdev& p) { p.jobOptions.pagesPerSheet = 1; },
         EndLogicalPage,
         0,
         kDoc | kJob,
         {"Comment \"\"EndPage of Logical\"\"", "EndPage", "Comment \"\"EndPage of Physical\"\""},
         [](const RmPdev& p) {
             // With one cell to a sheet, ending the logical page goes straight on to end the
             // physical one. The used cells go back to 0 while sides, side of the sheet and page
             // number each go from 0 to 1, and the layout-changed flag is cleared along with both
             // page flags.
             return p.logicalPages == 1 && p.cellsUsed == 0 && p.sidesWritten == 1 &&
                    p.sideOfSheet == 1 && p.physicalPageNumber == 1;
         }},
        {"a start-page call value keeps the counts",
         kDoc | kJob | kPhys | kLog,
         [](RmPdev& p) {
             // Same set-up as the first of two cells, where both counts reach 1. Here the page
             // closes and writes the same comment, but both counts stay at 0.
             p.jobOptions.pagesPerSheet = 2;
             p.startPageCallValue = 1;
         },
         EndLogicalPage,
         0,
         kDoc | kJob | kPhys,
         {"Comment \"\"EndPage of Logical\"\""},
         [](const RmPdev& p) { return p.logicalPages == 0 && p.cellsUsed == 0; }},
        {"the count stops being valid past 0xFFFF",
         kDoc | kJob | kPhys | kLog,
         [](RmPdev& p) {
             p.jobOptions.pagesPerSheet = 2;
             // One page more would make 0x10000. The count stays at 0xFFFF instead of wrapping to
             // 0, and logicalPagesValid drops from 1 to 0.
             p.logicalPages = 0xFFFF;
         },
         EndLogicalPage,
         0,
         kDoc | kJob | kPhys,
         {"Comment \"\"EndPage of Logical\"\""},
         [](const RmPdev& p) { return p.logicalPages == 0xFFFF && p.logicalPagesValid == 0; }},
        {"a physical page while a logical one is open",
         kDoc | kJob | kPhys | kLog,
         nullptr,
         EndPhysicalPage,
         -1,
         kDoc | kJob | kPhys | kLog,
         {},
         nullptr},
        {"a second physical page",
         kDoc | kJob | kPhys,
         nullptr,
         BeginPhysicalSheet,
         -1,
         kDoc | kJob | kPhys,
         {},
         nullptr},
        {"a booklet sheet cannot start while a spooled page is open",
         kDoc | kJob,
         [](RmPdev& p) {
             // The call is refused, yet kPhys is on afterwards, unlike the refused second physical
             // page above, which leaves the flags as they were.
             p.jobOptions.booklet = 1;
             p.jobOptions.duplexSides = 1;
             p.spoolFlags = 0x8000 | 0x3E | 0x1;
         },
         BeginPhysicalSheet,
         -1,
         kDoc | kJob | kPhys,
         {},
         nullptr},
        // Without device data the sheet takes its size as a custom one.
        {"an empty back face filled",
         kDoc | kJob,
         [](RmPdev& p) {
             // A front face is done and its back is still owed. Filling it writes a whole page,
             // from BeginPage to EndPage, and both side counters go from 1 to 2; the page flags
             // end as they began.
             p.sideOfSheet = 1;
             p.sidesWritten = 1;
             p.jobOptions.colorMode = 1;
         },
         [](RmPdev* p) { return SkipDuplexBackFace(p, true); },
         0,
         kDoc | kJob,
         {"Comment \"QVDD=00\"", "BeginPage Orientation=0 attr47=[210 297] attr48=1",
          "SetPageRotation PageAngle=0", "SetPageDefaultCTM", "SetPageOrigin PageOrigin=[0 0]",
          "SetPageScale PageScale=[1 1]", "SetPageRotation PageAngle=0", "Comment \"QVCC=00\"",
          "EndPage", "Comment \"\"skip backface of duplex\"\""},
         [](const RmPdev& p) { return p.sidesWritten == 2 && p.sideOfSheet == 2; }},
        {"an empty back face left empty",
         kDoc | kJob,
         [](RmPdev& p) {
             // Left empty, the face gets the comment alone, but the counters advance exactly as
             // when it is filled, so the next page starts on a new sheet either way.
             p.sideOfSheet = 1;
             p.sidesWritten = 1;
         },
         [](RmPdev* p) { return SkipDuplexBackFace(p, false); },
         0,
         kDoc | kJob,
         {"Comment \"\"skip backface of duplex\"\""},
         [](const RmPdev& p) { return p.sidesWritten == 2 && p.sideOfSheet == 2; }},
        {"no back face on a full sheet",
         kDoc | kJob,
         [](RmPdev& p) { p.sideOfSheet = 2; },
         [](RmPdev* p) { return SkipDuplexBackFace(p, true); },
         0,
         kDoc | kJob,
         {},
         nullptr},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A frame per case, so counters and flags left by one case cannot reach the next.
        QvTest::CXlTestFrame frame;
        RmPdev* p = frame.Pdev();
        // These defaults come before the case's own set-up, which may replace them, as the filled
        // back face does with colorMode.
        p->layout = QvTest::FrameLayout(600, 1);
        p->jobOptions.pagesPerSheet = 1;
        p->jobOptions.duplexSides = 2;
        p->jobOptions.colorMode = 2;
        p->logicalPagesValid = 1;
        p->physicalPageNumber = 0;
        p->pageFlags = c.flagsBefore;
        // A case built with nullptr holds an empty std::function, and calling that would throw.
        if (c.setUp)
            c.setUp(*p);
        // Taken after the set-up and right before the call, so the comparison covers what the step
        // itself writes.
        const size_t mark = frame.Mark();
        EXPECT_EQ(c.call(p), c.result);
        EXPECT_EQ(p->pageFlags, c.flagsAfter);
        EXPECT_EQ(Written(frame, mark), c.written);
        if (c.counters) {
            EXPECT_TRUE(c.counters(*p));
        }
    }
}

// A two-up booklet places each page by the logical pages done before it: the alignment turns on
// every other sheet.
TEST(RmPageStatesTest, TwoUpBookletPagesTurnTheirAlignmentOnEveryOtherSheet)
{
    QvTest::CXlTestFrame frame;
    RmPdev* p = frame.Pdev();
    RmLayoutState& l = p->layout;
    // Letter pages on A4 halves leave room to align them in.
    l.logicalPage = l.physicalPage = QvTest::A4Page();
    // Letter, 215.9 x 279.4 mm in tenths of a millimetre; its printable area is 84 units smaller
    // each way.
    l.logicalPage.paperSizeId = 1;
    l.logicalPage.paperWidth = 2159, l.logicalPage.paperHeight = 2794;
    l.logicalPage.printableWidth = 2075, l.logicalPage.printableHeight = 2710;
    // At 254 dots to the inch a dot is a tenth of a millimetre, the unit of the paper sizes above.
    l.resolutionX = l.resolutionY = 254;
    l.zoomPercent = 100;
    l.scaleX = l.scaleY = 10000;
    // Two cells, one above the other.
    l.nupCells = 2, l.nupColumns = 1, l.nupRows = 2;
    l.cellsTurned = 1, l.sheetTurned = 1;
    l.bookletTwoUp = 1;
    l.bindingSide = 1;
    l.alignment = 1;
    p->pageFlags = kDoc | kJob | kPhys | kLog;
    // Pages done 0, 1, 2, 3 fall on cells 0, 1, 0, 1 of sheets 0, 0, 1, 1.
    for (const uint16_t done : {0, 1, 2, 3}) {
        SCOPED_TRACE(done);
        p->logicalPages = done;
        p->cellsUsed = done % 2;
        ASSERT_EQ(PlaceLogicalPage(p), 0);
        RmMatrix placed;
        // The expected matrix takes the cell and the pages done separately, so this shows that
        // PlaceLogicalPage passes both on.
        ASSERT_EQ(GetNupCellMatrix(0, &placed, &l, done % 2, 0, done), 0);
        EXPECT_EQ(p->pageState.ctm.m, placed);
        RmMatrix first;
        ASSERT_EQ(GetNupCellMatrix(0, &first, &l, done % 2, 0, 0), 0);
        // The same cell with no pages done before it. Pages 0 and 1 match it and pages 2 and 3 do
        // not, so the difference comes from the page count and not from the cell.
        EXPECT_EQ(p->pageState.ctm.m == first, done < 2) << "the second sheet turns";
    }
}

} // namespace
