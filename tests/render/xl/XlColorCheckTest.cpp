// Page colour detection: the near-neutral test, both scanners over their modes, palettes and
// formats, and a colour sheet found on an open page.
#include <gtest/gtest.h>

#include <vector>

#include "render/base/RmPdev.h"
#include "render/xl/XlColorCheck.h"
#include "render/xl/XlJobResources.h"
#include "render/color/ColorEngine.h"

namespace {

using namespace Qvpf;

// A colour counts as near neutral when each component lies within a tolerance of the average of
// the three. The tolerance is smaller for light colours: {250, 249, 251} averages 250 and is at
// most 1 off, inside the 2 allowed there.
TEST(XlColorCheckTest, NearNeutralToleranceFollowsTheAverage)
{
    const struct
    {
        uint8_t c1, c2, c3;
        int want;
    } cases[] = {
        {200, 200, 200, 1},               // grey
        {128, 130, 126, 1},               // average 128, tolerance 5
        {128, 134, 122, 0},               // 6 off
        {190, 195, 187, 1},               // average 190.7: still 5
        {250, 246, 252, 0},               // average 249.3, tolerance 2: 246 is below 247.3
        {250, 249, 251, 1}, {0, 0, 5, 1}, // average 1.7: 5 within 1.7 + 5
        {255, 255, 252, 1},               // average 254, tolerance 2: 252 is just within
    };
    for (const auto& c : cases) {
        // The casts make the trace print numbers, since a uint8_t would be streamed as a
        // character.
        SCOPED_TRACE(testing::Message() << int(c.c1) << " " << int(c.c2) << " " << int(c.c3));
        EXPECT_EQ(IsNearNeutral(c.c1, c.c2, c.c3), c.want);
    }
}

// The mode decides both the test and the name of the good answer: exact wants three equal
// components and answers all grey, tolerant uses the near-neutral test and answers all near
// neutral.
TEST(XlColorCheckTest, RgbScannerByMode)
{
    const std::vector<uint8_t> grey = std::vector<uint8_t>({10, 10, 10, 200, 200, 200});
    // The second pixel has unequal components within 5 of their average of 128, so the same bytes
    // are colour in exact mode and near neutral in tolerant mode.
    const std::vector<uint8_t> near = std::vector<uint8_t>({10, 10, 10, 128, 130, 126});
    const std::vector<uint8_t> colour = std::vector<uint8_t>({10, 10, 10, 250, 246, 252});
    // A bitmap of no rows gets its mode's good answer, while a wrong depth, mode or size is not
    // examined. The last case has a pixel count of 2 to the 62nd, which is 0 in 32 bits and would
    // then seem to fit the six bytes given.
    const struct
    {
        const std::vector<uint8_t>* bits;
        uint32_t width, height, depth;
        int mode, want;
    } cases[] = {
        {&grey, 2, 1, 24, kColorScanExact, kColorAllGrey},
        {&grey, 2, 1, 24, kColorScanTolerant, kColorAllNearNeutral},
        {&near, 2, 1, 24, kColorScanExact, kColorFound},
        {&near, 2, 1, 24, kColorScanTolerant, kColorAllNearNeutral},
        {&colour, 2, 1, 24, kColorScanTolerant, kColorFound},
        {&colour, 1, 2, 24, kColorScanExact, kColorFound}, // rows follow with no padding
        {&colour, 2, 0, 24, kColorScanExact, kColorAllGrey},
        {&colour, 2, 0, 24, kColorScanTolerant, kColorAllNearNeutral},
        {&colour, 2, 1, 32, kColorScanExact, kColorNotExamined},
        {&colour, 2, 1, 24, 3, kColorNotExamined},
        {&colour, 2, 2, 24, kColorScanExact, kColorNotExamined}, // rows past the bytes given
        {&colour, 0x80000000u, 0x80000000u, 24, kColorScanExact, kColorNotExamined},
    };
    // The index is traced because many cases share the same bits and differ only in size or mode.
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const auto& c = cases[i];
        EXPECT_EQ(
            ScanRgbForColor(c.bits->data(), c.bits->size(), c.width, c.height, c.depth, c.mode),
            c.want);
    }
}

// The palette is judged first and the pixels matter only if it holds a colour. The answer then
// depends on the entries that pixels use, so one unused red entry does not make a bitmap colour.
TEST(XlColorCheckTest, PaletteScannerByDepthAndPalette)
{
    const uint8_t greys[] = {0, 0, 0, 255, 255, 255};
    const uint8_t oneColour[] = {0, 0, 0, 255, 255, 255, 255, 0, 0}; // entry 2 red
    // Entry 1 is a colour in exact mode only, so tolerant mode can answer from this palette
    // without looking at pixels.
    const uint8_t nearOnly[] = {0, 0, 0, 128, 130, 126};
    // 4 bits: indices 0, 1 | 1, 0; 8 bits: 0, 1; 1 bit: 0b01.. (pixels 0 and 1).
    const uint8_t nibbles[] = {0x01, 0x10};
    const uint8_t bytes[] = {0, 1};
    // The high nibble is the left pixel: 0x12 uses entry 1, white, and then entry 2, red.
    const uint8_t usesRed4[] = {0x12};
    const uint8_t usesRed8[] = {1, 2};
    const uint8_t bits1[] = {0x40};
    // Entry 3 would lie past the nine palette bytes, so the scan gives up instead of reading it.
    const uint8_t pastPalette[] = {0x13}; // index 3 of a three-entry palette
    const struct
    {
        const uint8_t* bits;
        size_t bytes;
        uint32_t width, height;
        const uint8_t* palette;
        // The count is in palette entries of three bytes, not in bytes: oneColour has nine bytes
        // and a count of 3.
        uint32_t count, depth;
        int mode, want;
    } cases[] = {
        // Grey palettes answer without the pixels, even with none given.
        {nullptr, 0, 2, 1, greys, 2, 1, kColorScanExact, kColorAllGrey},
        {nullptr, 0, 2, 1, greys, 2, 1, kColorScanTolerant, kColorAllNearNeutral},
        {nullptr, 0, 2, 1, nearOnly, 2, 8, kColorScanTolerant, kColorAllNearNeutral},
        // A coloured entry no pixel uses leaves the bitmap grey.
        {nibbles, 2, 2, 2, oneColour, 3, 4, kColorScanExact, kColorAllGrey},
        {bytes, 2, 2, 1, oneColour, 3, 8, kColorScanExact, kColorAllGrey},
        {usesRed4, 1, 2, 1, oneColour, 3, 4, kColorScanExact, kColorFound},
        {usesRed8, 2, 2, 1, oneColour, 3, 8, kColorScanTolerant, kColorFound},
        {bytes, 2, 2, 1, nearOnly, 2, 8, kColorScanExact, kColorFound},
        {bits1, 1, 2, 1, oneColour, 3, 1, kColorScanExact, kColorAllGrey},
        {bytes, 2, 2, 1, oneColour, 3, 2, kColorScanExact, kColorNotExamined},
        {bytes, 2, 2, 1, oneColour, 3, 8, 0, kColorNotExamined},
        {usesRed8, 2, 2, 2, oneColour, 3, 8, kColorScanExact, kColorNotExamined}, // short rows
        {pastPalette, 1, 2, 1, oneColour, 3, 4, kColorScanExact, kColorNotExamined},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const auto& c = cases[i];
        EXPECT_EQ(ScanPaletteBitmapForColor(c.bits, c.bytes, c.width, c.height, c.palette, c.count,
                                            c.depth, c.mode),
                  c.want);
    }
}

// An open page of a job in automatic colour that collects its colours.
struct CColorPage
{
    // The record's smart pointer is set to the engine member below, which it must never delete;
    // the destructor takes it back before either member is destroyed.
    RmPdev pdev;
    RmColorEngine engine;
    struct
    {
        PageColorSet set;
        // Room for the colours that the set's capacity promises; the 8 here and the 8 in the
        // constructor must change together.
        uint32_t colors[8] = {};
    } colors;

    CColorPage()
    {
        pdev.pageFlags = kPageDocumentStarted | kPageJobOpen | kPagePhysicalOpen;
        pdev.jobOptions.colorSetCollect = 1;
        // The pointer now acts as owner of an object that is not on the heap, which holds only
        // until it is released.
        pdev.colorEngine.reset(&engine);
        colors.set.capacity = 8;
    }
    // Releasing gives the pointer up without deleting. Calling it again after a test has already
    // released the engine does no harm.
    ~CColorPage() { (void)pdev.colorEngine.release(); }
};

// Three checks run on one page and build on each other, so their order matters: grey leaves the
// sheet open, red settles it, and the third finds it settled.
TEST(XlColorCheckTest, ColourBitmapOnAnOpenPageMakesAColourSheet)
{
    CColorPage page;
    int code = 0;
    const uint8_t grey[] = {40, 40, 40, 90, 90, 90};
    ASSERT_EQ(CheckBitmapForColor(&code, &page.colors.set, &page.pdev, grey, sizeof(grey), 2, 1,
                                  nullptr, 0, kBitmapFormatRgb, 24),
              0);
    EXPECT_EQ(code, kColorAllGrey);
    // A grey bitmap does not decide the sheet, because a later one may still bring colour.
    EXPECT_EQ(page.pdev.sheetColorState, kPageColorUndecided);
    EXPECT_EQ(page.colors.set.count, 2) << "classified bitmaps give their colours";

    const uint8_t red[] = {40, 40, 40, 200, 10, 10};
    ASSERT_EQ(CheckBitmapForColor(&code, &page.colors.set, &page.pdev, red, sizeof(red), 2, 1,
                                  nullptr, 0, kBitmapFormatRgb, 24),
              0);
    EXPECT_EQ(code, kColorFound);
    EXPECT_EQ(page.pdev.sheetColorState, kPageColorIsColour);
    // The first pixel, 40, 40, 40, is already in the set from the grey bitmap, so only red is
    // added: 2 + 1 = 3.
    EXPECT_EQ(page.colors.set.count, 3);
    // Colours are held with red in the high byte: 200, 10, 10 is C8, 0A, 0A.
    EXPECT_EQ(PageColors(&page.colors.set)[2], 0xC80A0Au);

    // Once the page is colour nothing more is examined.
    EXPECT_EQ(CheckBitmapForColor(&code, &page.colors.set, &page.pdev, red, sizeof(red), 2, 1,
                                  nullptr, 0, kBitmapFormatRgb, 24),
              -1);
    // The code is written on refusal too, so the kColorFound of the call before does not linger.
    EXPECT_EQ(code, kColorNotExamined);
}

TEST(XlColorCheckTest, UnexaminedBitmapsLeaveThePageAlone)
{
    // Both pixels are plainly red. If a case were examined after all, the sheet state or the
    // colour count would change.
    const uint8_t red[] = {200, 10, 10, 200, 10, 10};
    const struct
    {
        const char* what;
        // Of the two values used, 7 passes for an open page and 3, which lacks the bit of value 4,
        // does not.
        uint32_t pageFlags;
        uint32_t format, depth;
    } cases[] = {
        {"16-bit direct colour", 7, kBitmapFormatRgb, 16},
        {"indexed without a palette", 7, kBitmapFormatIndexed, 8},
        {"unknown format", 7, 5, 24},
        {"no page open", 3, kBitmapFormatRgb, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh page, so nothing found in one can hide a change in the next.
        CColorPage page;
        page.pdev.pageFlags = c.pageFlags;
        int code = 0;
        EXPECT_EQ(CheckBitmapForColor(&code, &page.colors.set, &page.pdev, red, sizeof(red), 2, 1,
                                      nullptr, 0, c.format, c.depth),
                  -1);
        EXPECT_EQ(code, kColorNotExamined);
        EXPECT_EQ(page.pdev.sheetColorState, kPageColorUndecided);
        EXPECT_EQ(page.colors.set.count, 0);
    }
    int code = 0;
    // With nowhere to put the code, the call still returns -1 and does not write through the null
    // pointer.
    EXPECT_EQ(CheckBitmapForColor(nullptr, nullptr, nullptr, red, 6, 2, 1, nullptr, 0, 4, 24), -1);
    CColorPage page;
    EXPECT_EQ(CheckBitmapForColor(&code, nullptr, &page.pdev, red, 6, 2, 1, nullptr, 0, 4, 24), -1);
    // A missing colour set also fails the call, but the code is still set.
    EXPECT_EQ(code, kColorNotExamined);
}

// Takes one pixel, near neutral but not grey, through the option and the page state. Only a colour
// found on an open page fixes the sheet.
TEST(XlColorCheckTest, ImageCheckFixesTheSheet)
{
    CColorPage page;
    const uint8_t near[] = {128, 130, 126};
    // With this option on, an open page is tested with the tolerance, so 128, 130, 126 is not
    // colour.
    page.pdev.jobOptions.nearNeutralIsGrey = 1;
    EXPECT_EQ(CheckImageForColor(&page.pdev, near, 3, 1, 1, nullptr, 0, kBitmapFormatRgb, 24),
              kColorAllNearNeutral);
    EXPECT_EQ(page.pdev.sheetColorFixed, 0);
    // Off the page the test is exact: the same pixel is colour, and nothing is fixed.
    page.pdev.pageFlags = 0;
    EXPECT_EQ(CheckImageForColor(&page.pdev, near, 3, 1, 1, nullptr, 0, kBitmapFormatRgb, 24),
              kColorFound);
    EXPECT_EQ(page.pdev.sheetColorFixed, 0);
    page.pdev.pageFlags = kPageDocumentStarted | kPageJobOpen | kPagePhysicalOpen;
    // The page is open again but the tolerance is off, so the same pixel is now colour and the
    // sheet is fixed.
    page.pdev.jobOptions.nearNeutralIsGrey = 0;
    EXPECT_EQ(CheckImageForColor(&page.pdev, near, 3, 1, 1, nullptr, 0, kBitmapFormatRgb, 24),
              kColorFound);
    EXPECT_EQ(page.pdev.sheetColorFixed, kColorFixed);
    EXPECT_EQ(page.pdev.sheetColorState, kPageColorIsColour);
    // A fixed sheet answers colour without bits; an unknown format fails.
    EXPECT_EQ(CheckImageForColor(&page.pdev, nullptr, 0, 1, 1, nullptr, 0, 16, 16), kColorFound);
    // A new page is needed, because the fixed one would answer colour before its format was looked
    // at.
    CColorPage other;
    EXPECT_EQ(CheckImageForColor(&other.pdev, near, 3, 1, 1, nullptr, 0, 16, 16), -1);
    (void)other.pdev.colorEngine.release(); // the page's own engine, not the heap's
    // The pixel and format are the ones that worked above; without a colour engine in the record
    // the check fails.
    EXPECT_EQ(CheckImageForColor(&other.pdev, near, 3, 1, 1, nullptr, 0, kBitmapFormatRgb, 24), -1);
}

} // namespace
