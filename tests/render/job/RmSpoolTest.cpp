// The intermediate page spool: its states, the records of a spooled page with their links, the
// replay of a page against the same page written directly, broken pages, and the colour class
// of a replayed sheet.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "render/base/RmPdev.h"
#include "render/job/RmPageWriter.h"
#include "render/job/RmSpool.h"
#include "render/job/RmSpoolReplay.h"
#include "render/settings/RmSettings.h"
#include "render/xl/XlEncoders.h"
#include "render/xl/XlJobFrame.h"
#include "render/xl/XlOperators.h"
#include "render/xl/XlOutputSink.h"
#include "render/xl/XlPageWriter.h"
#include "tests/render/xl/XlTestFrame.h"
#include "platform/WinFile.h"
#include "platform/WinUser.h"
#include "platform/emu/EmuUser.h"
#include "tests/support/TestFiles.h"

namespace {

using namespace Qvpf;
using QvTest::CXlTestFrame;

// Passed as the media code when a page begins. The replay test expects the same value at byte 10
// of the spooled page, the third byte of the page-begin body.
constexpr int kMediaCodeA4Test = 2;
// StartIntermediateSpool refuses to run when pageFlags is 0, so the tests need these bits set
// before they open a spool.
constexpr uint32_t kStarted = kPageDocumentStarted | kPageJobOpen | kPagePhysicalOpen;

// A frame whose sink writes to a printer job, with the job started and a sheet open.
class CSpoolFrame : public CXlTestFrame
{
public:
    // A fatal gtest assertion cannot be used in a constructor, so the result of attaching is kept
    // in a field and each test asserts it before touching the device.
    CSpoolFrame()
    {
        attached = AttachPrinter();
        Pdev()->pageFlags = kStarted;
    }
    bool attached = false;
};

// Turns a byte count into the 0 or -1 convention of the other writers. A short write counts as a
// failure. The length comes from the string's size, so zero bytes inside it are written too.
int Raw(RmPdev* pdev, const std::string& bytes)
{
    return WriteSinkBlock(pdev->outputSink.get(), static_cast<uint32_t>(bytes.size()), bytes.data()) ==
                   static_cast<int64_t>(bytes.size())
               ? 0
               : -1;
}

// Drives one device through a table of calls in order. Each row starts from the state the row
// above left, so rows cannot be moved or removed on their own. A refused call must leave both the
// flags and the page count as they were.
TEST(RmSpoolTest, StatesChangeOnlyByTheirOwnTransitions)
{
    CSpoolFrame frame;
    ASSERT_TRUE(frame.attached);
    RmPdev* pdev = frame.Pdev();
    enum Op
    {
        Start,
        Begin,
        End,
        Close
    };
    // The expected flags are 0x8000 while the spool is active, plus the open page's kind with bit
    // 0 set. Kind 6 gives 0x8000 | 6 | 1 = 0x8007, and kind 62 (0x3E) gives 0x803F. Ending the
    // page drops the low bits again and raises the count by one.
    const struct
    {
        Op op;
        uint16_t page;
        // In Start rows this column carries the spool's capacity instead of a page kind.
        uint32_t kind;
        uint16_t slots;
        int result;
        uint32_t flags;
        uint16_t count;
    } steps[] = {
        {Begin, 5, 6, 0, -1, 0, 0},         // idle: no page
        {End, 0, 0, 0, 0, 0, 0},            // nothing open: nothing counted
        {Close, 0, 0, 0, 0, 0, 0},          // not active: nothing to close
        {Start, 5, 1, 0, 0, 0x8000, 0},     // capacity 1
        {Start, 5, 1, 0, -1, 0x8000, 0},    // already active
        {Begin, 5, 0x40, 0, -1, 0x8000, 0}, // not a page kind
        {Begin, 5, 0, 0, -1, 0x8000, 0},
        {Begin, 5, 6, 16, -1, 0x8000, 0}, // more colour slots than there are
        {Begin, 6, 6, 0, -1, 0x8000, 0},  // not the next page
        {Begin, 5, 6, 15, 0, 0x8007, 0},
        {Begin, 6, 6, 0, -1, 0x8007, 0}, // a page is open
        {Close, 0, 0, 0, -1, 0x8007, 0}, // ... and stays open
        {End, 0, 0, 0, 0, 0x8000, 1},
        {End, 0, 0, 0, 0, 0x8000, 1},
        {Begin, 6, 62, 0, 0, 0x803F, 1}, // the tables grow past their capacity
        {End, 0, 0, 0, 0, 0x8000, 2},
        {Close, 0, 0, 0, 0, 0, 0},
    };
    // Closing may clear the sink's own copy of the name, so it is copied here for the check after
    // the last step.
    std::u16string spoolFile;
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        const auto& s = steps[i];
        int result = 0;
        switch (s.op) {
        case Start:
            result = StartIntermediateSpool(pdev, s.page, static_cast<uint16_t>(s.kind));
            // Taken on success alone, so the refused second Start cannot replace the name of the
            // file in use.
            if (result == 0)
                spoolFile = frame.Sink()->spoolFile.name;
            break;
        case Begin:
            result = BeginSpooledPage(pdev, s.page, 0, s.kind, 1, s.slots, 0);
            break;
        case End:
            result = EndSpooledPage(pdev);
            break;
        case Close:
            result = CloseIntermediateSpool(pdev);
            break;
        }
        EXPECT_EQ(result, s.result);
        EXPECT_EQ(pdev->spoolFlags, s.flags);
        EXPECT_EQ(pdev->spooledPageCount, s.count);
    }
    ASSERT_FALSE(spoolFile.empty());
    // Closing the spool must also delete its temporary file.
    EXPECT_EQ(GetFileAttributesW(spoolFile.c_str()), INVALID_FILE_ATTRIBUTES);

    // The table ended with a closed spool, so clearing the flags leaves the missing job as the
    // reason for the refusal.
    pdev->pageFlags = 0;
    EXPECT_EQ(StartIntermediateSpool(pdev, 0, 1), -1) << "no job started";
    EXPECT_EQ(pdev->spoolFlags, 0u);
}

// Page numbers start at 2 here, which shows that records are found by page number and not by their
// position in the table. With a capacity of 1, the second page also makes the tables grow.
TEST(RmSpoolTest, SheetRecordsKeepEachPagesGeometryAndColours)
{
    CSpoolFrame frame;
    ASSERT_TRUE(frame.attached);
    RmPdev* pdev = frame.Pdev();
    ASSERT_EQ(StartIntermediateSpool(pdev, 2, 1), 0);
    for (uint16_t page = 2; page < 4; ++page) {
        // Gives each page its own width, 2102 and 2103, so a record read from the wrong page is
        // noticed.
        pdev->layout.logicalPage.paperWidth = static_cast<int16_t>(2100 + page);
        ASSERT_EQ(BeginSpooledPage(pdev, page, 0, 4, 1, 15, 0), 0);
        ASSERT_EQ(StoreSpoolSheetGeometry(pdev, pdev->layout, page % 2, page), 0);
        // The colour state and colour set are changed while the page is open. Both must be in the
        // page's record after EndSpooledPage, because the next page sets them to other values.
        pdev->sheetColorState = page == 3 ? 2 : 0; // the colour check found colour on page 3
        pdev->spoolColorSet.used = page;
        ASSERT_EQ(EndSpooledPage(pdev), 0);
    }
    for (uint16_t page = 2; page < 4; ++page) {
        SCOPED_TRACE(page);
        PageGeometry g;
        // Neither page stores 9, so a load that leaves the output untouched fails the comparison
        // below.
        uint32_t orientation = 9;
        ASSERT_EQ(LoadSpoolSheetGeometry(pdev, &g, &orientation, page), 0);
        EXPECT_EQ(g.paperWidth, 2100 + page);
        EXPECT_EQ(orientation, page % 2u);
        SpoolSheetRecord record;
        ASSERT_EQ(LoadSpoolSheetRecord(pdev, page, &record), 0);
        EXPECT_EQ(record.pageColorState, page == 3 ? 2 : 0);
        EXPECT_EQ(record.pageColorSet.used, page);
        // The limit is the slot count given to BeginSpooledPage. Slot 15 lies just past it and
        // must still hold the empty mark.
        EXPECT_EQ(record.pageColorSet.slotLimit, 15);
        EXPECT_EQ(record.pageColorSet.slots[15], kSpoolEmptySlot);
    }
    // Page 1 comes before the first spooled page, so it has no record and the load must fail.
    PageGeometry g;
    uint32_t orientation = 0;
    EXPECT_EQ(LoadSpoolSheetGeometry(pdev, &g, &orientation, 1), -1);
    EXPECT_EQ(CloseIntermediateSpool(pdev), 0);
}

// The spool file's bytes of a page from its first record on.
std::vector<uint8_t> SpooledBytes(XlOutputSink* sink, uint32_t from, uint32_t to)
{
    // The caller must pass from <= to, since the unsigned difference would otherwise wrap to a
    // huge size. A failed seek or short read returns an empty vector, which looks the same as an
    // empty range, so callers assert that it is not empty.
    std::vector<uint8_t> bytes(to - from);
    if (SeekSpoolTempFile(&sink->spoolFile, from) != from ||
        ReadSpoolTempFile(&sink->spoolFile, bytes.data(), to - from) != to - from)
        return {};
    return bytes;
}

// Reads a little-endian value: 04 00 00 00 gives 4. The top byte is widened to unsigned before its
// shift, because a set high bit would not fit in a signed int. The caller makes sure that at + 3
// is inside the vector.
uint32_t U32At(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Checks the spooled form first, record by record, and then the replayed form against direct
// output. Once EndSpooledPage has run, writes go to the printer job again even though the spool is
// still active, so both outputs can be captured from the same frame.
TEST(RmSpoolTest, AReplayedPageIsThePageWrittenDirectly)
{
    CSpoolFrame frame;
    ASSERT_TRUE(frame.attached);
    RmPdev* pdev = frame.Pdev();
    const std::string head = "head";
    const std::string big(3000, 'B'); // three chunks: 1024 + 1024 + 952
    const float size[2] = {210.0f, 297.0f};
    const RmMatrix ctm{0, 1, -1, 0, 100, 200};
    // A pure shift: it leaves the first four elements of the recorded matrix alone and adds 10 and
    // 20 to its last two.
    const RmMatrix place{1, 0, 0, 1, 10, 20};
    // These two device fields are saved in the page-begin record, the bin at body offset 44 and
    // this word at 48, so they must be set before BeginXlPage.
    pdev->pageModeWord = 2;
    pdev->selectedBin = 4;

    ASSERT_EQ(StartIntermediateSpool(pdev, 0, 1), 0);
    ASSERT_EQ(BeginSpooledPage(pdev, 0, 0, kSpoolKindBooklet, 0, 0, 0), 0);
    // Bytes written before the first record belong to the page but not to the record chain, which
    // is why firstRecord lies four bytes after start.
    ASSERT_EQ(Raw(pdev, head), 0);
    // While a page is being spooled, this stores a page-begin record followed by a PushGS byte.
    // The page start itself is written during the replay.
    ASSERT_EQ(BeginXlPage(pdev, 1, 3, kMediaCodeA4Test, size), 0);
    ASSERT_EQ(Raw(pdev, big), 0);
    ASSERT_EQ(RecordLogicalPageCtm(pdev, ctm), 0);
    ASSERT_EQ(RecordLogicalPageCtm(pdev, ctm), 0); // the same matrix: recorded all the same
    ASSERT_EQ(WriteXlEndPage(pdev), 0);
    ASSERT_EQ(WriteSpoolMarker(pdev), 0);
    ASSERT_EQ(Raw(pdev, "tail"), 0);
    ASSERT_EQ(EndSpooledPage(pdev), 0);

    // The chain: page begin -> CTM -> CTM -> EndPage -> marker (last, link 0).
    XlOutputSink* sink = frame.Sink();
    SpoolPageExtent extent;
    // Page 0 is the first one spooled, so its extent is the first entry in the table's storage.
    std::memcpy(&extent, sink->extents.storage, sizeof(extent));
    ASSERT_EQ(extent.firstRecord, static_cast<int32_t>(extent.start + head.size()));
    const std::vector<uint8_t> b =
        SpooledBytes(sink, static_cast<uint32_t>(extent.firstRecord), extent.end);
    ASSERT_FALSE(b.empty());
    // A record is an 8-byte header (kind, length, link) and a body. The link is the distance from
    // this header to the next one, so it also covers plain bytes in between: 8 + 52 + 1 + 3000 =
    // 3061 for the page begin with its PushGS and the big block. The extra 1 after the second CTM
    // is the PopGS that WriteXlEndPage puts before its record.
    const struct
    {
        uint16_t kind, length;
        uint32_t link;
    } chain[] = {
        {0, 52, 8 + 52 + 1 + 3000}, {3, 76, 8 + 76}, {3, 76, 8 + 76 + 1}, {1, 0, 8}, {2, 0, 0}};
    size_t at = 0;
    for (size_t i = 0; i < std::size(chain); ++i) {
        SCOPED_TRACE(i);
        // Stops the test before a wrong link from an earlier record can make the header reads run
        // past the vector.
        ASSERT_LT(at + 8, b.size());
        EXPECT_EQ(b[at] | b[at + 1] << 8, chain[i].kind);
        EXPECT_EQ(b[at + 2] | b[at + 3] << 8, chain[i].length);
        EXPECT_EQ(U32At(b, at + 4), chain[i].link);
        // Body fields are addressed from offset 8, just behind the header. The operator at 8 + 52
        // is the first plain byte after the body.
        if (i == 0) {
            EXPECT_EQ(b[8], 1); // colour class
            EXPECT_EQ(b[9], 3); // media source
            EXPECT_EQ(b[10], kMediaCodeA4Test);
            EXPECT_EQ(U32At(b, 8 + 44), 4u); // bin, then the page-mode word
            EXPECT_EQ(U32At(b, 8 + 48), 2u);
            EXPECT_EQ(b[8 + 52], XlOp::PushGS);
        }
        // The marker's link is 0, so after the loop the position still points at the marker: 3061
        // + 84 + 85 + 8 = 3238. The vector must then be 3238 + 12 = 3250 bytes long.
        at += chain[i].link;
    }
    EXPECT_EQ(b.size() - at, 8 + 4u) << "the marker, then the tail";

    // Replayed with page begins, EndPages and CTMs: the page as written directly, with the
    // CTMs placed and each written even though they repeat.
    const size_t mark = frame.Mark();
    // The colour class 2 and media source 7 given here replace the recorded 1 and 3, as the direct
    // page start below shows.
    ASSERT_EQ(
        ReplaySpooledPage(pdev, 0, kReplayPageBegins | kReplayEndPages | kReplayCtms, 2, &place, 7),
        0);
    const std::string replayed = frame.Since(mark);
    const size_t direct = frame.Mark();
    RmMatrix placed;
    ASSERT_EQ(MultiplyMatrix(&placed, &ctm, &place), 0);
    EXPECT_EQ(placed, (RmMatrix{0, 1, -1, 0, 110, 220}));
    ASSERT_EQ(Raw(pdev, head), 0);
    ASSERT_EQ(WriteXlPageStart(pdev, 2, 7, kMediaCodeA4Test, size), 0);
    ASSERT_EQ(WriteXlByte(pdev, XlOp::PushGS), 0);
    ASSERT_EQ(Raw(pdev, big), 0);
    ASSERT_EQ(WriteXlPageCtm(pdev, placed), 0);
    ASSERT_EQ(WriteXlPageCtm(pdev, placed), 0);
    ASSERT_EQ(WriteXlByte(pdev, XlOp::PopGS), 0);
    ASSERT_EQ(WriteXlByte(pdev, XlOp::EndPage), 0);
    ASSERT_EQ(Raw(pdev, "tail"), 0);
    EXPECT_EQ(replayed, frame.Since(direct));

    // Without flags only the page's own bytes come back.
    const size_t bare = frame.Mark();
    ASSERT_EQ(ReplaySpooledPage(pdev, 0, 0, 1, nullptr, -1), 0);
    // PushGS and PopGS were spooled as plain bytes, so they come back without any flag. The page
    // start, the CTMs and EndPage exist as records and are left out.
    EXPECT_EQ(frame.Since(bare), head + std::string(1, char(XlOp::PushGS)) + big +
                                     std::string(1, char(XlOp::PopGS)) + "tail");
    EXPECT_EQ(CloseIntermediateSpool(pdev), 0);
}

// Spooling accepts malformed records without complaint, and it is the replay that has to reject
// them. Each bad record gets a page of its own so that one failure cannot hide another.
TEST(RmSpoolTest, BrokenRecordsFailTheReplayAndLeaveTheSpoolReadable)
{
    CSpoolFrame frame;
    ASSERT_TRUE(frame.attached);
    RmPdev* pdev = frame.Pdev();
    const uint8_t four[4] = {};
    uint8_t shortBegin[10] = {};
    // The chain in the replay test shows the right lengths: 52 bytes for a page begin, 76 for a
    // CTM and none for EndPage and the marker.
    const struct
    {
        uint16_t kind, length;
        const uint8_t* body;
    } records[] = {
        {1, 4, four},        // an EndPage record with a body
        {2, 4, four},        // a marker with a body
        {4, 4, four},        // a SetClipToPage record with a body
        {0, 10, shortBegin}, // a page begin of the wrong length
        {3, 4, four},        // a CTM of the wrong length
        {7, 0, nullptr},     // no such kind
    };
    ASSERT_EQ(StartIntermediateSpool(pdev, 0, 1), 0);
    // Runs one page further than the table: pages 0 to 5 hold an "x" and a bad record, and page 6
    // holds the "x" alone.
    for (uint16_t page = 0; page <= std::size(records); ++page) {
        ASSERT_EQ(BeginSpooledPage(pdev, page, 0, kSpoolKindCopies, 0, 0, 0), 0);
        ASSERT_EQ(Raw(pdev, "x"), 0);
        if (page < std::size(records)) {
            ASSERT_EQ(WriteSpoolRecord(frame.Sink(), records[page].kind, records[page].length,
                                       records[page].body),
                      0);
        }
        ASSERT_EQ(EndSpooledPage(pdev), 0);
    }
    for (uint16_t page = 0; page < std::size(records); ++page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(ReplaySpooledPage(pdev, page, 0x1F, 1, nullptr, -1), -1);
    }
    // A page without records is its bytes; the failures above left the spool readable.
    const size_t mark = frame.Mark();
    EXPECT_EQ(
        ReplaySpooledPage(pdev, static_cast<uint16_t>(std::size(records)), 0x1F, 1, nullptr, -1),
        0);
    EXPECT_EQ(frame.Since(mark), "x");
    EXPECT_EQ(ReplaySpooledPage(pdev, 99, 0, 1, nullptr, -1), -1) << "never spooled";
    EXPECT_EQ(CloseIntermediateSpool(pdev), 0);
}

TEST(RmSpoolTest, ASheetsColourClassComesFromItsPages)
{
    CSpoolFrame frame;
    ASSERT_TRUE(frame.attached);
    RmPdev* pdev = frame.Pdev();
    struct PageColours
    {
        int32_t state;
        uint32_t collecting;
        std::vector<uint32_t> colours;
    };
    // The position in this table is the spooled page number, which the cases below refer to.
    const PageColours pages[] = {
        {0, 0, {}},                             // 0: monochrome, nothing collected
        {2, 1, {0xFF0000, 0x00FF00, 0x0000FF}}, // 1: colour, three colours
        {2, 1, {0x00FF00, 0x123456}},           // 2: colour, one more colour
        {1, 1, {}},                             // 3: monochrome, collected
        {5, 0, {}},                             // 4: no such class
    };
    ASSERT_EQ(StartIntermediateSpool(pdev, 0, 1), 0);
    for (uint16_t i = 0; i < std::size(pages); ++i) {
        ASSERT_EQ(BeginSpooledPage(pdev, i, 0, kSpoolKindColor, pages[i].collecting, 15, 0), 0);
        // The temporary array lives until the end of this full expression, so its pointer is valid
        // for the call and no longer.
        ASSERT_EQ(BeginXlPage(pdev, 1, 0, kMediaCodeA4Test, std::array<float, 2>{}.data()), 0);
        ASSERT_EQ(WriteXlEndPage(pdev), 0);
        // The state and the colours go in before EndSpooledPage, which closes the page's record
        // with them.
        pdev->sheetColorState = pages[i].state;
        for (const uint32_t c : pages[i].colours)
            pdev->spoolColorSet.slots[pdev->spoolColorSet.used++] = c;
        ASSERT_EQ(EndSpooledPage(pdev), 0);
    }
    const uint16_t none = kNoSpooledPage;
    // A colour sheet with collected colours gets the code count x 16 + 2. Pages 1 and 2 hold three
    // and two colours and share 0x00FF00, so together they give 4 and 0x42. A monochrome sheet
    // gets code 1. Forcing gives code 3 whatever the pages hold, but the count and class are still
    // worked out from them.
    const struct
    {
        uint16_t a, b;
        bool force;
        int result;
        uint8_t code;
        uint16_t count;
        uint32_t colourClass;
    } cases[] = {
        {none, none, false, 0, 1, 0, 1},
        {none, none, true, 0, 3, 0, 1},
        {0, none, false, 0, 1, 0, 0},
        {1, none, false, 0, 0x32, 3, 2}, // (3 colours x 16) + 2
        {none, 1, false, 0, 0x32, 3, 2},
        {1, 2, false, 0, 0x42, 4, 2}, // the second page's new colour joins
        {3, 2, false, 0, 0x22, 2, 2},
        {3, 0, false, 0, 1, 0, 1},
        {1, 0, true, 0, 3, 3, 2},
        {4, none, false, -1, 0, 0, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const auto& c = cases[i];
        uint8_t code = 0;
        EXPECT_EQ(ComputeSheetColourClass(pdev, &code, c.a, c.b, c.force), c.result);
        // A refused case promises nothing about the outputs, so the last three columns of its row
        // are fillers.
        if (c.result != 0)
            continue;
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(pdev->pageColorCount, c.count);
        EXPECT_EQ(pdev->pageColorClass, c.colourClass);
    }
    // The colour page replays as colour; one page cannot be both halves of a sheet.
    const size_t mark = frame.Mark();
    // Page 1 is in state 2, so its page start must carry the colour value 03, not the monochrome
    // 01.
    ASSERT_EQ(ReplaySpooledSheet(pdev, 1, kReplayPageBegins, nullptr, none, false, -1), 0);
    EXPECT_NE(frame.Since(mark).find("QVPC=03"), std::string::npos);
    EXPECT_EQ(ReplaySpooledSheet(pdev, 1, kReplayPageBegins, nullptr, 1, false, -1), -1);
    EXPECT_EQ(CloseIntermediateSpool(pdev), 0);
    EXPECT_EQ(ReplaySpooledSheet(pdev, 1, kReplayPageBegins, nullptr, none, false, -1), 0)
        << "nothing without a spool";
}

// The printer needs the colour class at the start of the sheet, but it is known only after the
// page has been drawn. The page is therefore held in the spool until the sheet is replayed.
TEST(RmSpoolTest, AnAutomaticColourSheetWaitsForItsColour)
{
    CSpoolFrame frame;
    ASSERT_TRUE(frame.attached);
    RmPdev* pdev = frame.Pdev();
    // The second round can start a new spool only because ReplayNupSheet closed the first one.
    for (const int32_t found : {0, 2}) {
        SCOPED_TRACE(found);
        ASSERT_EQ(StartIntermediateSpool(pdev, 0, 1), 0);
        ASSERT_EQ(BeginSpooledPage(pdev, 0, 0, kSpoolKindColor, 0, 0, 0), 0);
        // Set before the page begins, so the same mark first proves that nothing was sent and
        // later captures the whole sheet.
        const size_t mark = frame.Mark();
        ASSERT_EQ(BeginXlPage(pdev, 1, 0, kMediaCodeA4Test, std::array<float, 2>{}.data()), 0);
        EXPECT_EQ(frame.Since(mark), "") << "nothing reaches the printer yet";
        pdev->sheetColorState = found; // what the colour check of the page's drawing decided
        ASSERT_EQ(WriteXlEndPage(pdev), 0);
        // Called with the spooled page still open: it ends the page, replays it and closes the
        // spool.
        ASSERT_EQ(ReplayNupSheet(pdev), 0);
        const std::string sheet = frame.Since(mark);
        EXPECT_NE(sheet.find(found == 2 ? "QVPC=03" : "QVPC=01"), std::string::npos);
        EXPECT_EQ(sheet.back(), char(XlOp::EndPage));
        EXPECT_EQ(pdev->spoolFlags, 0u) << "the spool holds one sheet at a time";
    }
    ASSERT_EQ(StartIntermediateSpool(pdev, 0, 1), 0);
    ASSERT_EQ(BeginSpooledPage(pdev, 0, 0, kSpoolKindColor, 0, 0, 0), 0);
    ASSERT_EQ(EndSpooledPage(pdev), 0);
    // The refusal leaves the spool open, so it has to be closed by hand afterwards.
    EXPECT_EQ(ReplayNupSheet(pdev), -1) << "an ended sheet is already there";
    EXPECT_EQ(CloseIntermediateSpool(pdev), 0);
}

} // namespace

namespace {

// The prefixes come parent first, the order in which folders have to be made. A drive or a server
// with its share is never listed, since it cannot be created as a folder.
TEST(RmSpoolTest, DirectoryPathsAreMadeFromTheirFirstOwnFolder)
{
    using Prefixes = std::vector<std::u16string>;
    // The backslash, the slash and the yen sign all separate folders, and each prefix keeps the
    // separators as they were written. A separator at the end adds no further entry.
    const struct
    {
        const char16_t* path;
        Prefixes made;
    } cases[] = {
        {u"C:\\forms\\", {u"C:\\forms"}},
        {u"C:\\forms\\a", {u"C:\\forms", u"C:\\forms\\a"}},
        {u"\\\\srv\\share\\forms\\a", {u"\\\\srv\\share\\forms", u"\\\\srv\\share\\forms\\a"}},
        {u"\\\\srv\\share", {}},
        {u"\\top\\sub/leaf", {u"\\top", u"\\top\\sub", u"\\top\\sub/leaf"}},
        {u"C:\u00A5Forms\u00A5A\u00A5", {u"C:\u00A5Forms", u"C:\u00A5Forms\u00A5A"}},
        {u"rel\\dir", {u"rel", u"rel\\dir"}},
        {u"", {}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(DirectoryPathPrefixes(cases[i].path), cases[i].made);
    }
}

TEST(RmSpoolTest, AFolderThatCannotBeMadeStopsThePathWithAWarning)
{
    // Neither folder exists yet, so both levels are made by this one call.
    EXPECT_EQ(CreateDirectoryPath(nullptr, u"C:\\Forms\\Set\\"), 0);
    EXPECT_EQ(GetFileAttributesW(u"C:\\Forms\\Set"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(CreateDirectoryPath(nullptr, u"C:\\Forms\\Set"), 0) << "made already";
    EXPECT_TRUE(QvEmu::ShownBoxes().empty());

    // A file where a folder should be.
    QvTest::WriteHostFile(u"C:\\Forms\\File", "x");
    // The answers are used in order, one per box. OK makes the first call below return 0xFFFF, and
    // Cancel makes the second return 0xFFFE.
    QvEmu::ScriptBoxAnswers({{IDOK}, {IDCANCEL}});
    EXPECT_EQ(CreateDirectoryPath(nullptr, u"C:\\Forms\\File\\Deeper\\More"), 0xFFFF);
    EXPECT_EQ(CreateDirectoryPath(nullptr, u"C:\\Forms\\File\\Deeper"), 0xFFFE);
    const auto boxes = QvEmu::ShownBoxes();
    ASSERT_EQ(boxes.size(), 2u) << "one warning each, nothing made after it";
    EXPECT_NE(boxes[0].style & MB_ICONWARNING, 0u);
    EXPECT_EQ(GetFileAttributesW(u"C:\\Forms\\File\\Deeper"), INVALID_FILE_ATTRIBUTES);
}

} // namespace

namespace {

// Two-up booklet CTMs: the recorded matrix, then y -> y + q - H and the logical page's centring
// shift, with q from the record's marks and orientation, all in dots.
TEST(RmSpoolTest, TwoUpBookletCtmsAreReplayedAgainstTheirReference)
{
    CSpoolFrame frame;
    ASSERT_TRUE(frame.attached);
    RmPdev* pdev = frame.Pdev();
    const float c = static_cast<float>(
        static_cast<int16_t>(GetRmSettingValue(pdev, kRmSettingResolution, kRmTypeInt16)));
    // At a resolution of 0 every expected distance would be 0 and the comparison would prove
    // nothing.
    ASSERT_GT(c, 0.0f);
    // Layout lengths are in tenths of a millimetre and an inch has 254 of them, so 254 tenths give
    // exactly c dots.
    const auto dots = [c](float tenths) { return tenths * c / 254.0f; };
    RmLayoutState& l = pdev->layout;
    l.bookletTwoUp = 1;
    l.physicalPage.paperHeight = 2970;
    l.physicalPage.printableWidth = 2000;
    l.physicalPage.printableHeight = 2800;
    l.physicalPage.marginTop = 40;
    l.physicalPage.marginBottom = 30;
    l.logicalPage.paperWidth = 1050;
    l.logicalPage.paperHeight = 1485;
    l.logicalPage.centredLeft = 50;
    l.logicalPage.centredTop = 60;
    const float pw = dots(2000), ph = dots(2800);
    // The resolution cancels out here: 2000 / 2800 is about 0.714 and 1400 / 2000 is 0.7, so k is
    // 0.7.
    const float k = std::min(pw / ph, ph * 0.5f / pw);
    // Worked in tenths, the y shift is q - 2970 + sy. The first case gives 1485 - 2970 + 60 =
    // -1425 and the turned one 1050 - 2970 + 50 = -1870. For the marked case q is 30 + 40 + 2000 /
    // 0.7, about 2927.1, which leaves about 17.1.
    const struct
    {
        uint32_t mark;
        uint32_t orientation;
        float q, sx, sy;
    } cases[] = {
        {0, 0, dots(1485), dots(50), dots(60)},
        {0, 1, dots(1050), dots(60), dots(50)}, // turned: the width, and the shift swapped
        {kSpoolCtmMarkB, 0, dots(30) + dots(40) + pw / k, dots(50), dots(60)},
    };
    ASSERT_EQ(StartIntermediateSpool(pdev, 0, 1), 0);
    ASSERT_EQ(BeginSpooledPage(pdev, 0, 0, kSpoolKindBooklet, 0, 0, 0), 0);
    for (const auto& cs : cases) {
        l.orientation = cs.orientation;
        // The mark is set just for this one record and then taken away. By the time of the replay
        // it is gone and the orientation is that of the last case, so the right results can come
        // only from what each record stored.
        pdev->spoolFlags |= cs.mark;
        ASSERT_EQ(RecordLogicalPageCtm(pdev, RmMatrix{}), 0);
        pdev->spoolFlags &= ~cs.mark;
    }
    ASSERT_EQ(EndSpooledPage(pdev), 0);
    // All three are identity matrices, so whichever one the replay applies adds nothing to the
    // expected shifts.
    const RmMatrix matrices[3] = {RmMatrix{}, RmMatrix{}, RmMatrix{}};
    const size_t mark = frame.Mark();
    ASSERT_EQ(ReplaySpooledPage(pdev, 0, kReplayCtms, 1, matrices, -1), 0);
    const std::string replayed = frame.Since(mark);
    const size_t direct = frame.Mark();
    for (const auto& cs : cases)
        ASSERT_EQ(WriteXlPageCtm(pdev, RmMatrix{1, 0, 0, 1, cs.sx, cs.q - dots(2970) + cs.sy}), 0);
    EXPECT_EQ(replayed, frame.Since(direct));
    EXPECT_EQ(CloseIntermediateSpool(pdev), 0);
}

} // namespace
