// The render-device escape handlers on a render device whose settings and job the test sets:
// the copy count against the description's limit, the page information's stamp flags and
// rectangles, and the header/footer store.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "render/escape/RenderEscapes.h"
#include "tests/render/RmJobFixture.h"
#include "tests/render/xl/XlTestFrame.h"
#include "render/base/DeviceDataTypes.h"
#include "tools/testkit/XlReader.h"

namespace {

using namespace Qvpf;

// Reads four bytes, lowest first: F4 01 00 00 gives 500. The top byte is widened to unsigned
// before the shift, as a value of 0x80 or more would otherwise reach the sign bit of an int.
uint32_t ReadU32(const uint8_t* b)
{
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}
float ReadF32(const uint8_t* b)
{
    const uint32_t bits = ReadU32(b);
    float v = 0;
    // Copying the bits avoids reading the byte buffer through a float pointer, which would break
    // the aliasing and alignment rules.
    std::memcpy(&v, &bits, sizeof(v));
    return v;
}

TEST(RenderEscapesTest, CopyCountKeepsToTheDescriptionsLimit)
{
    // The stored count is expected in two places: the output buffer and the DEVMODE's copies. With
    // a limit of 99 a request for 500 is cut to 99; without a limit the request is dropped and the
    // earlier count of 3 is kept.
    const struct
    {
        bool limit;
        uint32_t before, asked, stored;
    } cases[] = {
        {true, 1, 500, 99}, // cut to "*MaxValue:"
        {true, 1, 5, 5},    //
        {true, 3, 0, 1},    // 0 becomes 1
        {false, 3, 500, 3}, // no limit: the count stays
        {false, 0, 500, 1}, // ... and a kept 0 becomes 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        QvTest::CJobDevice d;
        // Leaving the range out is what makes a "no limit" case.
        if (c.limit)
            d.core.ranges["Copies"] = {1, 99};
        d.pdev.copies = c.before;
        // Only the low two bytes are filled, which is enough for the largest count asked: 500 is
        // 0x01F4.
        uint8_t in[4] = {static_cast<uint8_t>(c.asked), static_cast<uint8_t>(c.asked >> 8), 0, 0};
        uint8_t out[4] = {};
        EXPECT_EQ(EscSetCopyCount(&d.pdev, 4, in, 4, out), 1u);
        EXPECT_EQ(ReadU32(out), c.stored);
        EXPECT_EQ(d.core.ints[12], static_cast<int32_t>(c.stored)) << "the DEVMODE copies";
    }
    QvTest::CJobDevice d;
    // The count is a full 32-bit value: no input at all and an input of two bytes are both
    // refused.
    EXPECT_EQ(EscSetCopyCount(&d.pdev, 0, nullptr, 0, nullptr), kEscFailed);
    const uint8_t shortInput[2] = {5, 0};
    EXPECT_EQ(EscSetCopyCount(&d.pdev, 2, shortInput, 0, nullptr), kEscFailed);
    // This setting alone makes the difference: the four-byte input that follows has the form
    // accepted in the cases above.
    d.Set(1333, 1);
    const uint8_t in[4] = {5, 0, 0, 0};
    EXPECT_EQ(EscSetCopyCount(&d.pdev, 4, in, 0, nullptr), kEscFailed) << "the journal is off";
}

// Inside a page: which stamps and header/footer items are due, for two pages a sheet.
TEST(RenderEscapesTest, PageInformationTellsWhatIsDue)
{
    // With two pages a sheet, an odd pagesBefore means the sheet is ending, so sheet stamp and
    // header/footer can be due; 0, 2 and 4 give neither. The rows also show the two flag bits at
    // work: without 0x80 the sheet stamp is held back, without 0x08 the page stamp. A request
    // value of 1 suppresses the page stamp.
    const struct
    {
        const char* what;
        uint16_t pagesBefore;
        uint32_t asked;
        int32_t perPage, perSheet, firstOnly;
        uint32_t pageFlags; // beyond the open page
        uint32_t sheet, page, headerFooter;
    } cases[] = {
        {"first page of a sheet", 0, 0, 1, 1, 0, 0x88, 0, 1, 0},
        {"its sheet ends", 1, 0, 1, 1, 0, 0x88, 1, 1, 1},
        {"nothing drawn: no sheet stamp", 1, 0, 1, 1, 0, 0x08, 0, 1, 0},
        {"output not started: no page stamp", 1, 0, 1, 1, 0, 0x80, 1, 0, 1},
        {"first page only, second page", 1, 0, 1, 1, 1, 0x88, 1, 0, 1},
        {"first page only, third sheet", 4, 0, 1, 1, 1, 0x88, 0, 0, 0},
        {"no sheet stamp asked", 1, 0, 1, 0, 0, 0x88, 0, 1, 1},
        {"asked again on a full sheet", 2, 1, 1, 1, 0, 0x88, 0, 0, 0},
        {"asked again mid-sheet", 1, 1, 1, 1, 0, 0x88, 1, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QvTest::CJobDevice d;
        RmPdev& p = d.pdev;
        p.pageFlags = kPageDocumentStarted | kPageJobOpen | kPagePhysicalOpen | c.pageFlags;
        p.jobOptions.pagesPerSheet = 2;
        p.jobOptions.StampPerPage = c.perPage;
        p.jobOptions.StampPerSheet = c.perSheet;
        p.jobOptions.StampFirstPageOnly = c.firstOnly;
        p.jobOptions.HeaderFooterItemsSet = 1;
        p.logicalPages = c.pagesBefore;
        // Integer division gives the sheet being drawn: 0 or 1 page before is sheet 1, 2 is sheet
        // 2, 4 is sheet 3. A first-page-only sheet stamp is therefore still due on the second
        // page, which is on sheet 1, but not on sheet 3.
        p.physicalPageNumber = static_cast<uint16_t>(1 + c.pagesBefore / 2);
        const uint8_t in[4] = {static_cast<uint8_t>(c.asked), 0, 0, 0};
        // The answer is 44 bytes: three 32-bit flags, then eight floats for two rectangles, 12 +
        // 32.
        uint8_t out[44] = {};
        ASSERT_EQ(EscGetPageInfo(&p, 4, in, 44, out), 1u);
        EXPECT_EQ(ReadU32(out), c.sheet) << "sheet stamp";
        EXPECT_EQ(ReadU32(out + 4), c.page) << "page stamp";
        EXPECT_EQ(ReadU32(out + 8), c.headerFooter) << "header/footer";
    }
    QvTest::CJobDevice d;
    // The page is open as before, but pagesPerSheet was never set, and that alone makes the call
    // fail.
    d.pdev.pageFlags = kPageDocumentStarted | kPageJobOpen | kPagePhysicalOpen;
    uint8_t out[44] = {};
    EXPECT_EQ(EscGetPageInfo(&d.pdev, 0, nullptr, 44, out), kEscFailed) << "no pages a sheet";
}

// A4 at 600 dpi with 4.2 mm printable margins: the rectangles in whole dots, the current
// paper's moved in by the logical page's margins beyond the centred ones for a page stamp.
TEST(RenderEscapesTest, PageInformationRectanglesAreWholeDots)
{
    QvTest::CJobDevice d;
    RmPdev& p = d.pdev;
    p.pageFlags = kPageDocumentStarted | kPageJobOpen | kPagePhysicalOpen | kPageLogicalOpen;
    p.jobOptions.pagesPerSheet = 1;
    p.jobOptions.StampPerPage = 1;
    p.layout.logicalPage = QvTest::A4Page();
    // Margins are in tenths of a millimetre: 42 is the centred margin and 100 more is 10 mm.
    p.layout.logicalPage.marginLeft = 142; // 10 mm more than the centred margin
    p.layout.nupCells = 1;
    // Paper edges are in finer units, 18432 to the inch, so one dot at 600 dpi is 30.72 of them.
    for (RmPaperRecord* paper : {&p.currentPaper, &p.devicePaper}) {
        paper->printableLeft = paper->printableTop = 3048; // 4.2 mm
        paper->printableRight = 149760;                    // 206.3 mm
        paper->printableBottom = 212120;                   // 292.3 mm
    }
    uint8_t out[44] = {};
    ASSERT_EQ(EscGetPageInfo(&p, 0, nullptr, 44, out), 1u);
    ASSERT_EQ(ReadU32(out + 4), 1u);
    // Fractions are cut, not rounded: 3048 / 30.72 = 99.2 gives 99, and 212120 / 30.72 = 6904.9
    // gives 6904. The first left edge adds 10 mm, or 236.2 dots, to 99.2 and becomes 335. The
    // other three edges stay, and the second rectangle is not moved at all.
    const float expected[8] = {335, 99, 4875, 6904, 99, 99, 4875, 6904};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(ReadF32(out + 12 + 4 * i), expected[i]) << "field " << i;
}

TEST(RenderEscapesTest, HeaderFooterRecordKeepsItsItems)
{
    QvTest::CJobDevice d;
    RmPdev& p = d.pdev;
    // The record has fixed offsets: a 32-bit state, six 16-bit item numbers from byte 4, then the
    // items themselves, item 0 at 16, item 1 at 144, item 2 at 210. A zero first character leaves
    // an item absent.
    std::vector<uint8_t> record(kHeaderFooterRecordBytes, 0);
    record[0] = 1;     // state: not taken
    record[16] = 'T';  // item 0
    record[144] = 'U'; // item 1
    record[732] = 9;   // page number: not taken
    record[756] = 'F'; // item 5
    EXPECT_EQ(EscSetHeaderFooter(&p, kHeaderFooterRecordBytes, record.data()), 1u);
    ASSERT_NE(p.headerFooter, nullptr);
    EXPECT_NE(p.headerFooter->items[0], nullptr);
    EXPECT_EQ(p.headerFooter->items[2], nullptr) << "an absent item makes no block";

    p.jobOptions.HeaderFooterItemsSet = 1;
    // Slot 4 holds -1, which marks the item as not in use. Its number is at 4 + 2 * 4 = 12 in the
    // record, hence the 0xFF looked for there.
    const int16_t items[6] = {0, 1, 2, 3, -1, 5};
    std::copy(std::begin(items), std::end(items), p.jobOptions.HeaderFooterItems);
    std::u16string_view name = u"Report";
    name.copy(p.jobOptions.rawJobDocument, name.size());
    p.physicalPageNumber = 4; // the sheet being drawn
    // The buffer is filled with 0xCC first, so a zero found afterwards was written by the call and
    // not left over.
    std::vector<uint8_t> got(kHeaderFooterRecordBytes, 0xCC);
    EXPECT_EQ(EscGetHeaderFooter(&p, kHeaderFooterRecordBytes, got.data()), 1u);
    EXPECT_EQ(ReadU32(got.data()), 1u);
    EXPECT_EQ(got[12], 0xFF) << "item 4 not in use";
    EXPECT_EQ(got[16], 'T');
    EXPECT_EQ(got[144], 'U');
    EXPECT_EQ(got[210], 'R') << "item 2 is the document's name";
    EXPECT_EQ(got[730] | got[731], 0);
    // The page number comes from the sheet being drawn, not from the 9 in the record that was
    // stored.
    EXPECT_EQ(got[732], 4);
    EXPECT_EQ(got[734] | got[735], 0) << "item 4 cleared";
    EXPECT_EQ(got[756], 'F');

    // In this mode the two setters differ: the header/footer call still answers 1 but keeps the
    // old items, while the owner call reports failure.
    p.jobOptions.modeWord = kJobModeNoOwnerRecords;
    record[16] = 'X';
    EXPECT_EQ(EscSetHeaderFooter(&p, kHeaderFooterRecordBytes, record.data()), 1u);
    EXPECT_EQ(p.headerFooter->items[0][0], 'T') << "records are ignored in this mode";
    std::vector<uint8_t> owner(850, 0);
    EXPECT_EQ(EscSetJobOwnerInfo(&p, 850, owner.data()), kEscFailed);
}

// A core answering the user-text settings item 1 of the header/footer record may be replaced by.
class CUserTextCore final : public CDeviceModelMgrDdm
{
public:
    // An id missing from either map answers E_FAIL, so a case can tell a setting that is absent
    // from one that is 0.
    std::map<DdmItemId, int32_t> ints;
    std::map<DdmItemId, std::u16string> texts;
    bool kta = false;

    HRESULT GetDdmItemInt(DEVMODEW*, DWORD, DdmItemId item, int32_t* value) override
    {
        const auto it = ints.find(item);
        if (it == ints.end())
            return E_FAIL;
        *value = it->second;
        return S_OK;
    }
    // Hands out a pointer into the map's own string, so texts must stay unchanged and the core
    // alive while a caller uses it.
    HRESULT GetDdmItemStringPtr(DEVMODEW*, DWORD, DdmItemId item, const WCHAR** value) override
    {
        const auto it = texts.find(item);
        if (it == texts.end())
            return E_FAIL;
        *value = it->second.c_str();
        return S_OK;
    }
    HRESULT GetDescriptionValue(const std::string& keyword, std::string& value) override
    {
        // Only this keyword, star and colon included, is known; any other is answered as not in
        // the description.
        if (keyword != "*CapSupport_KTA:")
            return E_FAIL;
        value = kta ? "True" : "False";
        return S_OK;
    }
};

TEST(RenderEscapesTest, ItemOneTakesTheDevicesUserText)
{
    // As the cases show, 5163 chooses the set: 0 goes with mode 5127 and text 5121, 1 with mode
    // 5178 and text 5150. Only mode 7 replaces the record's text. When the description has the
    // capability, switch 5164 or 5165 of the chosen set is tried first and, if 1, gives text 5174.
    // The texts start with different letters, so one character tells which was taken.
    const struct
    {
        const char* what;
        bool kta;
        std::map<DdmItemId, int32_t> ints;
        char16_t expected;
    } cases[] = {
        {"mode 7 takes the user text", false, {{5163, 0}, {5127, 7}}, u'A'},
        {"the second set with its switch", false, {{5163, 1}, {5178, 7}}, u'B'},
        {"another mode keeps the record's", false, {{5163, 0}, {5127, 6}}, u'R'},
        {"a switch past 1 keeps the record's", false, {{5163, 2}, {5127, 7}}, u'R'},
        {"the device's own text first", true, {{5163, 0}, {5164, 1}, {5127, 7}}, u'K'},
        {"then the user text", true, {{5163, 1}, {5165, 0}, {5178, 7}}, u'B'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the render device, which keeps a plain pointer to it, so that it is
        // destroyed last.
        CUserTextCore core;
        core.kta = c.kta;
        core.ints = c.ints;
        core.texts = {{5121, u"A-user"}, {5150, u"B-user"}, {5174, u"K-device"}};
        RmPdev pdev;
        pdev.magic = pdev.closingMagic = kRmPdevMagic;
        pdev.deviceModel = &core;
        pdev.deviceData = std::make_unique<DeviceData>();
        CacheRmSettings(&pdev, false);
        std::vector<uint8_t> record(kHeaderFooterRecordBytes, 0);
        // Item 1 must be present in the record; this letter is what remains when no setting
        // replaces it.
        record[144] = 'R';
        ASSERT_EQ(EscSetHeaderFooter(&pdev, kHeaderFooterRecordBytes, record.data()), 1u);
        ASSERT_NE(pdev.headerFooter->items[1], nullptr);
        EXPECT_EQ(pdev.headerFooter->items[1][0], c.expected);
    }
    // A longer text is cut to the item, its last character the terminator.
    CUserTextCore core;
    core.ints = {{5163, 0}, {5127, 7}};
    core.texts = {{5121, std::u16string(40, u'x')}};
    RmPdev pdev;
    pdev.magic = pdev.closingMagic = kRmPdevMagic;
    pdev.deviceModel = &core;
    CacheRmSettings(&pdev, false);
    std::vector<uint8_t> record(kHeaderFooterRecordBytes, 0);
    record[144] = 'R';
    ASSERT_EQ(EscSetHeaderFooter(&pdev, kHeaderFooterRecordBytes, record.data()), 1u);
    const uint8_t* item = pdev.headerFooter->items[1].get();
    // Item 1 takes 66 bytes, from 144 up to item 2 at 210, which is 33 characters. Of the 40
    // given, 32 are kept: the last one is at byte 62 and the terminator at 64.
    EXPECT_EQ(item[62], 'x');
    EXPECT_EQ(item[64] | item[65], 0);
}

// A page stamp on a 2-up sheet covers the whole sheet: the transform is kept for the header
// layer, the clip is reset and set to the logical page (A4's printable area at 600 dpi).
TEST(RenderEscapesTest, AStampOnTheSheetIsClippedToThePage)
{
    QvTest::CXlTestFrame frame;
    RmPdev* pdev = frame.Pdev();
    pdev->pageFlags = kPageDocumentStarted | kPageJobOpen | kPagePhysicalOpen;
    pdev->jobOptions.StampPerPage = 1;
    pdev->jobOptions.pagesPerSheet = 2;
    pdev->layout.logicalPage = QvTest::A4Page();
    pdev->layout.resolutionX = pdev->layout.resolutionY = 600;
    pdev->pageState.ctm.m = RmMatrix{0.5f, 0, 0, 0.5f, 10, 20};
    // The mark limits the later reading to what this one escape writes, leaving out whatever the
    // frame wrote before.
    const size_t mark = frame.Mark();
    const uint8_t on[4] = {1, 0, 0, 0};
    uint8_t mode[4] = {};
    // One call both switches and reports: the input is the new mode, the output the mode in force
    // until then.
    EXPECT_EQ(EscGetSetStampMode(pdev, 4, on, 4, mode), 1u);
    EXPECT_EQ(ReadU32(mode), 0u) << "the mode before the switch";
    EXPECT_EQ(pdev->stampSwitch, 1u);
    EXPECT_EQ(pdev->stampSavedCtm, (RmMatrix{0.5f, 0, 0, 0.5f, 10, 20}));
    const QvTest::XlStream s = QvTest::ReadXlStream(frame.Since(mark));
    ASSERT_EQ(s.error, "");
    std::vector<std::string> names = QvTest::XlOperatorNames(s);
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names.front(), "SetClipToPage");
    EXPECT_EQ(names.back(), "SetClipRectangle");
    const QvTest::XlValue* box = s.operators.back().Find(66); // BoundingBox
    ASSERT_NE(box, nullptr);
    // The box starts at the printable corner. A4 less 4.2 mm on each side is 201.6 by 288.6 mm; at
    // 600 dpi that is 4762.2 by 6817.3 dots, cut to whole ones.
    EXPECT_EQ(box->numbers, (std::vector<double>{0, 0, 4762, 6817}));

    const uint8_t off[4] = {0, 0, 0, 0};
    EXPECT_EQ(EscGetSetStampMode(pdev, 4, off, 4, mode), 1u);
    EXPECT_EQ(ReadU32(mode), 1u);
    EXPECT_EQ(pdev->stampSwitch, 0u);
    // Clearing the flags closes the page, and the same request that succeeded above is now
    // refused.
    pdev->pageFlags = 0;
    EXPECT_EQ(EscGetSetStampMode(pdev, 4, on, 0, nullptr), kEscFailed) << "no page open";
}

// An offset while a sheet stamp is drawn on a two-up booklet: the sheet's transform and its cell
// clip first, then the shifted page, and the clip reset to the page last.
TEST(RenderEscapesTest, AnOffsetUnderASheetStampClipsToTheCell)
{
    QvTest::CXlTestFrame frame;
    RmPdev* pdev = frame.Pdev();
    pdev->pageFlags = kPageDocumentStarted | kPageJobOpen | kPagePhysicalOpen | kPageLogicalOpen;
    pdev->jobOptions.StampPerSheet = 1;
    pdev->jobOptions.booklet = 1;
    pdev->jobOptions.pagesPerSheet = 1;
    // The stamp mode is set directly instead of through its escape, so the stream holds only what
    // the offset writes.
    pdev->stampSwitch = 1;
    RmLayoutState& l = pdev->layout;
    l.logicalPage = l.physicalPage = QvTest::A4Page();
    l.resolutionX = l.resolutionY = 600;
    l.nupCells = 1;
    l.zoomPercent = 100;
    l.bookletTwoUp = 1;
    const size_t mark = frame.Mark();
    // Two 32-bit numbers, low byte first: 100 and 50.
    const uint8_t offset[8] = {100, 0, 0, 0, 50, 0, 0, 0};
    EXPECT_EQ(EscSetPaperOffset(pdev, 8, offset), 1u);
    const std::string written = frame.Since(mark);
    // Guards the next line, since back() on an empty string is undefined.
    ASSERT_FALSE(written.empty());
    // In PCL XL an operator follows its attributes, so the last byte written is the last
    // operator's tag.
    EXPECT_EQ(static_cast<uint8_t>(written.back()), 0x69) << "SetClipToPage last";
    const QvTest::XlStream s = QvTest::ReadXlStream(written);
    const std::vector<std::string> names = QvTest::XlOperatorNames(s);
    const auto clip = std::find(names.begin(), names.end(), "SetClipRectangle");
    ASSERT_NE(clip, names.end());
    // The search stops at the clip, so getting clip back means no page origin came before it. The
    // next check starts from the clip and looks for the second origin, that of the shifted page.
    EXPECT_NE(std::find(names.begin(), clip, "SetPageOrigin"), clip) << "the sheet before it";
    EXPECT_NE(std::find(clip, names.end(), "SetPageOrigin"), names.end()) << "the page after it";
    // Only the job flag is taken away; the page flags stay set, so the refusal comes from the
    // missing job alone.
    pdev->pageFlags &= ~kPageJobOpen;
    EXPECT_EQ(EscSetPaperOffset(pdev, 8, offset), kEscFailed) << "no job stream to reset";
}

} // namespace
