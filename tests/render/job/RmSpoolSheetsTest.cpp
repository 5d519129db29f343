// Spooled sheets: booklet faces and subsets, and whole spooled jobs replayed into a PCL XL
// session (booklet, driver copies, poster tiles) whose sheets the interpreter prints with each
// logical page's own mark (its number as bars) where the placement puts it.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "render/base/RmPdev.h"
#include "render/job/RmPageStates.h"
#include "render/job/RmSpool.h"
#include "render/job/RmSpoolReplay.h"
#include "render/job/RmSpoolSheets.h"
#include "render/xl/XlEncoders.h"
#include "render/xl/XlGeometry.h"
#include "render/xl/XlOutputSink.h"
#include "render/xl/XlPageWriter.h"
#include "render/xl/XlStateCache.h"
#include "tests/render/xl/XlTestFrame.h"
#include "tests/support/PclInterpreter.h"
#include "tests/support/TestFiles.h"
#include "tools/testkit/XlFramePage.h"
#include "tools/testkit/XlReader.h"

namespace {

using namespace Qvpf;
using QvTest::CXlTestFrame;

// Checks the booklet arithmetic on its own, then sends whole spooled jobs through a PCL XL
// session. CSheetFrame opens the session and spools pages that carry their number as a comment and
// as bars. A typical test sets the job options, starts the spool, stores its pages, replays them,
// closes the spool and finishes the job, in that order. The order of the comments is read from the
// job's bytes; where the interpreter is present, the bars on the printed sheets show which page
// landed where.
constexpr int B = kBlankBookletPage;

TEST(RmSpoolSheetsTest, BookletFacesFoldInOrder)
{
    // The range is inclusive and is filled up to whole sheets of four pages, two to a face. 0 to 7
    // is eight pages and four faces; 0 to 6 is seven pages, rounded up to eight, and also four
    // faces.
    EXPECT_EQ(BookletFaceCount(0, 7, 0), 4);
    EXPECT_EQ(BookletFaceCount(0, 6, 0), 4);
    EXPECT_EQ(BookletFaceCount(0, 7, 1), 5) << "the cover tray takes the first face alone";
    EXPECT_EQ(BookletFaceCount(8, 15, 0), 4);
    const struct
    {
        // The two pages of a face add up to first + last of the filled-up range: 7 for pages 0 to
        // 7, 23 for 8 to 15. With binding side 1 the higher page takes half 0 on the first face
        // and half 1 on the next, alternating. A back order of 0 lists the same faces in reverse.
        int32_t first, last, bindingSide, backOrder, cover;
        std::vector<std::pair<int32_t, int32_t>> faces; // half 0, half 1
    } cases[] = {
        // From the outer sheet in; from the inner sheet out.
        {0, 7, 1, 1, 0, {{7, 0}, {1, 6}, {5, 2}, {3, 4}}},
        {0, 7, 1, 0, 0, {{3, 4}, {5, 2}, {1, 6}, {7, 0}}},
        // The other binding side swaps the halves.
        {0, 7, 2, 1, 0, {{0, 7}, {6, 1}, {2, 5}, {4, 3}}},
        // Seven pages: the eighth slot is blank.
        {0, 6, 1, 1, 0, {{B, 0}, {1, 6}, {5, 2}, {3, 4}}},
        // A later subset counts from its own first page.
        {8, 15, 1, 1, 0, {{15, 8}, {9, 14}, {13, 10}, {11, 12}}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const auto& c = cases[i];
        std::vector<std::pair<int32_t, int32_t>> faces;
        // BookletPageAtFace is asked for faces 0 to count - 1, so a wrong count shows up here as a
        // missing or extra pair.
        const int32_t count = BookletFaceCount(c.first, c.last, c.cover);
        for (int32_t face = 0; face < count; ++face)
            faces.emplace_back(
                BookletPageAtFace(c.first, c.last, face, c.bindingSide, 0, c.backOrder, c.cover),
                BookletPageAtFace(c.first, c.last, face, c.bindingSide, 1, c.backOrder, c.cover));
        EXPECT_EQ(faces, c.faces);
    }
}

TEST(RmSpoolSheetsTest, SubsetsShareTheSheetsEvenly)
{
    std::array<BookletRange, 4> ranges{};
    // With a null array the function just counts, which lets a caller size the array before asking
    // for the ranges.
    EXPECT_EQ(SplitBookletSubsets(40, false, 3, nullptr), 4);
    ASSERT_EQ(SplitBookletSubsets(40, false, 3, ranges.data()), 4);
    // 40 pages are 10 sheets of four. At most 3 sheets to a subset needs 4 subsets, shared out as
    // 3, 3, 2, 2 sheets, which is 12, 12, 8 and 8 pages, rather than 3, 3, 3, 1.
    const std::array<std::pair<int32_t, int32_t>, 4> forward{
        {{0, 11}, {12, 23}, {24, 31}, {32, 39}}};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(std::make_pair(ranges[i].first, ranges[i].last), forward[i]) << i;
    // Reversed, the same ranges are listed last first, but each still runs upwards: 32 to 39 comes
    // first and 0 to 11 last.
    ASSERT_EQ(SplitBookletSubsets(40, true, 3, ranges.data()), 4);
    EXPECT_EQ(ranges[0].first, 32);
    EXPECT_EQ(ranges[3].last, 11);
    // The last subset ends with the last page.
    ASSERT_EQ(SplitBookletSubsets(10, false, 2, ranges.data()), 2);
    // Ten pages need 3 sheets, split into 2 and 1. The second subset has room for pages 8 to 11
    // but stops at 9.
    EXPECT_EQ(ranges[0].last, 7);
    EXPECT_EQ(ranges[1].last, 9);
    // No sheets per subset would divide by nothing.
    EXPECT_EQ(SplitBookletSubsets(40, false, 0, nullptr), -1);
    // No pages is an error too, not a result of 0 subsets.
    EXPECT_EQ(SplitBookletSubsets(0, false, 3, nullptr), -1);
}

// Used for the session, the layout and the rendering alike, so a unit in the job is a pixel on the
// rendered page.
constexpr uint16_t kDpi = 150;

// A printer job with a PCL XL session open, the job started, and pages that mark themselves.
class CSheetFrame : public CXlTestFrame
{
public:
    // A constructor cannot use the ASSERT macros, so the result is kept in ok and the tests assert
    // it before they go on.
    CSheetFrame()
    {
        attached = AttachPrinter();
        RmPdev* p = Pdev();
        // The leading ")" tells the interpreter that binary values follow low byte first. sizeof
        // counts the terminator, hence the - 1 where it is written.
        static constexpr char kHeader[] = ") HP-PCL XL;2;1;Qvpf test frame\r\n";
        // The chain stops at the first write that fails. In PCL XL the attributes come before
        // their operator: the first group belongs to 0x41, which begins the session, the second to
        // 0x48, which opens the data source.
        ok = attached &&
             WriteSinkBlock(Sink(), sizeof(kHeader) - 1, kHeader) == sizeof(kHeader) - 1 &&
             WriteXlUByteAttr(p, 0, 134) == 0 && WriteXlUInt16Xy(p, kDpi, kDpi) == 0 &&
             WriteXlAttrId(p, 137) == 0 && WriteXlUByteAttr(p, 0, 143) == 0 &&
             WriteXlByte(p, 0x41) == 0 && WriteXlUByteAttr(p, 0, 136) == 0 &&
             WriteXlUByteAttr(p, 1, 130) == 0 && WriteXlByte(p, 0x48) == 0;
        p->layout = QvTest::FrameLayout(kDpi, 1);
        p->jobOptions.pagesPerSheet = 1;
        p->jobOptions.colorMode = 1;
        // Document and job count as started, but no page is open, which is where a sheet may
        // begin.
        p->pageFlags = kPageDocumentStarted | kPageJobOpen;
    }

    // A spooled page of the kind: its number as a comment and as n + 1 bars.
    int SpoolPage(uint32_t kind, int n)
    {
        RmPdev* p = Pdev();
        // The physical page counts as open just while this page is recorded; the flag is cleared
        // below on failure as well as on success.
        p->pageFlags |= kPagePhysicalOpen;
        const float size[2] = {};
        const std::string mark = "page " + std::to_string(n);
        // The page goes to the next free index, the first spooled page plus those already stored.
        // Each step needs the one before it, so the chain ends at the first failure and the rest
        // is not written.
        bool done =
            BeginSpooledPage(p, static_cast<uint16_t>(p->firstSpooledPage + p->spooledPageCount), 0,
                             kind, 0, 0, 0) == 0 &&
            StoreSpoolSheetGeometry(
                p, p->layout, 0,
                static_cast<uint16_t>(p->firstSpooledPage + p->spooledPageCount)) == 0 &&
            BeginXlPage(p, 1, -1, 2, size) == 0 && RecordLogicalPageCtm(p, RmMatrix{}) == 0 &&
            WriteXlComment(p, mark.c_str()) == 0 && WriteXlSetColorSpace(p, kXlRgb) == 0 &&
            WriteXlNullPen(p) == 0 && WriteXlBrushRgb(p, 0, 0, 0) == 0;
        // Bars are 40 units wide at a distance of 80, so the gaps keep them apart as separate
        // regions. Page 0 gets one bar from 150 to 190; page 7 gets eight, the last ending at 750.
        for (int i = 0; done && i <= n; ++i)
            done = WriteXlRectangle(p, 150 + 80 * i, 300, 190 + 80 * i, 900) == 0;
        // The XL page must be complete before the marker is written and the spooled page closed.
        done = done && WriteXlEndPage(p) == 0 && WriteSpoolMarker(p) == 0 && EndSpooledPage(p) == 0;
        p->pageFlags &= ~kPagePhysicalOpen;
        return done ? 0 : -1;
    }

    // The session closed; the job and its pages as the interpreter prints them.
    std::string Finish()
    {
        (void)WriteXlByte(Pdev(), 0x49);
        (void)WriteXlByte(Pdev(), 0x42);
        // The two bytes above close the data source and then the session, the reverse of the
        // constructor, so the stream is complete before the job is ended.
        return FinishJob();
    }

    // Both start false before the constructor body runs, so a step that is not reached leaves ok
    // false.
    bool attached = false;
    bool ok = false;
};

// The page numbers in the order their marks were written.
std::vector<int> MarksInOrder(const std::string& job)
{
    std::vector<int> marks;
    // Searches the raw job bytes, which works because the comments are stored as plain characters.
    // std::stoi stops at the first character that is not a digit, so up to three digits are read;
    // it throws if none follows "page ".
    for (size_t at = job.find("page "); at != std::string::npos; at = job.find("page ", at + 1))
        marks.push_back(std::stoi(job.substr(at + 5, 3)));
    return marks;
}

// The search moves on by one character, so overlapping matches would count separately.
size_t CountOf(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Dark regions of a printed sheet, as centres.
std::vector<std::pair<int, int>> Bars(const QvEmu::CPicture& page)
{
    const int w = page.width, h = page.height;
    // One entry per pixel, so a region already gathered is not started again from another of its
    // pixels.
    std::vector<uint8_t> seen(static_cast<size_t>(w) * h, 0);
    std::vector<std::pair<int, int>> bars;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Judges darkness by the low byte of the pixel, which is enough for black marks on
            // white paper.
            if (seen[y * w + x] || (page.At(x, y) & 0xFF) >= 128)
                continue;
            long sx = 0, sy = 0, count = 0;
            // Fills the region with a stack of its own instead of recursion, whose depth would
            // grow with the region: a full-size bar covers about 40 x 600 = 24000 pixels.
            std::vector<std::pair<int, int>> stack{{x, y}};
            seen[y * w + x] = 1;
            while (!stack.empty()) {
                auto [cx, cy] = stack.back();
                stack.pop_back();
                sx += cx, sy += cy, ++count;
                // Four neighbours, so regions that touch just at a corner stay separate.
                const int next[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
                for (const auto& d : next) {
                    const int nx = cx + d[0], ny = cy + d[1];
                    // The bounds come first, because the index into seen is valid only for a pixel
                    // inside the page.
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h || seen[ny * w + nx] ||
                        (page.At(nx, ny) & 0xFF) >= 128)
                        continue;
                    // Marked when pushed and not when popped, so a pixel next to several others
                    // enters the stack once and is counted once.
                    seen[ny * w + nx] = 1;
                    stack.emplace_back(nx, ny);
                }
            }
            // Regions of 20 pixels or fewer are dropped as specks. The centre is the mean of the
            // pixel positions, so it falls inside an upright bar.
            if (count > 20)
                bars.emplace_back(static_cast<int>(sx / count), static_cast<int>(sy / count));
        }
    return bars;
}

// The job goes through a file under one fixed name, so a later call replaces the earlier job. The
// rendering uses the session's resolution.
QvTest::CPclRendering Print(const std::string& job)
{
    QvTest::WriteHostFile(u"C:\\Jobs\\spooled.pxl", job);
    return QvTest::RenderPclPages(QvTest::HostPath(u"C:\\Jobs\\spooled.pxl"), kDpi);
}

TEST(RmSpoolSheetsTest, AnEightPageBookletPrintsFourFacesInFoldingOrder)
{
    CSheetFrame frame;
    ASSERT_TRUE(frame.ok);
    RmPdev* p = frame.Pdev();
    p->jobOptions.booklet = 1;
    // Outer sheet first, the order of the first case in the face table above.
    p->jobOptions.bookletBackOrder = 1;
    p->layout.bindingSide = 1;
    ASSERT_EQ(StartIntermediateSpool(p, 0, 80), 0);
    for (int n = 0; n < 8; ++n)
        ASSERT_EQ(frame.SpoolPage(kSpoolKindBooklet, n), 0);
    // The faces are read back from the spool, so this comes before the spool is closed.
    ASSERT_EQ(FlushBookletSheets(p), 0);
    ASSERT_EQ(CloseIntermediateSpool(p), 0);
    const std::string job = frame.Finish();
    // Each face: the higher page begins the sheet, the other ends it.
    EXPECT_EQ(MarksInOrder(job), (std::vector<int>{7, 0, 6, 1, 5, 2, 4, 3}));
    // One per face, not one per page.
    EXPECT_EQ(CountOf(job, "QVPC=01"), 4u);

    // The checks on the job's bytes stand above this line, so they have run even where the
    // rendering is skipped.
    QVPF_SKIP_WITHOUT_PCL_INTERPRETER();
    const QvTest::CPclRendering sheets = Print(job);
    ASSERT_TRUE(sheets.ok) << sheets.report;
    ASSERT_EQ(sheets.pages.size(), 4u);
    // Page n has n + 1 bars, so the face {7, 0} shows 8 and 1, and {1, 6} shows 2 and 7. This
    // follows the place on the sheet, where page 1 is in half 0 although page 6 was written first.
    const std::pair<size_t, size_t> faces[] = {{8, 1}, {2, 7}, {6, 3}, {4, 5}}; // bars per half
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const auto bars = Bars(sheets.pages[i]);
        // The halves add up to nine bars on each face, so the total shows that nothing is lost or
        // merged, and the split below shows which page is where.
        EXPECT_EQ(bars.size(), faces[i].first + faces[i].second);
        // Half 0 first: side by side, or one above the other where the sheet turns them.
        size_t left = 0, upper = 0;
        for (const auto& [x, y] : bars) {
            left += x < sheets.pages[i].width / 2 ? 1 : 0;
            upper += y < sheets.pages[i].height / 2 ? 1 : 0;
        }
        // Counts both ways of halving the sheet and accepts either, as the turn of the printed
        // sheet decides which one applies.
        const bool sideBySide = std::make_pair(left, bars.size() - left) == faces[i];
        const bool stacked = std::make_pair(upper, bars.size() - upper) == faces[i];
        EXPECT_TRUE(sideBySide || stacked) << left << " left, " << upper << " upper";
    }
}

TEST(RmSpoolSheetsTest, DriverCopiesReplayTheJobOncePerCopy)
{
    // Three collated copies replay pages 0 to 2 three times. Without collation the pages go out
    // once. In reverse order each copy runs 2, 1, 0.
    const struct
    {
        int16_t copies;
        int32_t collate, reverse;
        std::vector<int> marks;
    } cases[] = {
        {3, 1, 0, {0, 1, 2, 0, 1, 2, 0, 1, 2}},
        {3, 0, 0, {0, 1, 2}}, // the device makes the copies
        {2, 1, 1, {2, 1, 0, 2, 1, 0}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        CSheetFrame frame;
        ASSERT_TRUE(frame.ok);
        RmPdev* p = frame.Pdev();
        RmJobOptions& o = p->jobOptions;
        o.driverCopies = 1;
        o.copies = cases[i].copies;
        o.driverCollate = cases[i].collate;
        o.reverseOrder = cases[i].reverse;
        o.newSectionCommand = 1; // the separator between copies shows as a comment
        ASSERT_EQ(StartIntermediateSpool(p, 0, 80), 0);
        for (int n = 0; n < 3; ++n)
            ASSERT_EQ(frame.SpoolPage(kSpoolKindCopies, n), 0);
        // Replays while the spool is still open; closing it comes after.
        ASSERT_EQ(ReplaySpooledCopies(p), 0);
        ASSERT_EQ(CloseIntermediateSpool(p), 0);
        const std::string job = frame.Finish();
        EXPECT_EQ(MarksInOrder(job), cases[i].marks);
        // Three pages to a pass, so this is the number of passes in the job and not the copies
        // option: 3, 1 and 2.
        const size_t copies = cases[i].marks.size() / 3;
        // A separator stands between passes, with none before the first or after the last, so a
        // single pass has none.
        EXPECT_EQ(CountOf(job, "QVSN=00"), copies - 1);
        if (i == 0) {
            QVPF_SKIP_WITHOUT_PCL_INTERPRETER();
            const QvTest::CPclRendering sheets = Print(job);
            ASSERT_TRUE(sheets.ok) << sheets.report;
            ASSERT_EQ(sheets.pages.size(), 9u);
            // Nine sheets with 1, 2, 3, 1, 2, 3, 1, 2, 3 bars.
            for (size_t s = 0; s < 9; ++s)
                EXPECT_EQ(Bars(sheets.pages[s]).size(), s % 3 + 1) << s;
        }
    }
}

// Each page of the copies, the cover sheets between them too, carries its own page matrix even
// where the page before left the same one; the page state compares matrices again afterwards.
TEST(RmSpoolSheetsTest, DriverCopiesWriteEverySheetsMatrix)
{
    // Both orders are run because reversing changes which sheet comes before which, and so which
    // matrix the page before left behind.
    for (const int32_t reverse : {0, 1}) {
        SCOPED_TRACE(reverse);
        CSheetFrame frame;
        ASSERT_TRUE(frame.ok);
        RmPdev* p = frame.Pdev();
        RmJobOptions& o = p->jobOptions;
        o.driverCopies = 1;
        o.copies = 3;
        o.driverCollate = 1;
        o.coverMode = 2;
        o.reverseOrder = reverse;
        ASSERT_EQ(StartIntermediateSpool(p, 0, 80), 0);
        // One page spooled with the default matrix, so the sheets of the copies have nothing in
        // their matrix to tell them apart; a writer that skipped an unchanged matrix would write
        // fewer than it has sheets.
        ASSERT_EQ(frame.SpoolPage(kSpoolKindCopies, 0), 0);
        ASSERT_EQ(ReplaySpooledCopies(p), 0);
        // Valid again after the replay, so later pages are compared with a known matrix.
        EXPECT_EQ(p->pageState.ctm.valid, 1u);
        ASSERT_EQ(CloseIntermediateSpool(p), 0);
        const std::string job = frame.Finish();
        int sheets = 0;
        int matrices = 0;
        // Parses the whole job and counts operators by name, since a text search would not find
        // binary operators.
        for (const QvTest::XlOperator& op : QvTest::ReadXlStream(job).operators) {
            const std::string name = QvTest::XlOperatorName(op.op);
            sheets += name == "BeginPage" ? 1 : 0;
            matrices += name == "SetPageDefaultCTM" ? 1 : 0;
        }
        EXPECT_EQ(sheets, 6) << "a cover and the page, three times";
        EXPECT_EQ(matrices, sheets);
    }
}

TEST(RmSpoolSheetsTest, APosterOfTwoByTwoTilesReplaysEachPageFourTimes)
{
    CSheetFrame frame;
    ASSERT_TRUE(frame.ok);
    RmPdev* p = frame.Pdev();
    p->jobOptions.poster = 1;
    p->jobOptions.driverCopies = 1;
    // Two columns by two rows make four tiles to a page, so two pages make eight sheets.
    p->layout.posterColumns = p->layout.posterRows = 2;
    ASSERT_EQ(StartIntermediateSpool(p, 0, 80), 0);
    for (int n = 0; n < 2; ++n)
        ASSERT_EQ(frame.SpoolPage(kSpoolKindPoster, n), 0);
    ASSERT_EQ(ReplaySpooledPages(p), 0);
    ASSERT_EQ(CloseIntermediateSpool(p), 0);
    const std::string job = frame.Finish();
    // All tiles of one page come out before the next page begins.
    EXPECT_EQ(MarksInOrder(job), (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1}));
    QVPF_SKIP_WITHOUT_PCL_INTERPRETER();
    const QvTest::CPclRendering sheets = Print(job);
    ASSERT_TRUE(sheets.ok) << sheets.report;
    EXPECT_EQ(sheets.pages.size(), 8u);
}

TEST(RmSpoolSheetsTest, AutomaticColourSheetsWaitInTheSpoolUntilTheirEnd)
{
    CSheetFrame frame;
    ASSERT_TRUE(frame.ok);
    RmPdev* p = frame.Pdev();
    // 0 selects the automatic colour check, so the sheet's colour is not known until its end.
    p->jobOptions.colorMode = 0;
    p->jobOptions.duplexSides = 1;
    std::vector<std::string> sheets;
    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE(n);
        const size_t mark = frame.Mark();
        // BeginPhysicalSheet starts the spool and opens its page by itself, so this test does not
        // call StartIntermediateSpool.
        ASSERT_EQ(BeginPhysicalSheet(p), 0);
        EXPECT_EQ(p->spoolFlags, kSpoolActive | kSpoolKindColor | kSpoolPageOpen);
        ASSERT_EQ(WriteXlComment(p, ("page " + std::to_string(n)).c_str()), 0);
        ASSERT_EQ(WriteXlSetColorSpace(p, kXlRgb), 0);
        ASSERT_EQ(WriteXlNullPen(p), 0);
        ASSERT_EQ(WriteXlBrushRgb(p, 0, 0, 0), 0);
        // The same bars as SpoolPage draws, n + 1 of them, so the rendered pages can be told
        // apart.
        for (int i = 0; i <= n; ++i)
            ASSERT_EQ(WriteXlRectangle(p, 150 + 80 * i, 300, 190 + 80 * i, 900), 0);
        if (n == 1)
            p->sheetColorState = 2; // the colour check found a coloured bitmap on this page
        // The frame's output has not grown since the mark: the comment and bars above went to the
        // spool.
        EXPECT_EQ(frame.Since(mark), "") << "the sheet waits for its colour";
        // Ending the page replays the sheet into the output and closes the spool, so the flags go
        // back to 0 and the next sheet starts a spool of its own.
        ASSERT_EQ(EndPhysicalPage(p), 0);
        EXPECT_EQ(p->spoolFlags, 0u);
        sheets.push_back(frame.Since(mark));
    }
    // The sheet's colour line is written at replay, after the page has been looked at: 01 for the
    // first sheet, and 03 for the second, whose sheetColorState was set to 2 halfway through.
    EXPECT_NE(sheets[0].find("QVPC=01"), std::string::npos);
    EXPECT_NE(sheets[1].find("QVPC=03"), std::string::npos);
    EXPECT_EQ(p->sidesWritten, 2);
    const std::string job = frame.Finish();
    EXPECT_EQ(MarksInOrder(job), (std::vector<int>{0, 1}));
    QVPF_SKIP_WITHOUT_PCL_INTERPRETER();
    const QvTest::CPclRendering printed = Print(job);
    ASSERT_TRUE(printed.ok) << printed.report;
    ASSERT_EQ(printed.pages.size(), 2u);
    EXPECT_EQ(Bars(printed.pages[0]).size(), 1u);
    EXPECT_EQ(Bars(printed.pages[1]).size(), 2u);
}

TEST(RmSpoolSheetsTest, BlankFacesPrintOnlyFromTheInnerSheetOut)
{
    // One page fills one slot of four, which leaves its sheet with one face that holds page 0 and
    // one that is empty. Seven pages leave one empty slot but no empty face, so four sheets come
    // out and none of them is blank.
    const struct
    {
        int pages;
        int32_t backOrder;
        std::vector<int> marks;
        size_t sheets, blanks;
    } cases[] = {
        {1, 1, {0}, 1, 0},                   // the empty face of the outer sheet is left out
        {1, 0, {0}, 2, 1},                   // from the inside out it is printed blank first
        {7, 1, {0, 6, 1, 5, 2, 4, 3}, 4, 0}, // page 0 alone beside the empty slot
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        CSheetFrame frame;
        ASSERT_TRUE(frame.ok);
        RmPdev* p = frame.Pdev();
        p->jobOptions.booklet = 1;
        p->jobOptions.bookletBackOrder = cases[i].backOrder;
        p->layout.bindingSide = 1;
        ASSERT_EQ(StartIntermediateSpool(p, 0, 80), 0);
        for (int n = 0; n < cases[i].pages; ++n)
            ASSERT_EQ(frame.SpoolPage(kSpoolKindBooklet, n), 0);
        ASSERT_EQ(FlushBookletSheets(p), 0);
        ASSERT_EQ(CloseIntermediateSpool(p), 0);
        const std::string job = frame.Finish();
        EXPECT_EQ(MarksInOrder(job), cases[i].marks);
        // Counts the sheets by a comment found once on each and the blank ones by another, so a
        // blank face adds to both counts.
        EXPECT_EQ(CountOf(job, "QVDD="), cases[i].sheets);
        EXPECT_EQ(CountOf(job, "QVCC=00"), cases[i].blanks);
        QVPF_EXPECT_PCL_RENDERS(job);
    }
}

TEST(RmSpoolSheetsTest, AnEmptyBackFaceOfACopiesJobIsSpooledWithIt)
{
    CSheetFrame frame;
    ASSERT_TRUE(frame.ok);
    RmPdev* p = frame.Pdev();
    RmJobOptions& o = p->jobOptions;
    o.driverCopies = 1;
    o.copies = 2;
    o.driverCollate = 1;
    o.duplexSides = 2;
    // With no side on the sheet yet no back face is owed, so the call succeeds and does nothing.
    EXPECT_EQ(SkipDuplexBackFace(p, true), 0) << "no front face yet";
    p->sideOfSheet = 1;
    // In a copies job the blank face must be replayed with the copies. Without a spool to hold it
    // the call fails rather than write it straight out.
    EXPECT_EQ(SkipDuplexBackFace(p, true), -1) << "no spool to keep it in";
    p->sideOfSheet = 0;
    ASSERT_EQ(StartIntermediateSpool(p, 0, 80), 0);
    ASSERT_EQ(frame.SpoolPage(kSpoolKindCopies, 0), 0);
    // SpoolPage stores a page without the sheet steps, so the test sets the counters by hand to
    // say that the front is done.
    p->sidesWritten = 1;
    p->sideOfSheet = 1;
    const size_t mark = frame.Mark();
    ASSERT_EQ(SkipDuplexBackFace(p, true), 0);
    // The blank face goes to the spool and not to the output, and raises the spooled pages from 1
    // to 2.
    EXPECT_EQ(frame.Since(mark), "");
    EXPECT_EQ(p->spooledPageCount, 2);
    ASSERT_EQ(ReplaySpooledCopies(p), 0);
    ASSERT_EQ(CloseIntermediateSpool(p), 0);
    const std::string job = frame.Finish();
    EXPECT_EQ(MarksInOrder(job), (std::vector<int>{0, 0}));
    // Two copies of a front and a back: the mark of page 0 appears twice and so does the blank
    // face.
    EXPECT_EQ(CountOf(job, "QVCC=00"), 2u) << "each copy's back face";
    QVPF_EXPECT_PCL_RENDERS(job);
}

TEST(RmSpoolSheetsTest, SpooledSheetStartsRefuseTheWrongState)
{
    CSheetFrame frame;
    ASSERT_TRUE(frame.ok);
    RmPdev* p = frame.Pdev();
    RmJobOptions& o = p->jobOptions;
    o.driverCopies = 1;
    o.poster = 1;
    // driverCopies is on as well, so the poster setting alone causes the refusal; the same call
    // succeeds once it is off.
    EXPECT_EQ(BeginCopiesSheet(p), -1) << "a poster";
    o.poster = 0;
    // Starts the spool as needed, with no call to StartIntermediateSpool before it.
    ASSERT_EQ(BeginCopiesSheet(p), 0);
    // An open spooled page blocks all three ways to start a sheet, whatever kind the page is.
    EXPECT_EQ(BeginCopiesSheet(p), -1) << "a page is open";
    EXPECT_EQ(BeginColorSheet(p), -1);
    EXPECT_EQ(BeginPosterSheet(p), -1);
    ASSERT_EQ(EndSpooledSheet(p), 0);
    // A single sheet has been spooled, so a count of 3 sides does not lead on to the next one.
    p->sidesWritten = 3;
    EXPECT_EQ(BeginCopiesSheet(p), -1) << "not the next sheet";
    // The refusal leaves the spool running with no page open, so the job can still go on or close.
    EXPECT_EQ(p->spoolFlags, kSpoolActive);
    // The booklet option is still off here, so the sheet is refused.
    EXPECT_EQ(BeginBookletSheet(p), -1);
    o.booklet = 1;
    o.driverCopies = 0;
    EXPECT_EQ(EndBookletSheet(p), -1) << "no page open";
    // The spool still closes normally after all the refusals above.
    EXPECT_EQ(CloseIntermediateSpool(p), 0);
}

} // namespace
