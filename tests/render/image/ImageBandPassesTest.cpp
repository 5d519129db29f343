// The outside library's two passes over an image's queued bands, as a recording library sees
// them, and which blits join the bands of the image before.
#include "render/image/ImageBandPasses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "render/color/ColorEngine.h"
#include "render/color/ImagePixels.h"
#include "render/image/ImageBands.h"
#include "render/settings/RmSettings.h"
#include "tests/render/CoreAnswers.h"
#include "tests/render/image/ImageTestSupport.h"
#include "platform/WinMemory.h"

namespace {

using namespace Qvpf;

// The library's calls as "name" or "name WxR", and its scripted answers.
struct CLibraryRecord
{
    // In order of arrival. The tests compare the whole list, so an extra, missing or moved call
    // shows.
    std::vector<std::string> calls;
    int endAnswer = 0;
    uint32_t outOfRange = 0;
    // Compared with the bare name, without the size, so "CreateParam32" fails for a band of
    // whatever size. Naming CreateParam_End32 or one of the two delete calls changes nothing,
    // because they drop what Note returns.
    std::string failing; // the call that reports failure
};
// The library's functions below capture nothing, so they find the record through this pointer.
// CBandDevice sets it and its destructor clears it, so two devices must not be alive at once: the
// second would take the first one's calls.
CLibraryRecord* g_record = nullptr;

// Records the call before choosing the answer, so a failing call still appears in the list. A
// width of 0 leaves the size out; a width of 3 and 2 rows give "name 3x2".
int Note(const char* name, int width = 0, int rows = 0)
{
    std::string call = name;
    if (width != 0)
        call += " " + std::to_string(width) + "x" + std::to_string(rows);
    g_record->calls.push_back(call);
    return g_record->failing == name ? 1 : 0;
}

OskEntryPoints RecordingLibrary()
{
    OskEntryPoints osk;
    osk.createParamBegin = [](intptr_t, int) { return Note("CreateParam_Begin32"); };
    osk.createParam = [](intptr_t, const BYTE*, int w, int r) { return Note("CreateParam32", w, r); };
    // Answers from endAnswer and not from failing, because a 1 here is no failure: the passes then
    // skip the conversion and still return 0.
    osk.createParamEnd = [](intptr_t) {
        Note("CreateParam_End32");
        return g_record->endAnswer;
    };
    osk.deleteParam = [](intptr_t) { (void)Note("DeleteParam32"); };
    // The conversion turns every byte around, so its work shows in the bands.
    osk.colorConvert = [](intptr_t, const BYTE* s, BYTE* d, int w, int r) {
        // Three bytes a pixel with no padding between rows, so a 3x2 band is 18 bytes. Each byte
        // is read before the same place is written, so s and d may be one buffer.
        for (int i = 0; i < w * r * 3; ++i)
            d[i] = static_cast<BYTE>(255 - s[i]);
        return Note("ColorConvert32", w, r);
    };
    osk.createWopaParamBegin = [](intptr_t) { return Note("CreateWOPAParam_Begin"); };
    osk.wopaDeleteHandle = [](intptr_t) { (void)Note("WOPADeleteHandle"); };
    osk.wopaExtract = [](intptr_t, const BYTE*, int w, int r) { return Note("WOPAExtract", w, r); };
    osk.wopaJudge = [](intptr_t, const BYTE*, int, int) { return Note("WOPAJudge"); };
    osk.wopaDeNoise = [](intptr_t, const BYTE*, BYTE*, int w, int r) {
        return Note("WOPADeNoise", w, r);
    };
    // The value is written even when the call is scripted to fail, so a test can check that the
    // passes ignore it then.
    osk.wopaGetInfoOor = [](intptr_t, uint32_t* value) {
        *value = g_record->outOfRange;
        return Note("WOPAGetInfoOor");
    };
    return osk;
}

// A device whose colour engine has the recording library, with an image spool for bands.
struct CBandDevice
{
    QvTest::CXlTestFrame frame;
    QvTest::CCoreAnswers core;
    CLibraryRecord record;

    CBandDevice()
    {
        g_record = &record;
        RmPdev* p = frame.Pdev();
        p->deviceModel = &core;
        // Setting 291 counts in colour jobs of mode 293 = 2.
        core.ints = {{20, 600}, {21, 600}, {270, 0}, {291, 1}, {293, 2}, {493, 0}, {494, 0},
                     {495, 0},  {348, 300}};
        // Reads the answers set above, so it must follow them. A test that changes core.ints later
        // has to call it again, as the monochrome test does.
        CacheRmSettings(p, false);
        p->colorEngine.reset(new RmColorEngine);
        p->colorEngine->osk = RecordingLibrary();
        p->colorEngine->oskContext = 1;
        p->pageFlags = kPageDocumentStarted | kPageJobOpen | kPagePhysicalOpen | kPageLogicalOpen;
        QvTest::GiveImageSpool(p, 0);
    }
    // Members end in reverse order, so record would be gone before frame. Ending the engine here
    // lets its last calls still reach a live record through g_record.
    ~CBandDevice()
    {
        // The engine lets the library's handles go as it ends.
        Pdev()->colorEngine.reset();
        g_record = nullptr;
    }
    [[nodiscard]] RmPdev* Pdev() { return frame.Pdev(); }
    [[nodiscard]] RmColorEngine* Engine() { return Pdev()->colorEngine.get(); }
    [[nodiscard]] ImageBandList* Bands() { return Pdev()->imageBands.get(); }

    // Queues a band of `bytes` as its pixels.
    void Queue(ImageDescription image, const std::vector<uint8_t>& bytes)
    {
        // Pixels() copies this many bytes back, so it must match the size of the block.
        image.rawBytes = static_cast<uint32_t>(bytes.size());
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        auto* bits = static_cast<uint8_t*>(GlobalLock(block));
        std::memcpy(bits, bytes.data(), bytes.size());
        // The target has the band's own size, one device pixel for each source pixel. A failed
        // ASSERT only leaves this helper; the calling test goes on.
        ASSERT_EQ(QueueImageBand(Pdev(), image, block, nullptr, RECTL{0, 0, image.width, image.height}),
                  0);
    }
    // Kind and bits per pixel keep the defaults of ImageDescription. Every byte has the same
    // value, so an expected result is one number repeated.
    void QueueRgb(uint16_t width, uint16_t height, uint8_t value)
    {
        ImageDescription image;
        image.width = width;
        image.height = height;
        Queue(image, std::vector<uint8_t>(size_t{width} * height * 3, value));
    }
    // Four pixels of 4 bits: indices 1, 2, 3, 0 of a palette {i, i, i} x 40.
    void QueuePalette()
    {
        ImageDescription image;
        image.width = 4;
        image.height = 1;
        image.kind = kImageIndexedColor;
        image.bitsPerPixel = 4;
        image.paletteCount = 4;
        image.paletteBytes = 12;
        // Entry i starts at byte 3 * i, which gives the greys 0, 40, 80 and 120.
        for (uint8_t i = 0; i < 4; ++i)
            std::memset(image.palette + 3 * i, 40 * i, 3);
        // Two pixels a byte, the high half first: 0x12 holds indices 1 and 2, 0x30 holds 3 and 0.
        Queue(image, {0x12, 0x30});
    }
    // Follows the list from its first band without looking for its end, so index must be below
    // Bands()->count.
    [[nodiscard]] ImageDescription* Image(int index)
    {
        RmImageBand* band = Bands()->first;
        for (int i = 0; i < index; ++i)
            band = band->next;
        return BandImage(band);
    }
    // Copies the bytes out while the band is locked, so the result stays usable after the unlock.
    // The index has the same limit as in Image().
    [[nodiscard]] std::vector<uint8_t> Pixels(int index)
    {
        RmImageBand* band = Bands()->first;
        for (int i = 0; i < index; ++i)
            band = band->next;
        const uint8_t* bits = LockBandBits(band);
        std::vector<uint8_t> out(bits, bits + BandImage(band)->rawBytes);
        UnlockBandBits(band);
        return out;
    }
};

using Calls = std::vector<std::string>;

TEST(ImageBandPassesTest, TheLibrarySeesEveryBandBeforeItConvertsThem)
{
    CBandDevice d;
    d.QueueRgb(3, 2, 10);
    d.QueuePalette();
    // Conversion brings in the Param calls, and the other two flags the WOPA calls, so both
    // families run side by side here.
    d.Engine()->bandFlags = kBandLibraryConvert | kBandDeNoise | kBandOutOfRange;
    EXPECT_EQ(ProcessImageBands(d.Engine(), d.Bands(), d.Pdev(), true), 0);
    // The first pass shows each band to both families. CreateParam_End32 and WOPAJudge then come
    // once, after the last band, and only after them does the second pass convert, denoise and ask
    // band by band. The handles go last.
    EXPECT_EQ(d.record.calls,
              (Calls{"CreateParam_Begin32", "CreateWOPAParam_Begin", "CreateParam32 3x2",
                     "WOPAExtract 3x2", "CreateParam32 4x1", "WOPAExtract 4x1", "CreateParam_End32",
                     "WOPAJudge", "ColorConvert32 3x2", "WOPADeNoise 3x2", "WOPAGetInfoOor",
                     "ColorConvert32 4x1", "WOPADeNoise 4x1", "WOPAGetInfoOor", "DeleteParam32",
                     "WOPADeleteHandle"}));
    EXPECT_EQ(d.Pixels(0), std::vector<uint8_t>(18, 245)) << "converted in place";
    // The converted palette band keeps its expansion.
    EXPECT_EQ(d.Image(1)->kind, kImageRgb);
    EXPECT_EQ(d.Image(1)->bitsPerPixel, 24);
    EXPECT_EQ(d.Image(1)->paletteCount, 0);
    // Indices 1, 2, 3, 0 expand to 40, 80, 120, 0, and the conversion makes them 215, 175, 135,
    // 255.
    EXPECT_EQ(d.Pixels(1), (std::vector<uint8_t>{215, 215, 215, 175, 175, 175, 135, 135, 135, 255,
                                                 255, 255}));
}

TEST(ImageBandPassesTest, AnEndOfOneSkipsTheConversionAndPaletteBandsStayByTheirAnswers)
{
    {
        CBandDevice d;
        d.record.endAnswer = 1;
        d.QueueRgb(2, 1, 10);
        d.QueuePalette();
        d.Engine()->bandFlags = kBandLibraryConvert;
        EXPECT_EQ(ProcessImageBands(d.Engine(), d.Bands(), d.Pdev(), true), 0);
        // The palette band is still shown to the library as 4x1, and DeleteParam32 still comes
        // although no conversion took place.
        EXPECT_EQ(d.record.calls, (Calls{"CreateParam_Begin32", "CreateParam32 2x1",
                                         "CreateParam32 4x1", "CreateParam_End32", "DeleteParam32"}));
        EXPECT_EQ(d.Pixels(0), std::vector<uint8_t>(6, 10));
        EXPECT_EQ(d.Image(1)->kind, kImageIndexedColor) << "nothing converted it";
    }
    for (uint32_t answer : {0u, 1u, 2u, 3u}) {
        SCOPED_TRACE(testing::Message() << "out of range answers " << answer);
        CBandDevice d;
        d.record.outOfRange = answer;
        d.QueuePalette();
        d.Engine()->bandFlags = kBandOutOfRange;
        EXPECT_EQ(ProcessImageBands(d.Engine(), d.Bands(), d.Pdev(), true), 0);
        // With the out-of-range flag alone there are no Param or ColorConvert calls.
        EXPECT_EQ(d.record.calls,
                  (Calls{"CreateWOPAParam_Begin", "WOPAExtract 4x1", "WOPAJudge", "WOPAGetInfoOor",
                         "WOPADeleteHandle"}));
        // Answers 1 and 2 leave the band as its RGB expansion; 0 and 3 leave it indexed, though
        // the library was shown its pixels in each case.
        EXPECT_EQ(d.Image(0)->kind, answer == 1 || answer == 2 ? kImageRgb : kImageIndexedColor);
        const RmImageBand* band = d.Bands()->first;
        EXPECT_EQ(band->outOfRangeAsked, 1u);
        EXPECT_EQ(band->outOfRangeCalled, 1u);
        EXPECT_EQ(band->outOfRangeValue, answer);
    }
    {
        // Not asked without the out-of-range bit; asked but unanswered when the call fails.
        CBandDevice d;
        d.QueueRgb(2, 1, 10);
        d.Engine()->bandFlags = kBandDeNoise;
        EXPECT_EQ(ProcessImageBands(d.Engine(), d.Bands(), d.Pdev(), true), 0);
        EXPECT_EQ(d.Bands()->first->outOfRangeAsked, 0u);
        EXPECT_EQ(d.Bands()->first->outOfRangeCalled, 0u);
        // The same band goes through a second time. The library writes 2 and then fails, and the
        // band must keep 0 as its value.
        d.record.failing = "WOPAGetInfoOor";
        d.record.outOfRange = 2;
        d.Engine()->bandFlags = kBandOutOfRange;
        EXPECT_EQ(ProcessImageBands(d.Engine(), d.Bands(), d.Pdev(), true), -6);
        EXPECT_EQ(d.Bands()->first->outOfRangeAsked, 1u);
        EXPECT_EQ(d.Bands()->first->outOfRangeCalled, 0u);
        EXPECT_EQ(d.Bands()->first->outOfRangeValue, 0u);
    }
}

// The last argument switches the library off whatever bandFlags say, and the result is still 0.
TEST(ImageBandPassesTest, WithoutTheLibraryFlagNothingIsCalled)
{
    CBandDevice d;
    d.QueueRgb(2, 1, 10);
    d.Engine()->bandFlags = kBandLibraryConvert | kBandDeNoise;
    EXPECT_EQ(ProcessImageBands(d.Engine(), d.Bands(), d.Pdev(), false), 0);
    EXPECT_TRUE(d.record.calls.empty());
}

TEST(ImageBandPassesTest, AFailingCallEndsThePassAndTheFlushFreesTheBands)
{
    for (const char* failing : {"CreateParam32", "WOPAJudge", "ColorConvert32"}) {
        SCOPED_TRACE(failing);
        CBandDevice d;
        d.record.failing = failing;
        // Two bands, so a pass that went on after a failure in CreateParam32 or ColorConvert32
        // would record that name twice.
        d.QueueRgb(2, 1, 10);
        d.QueueRgb(2, 1, 20);
        d.Engine()->bandFlags = kBandLibraryConvert | kBandDeNoise;
        EXPECT_EQ(ProcessImageBands(d.Engine(), d.Bands(), d.Pdev(), true), -6);
        const Calls& calls = d.record.calls;
        // A recorded call may carry its size after the name, as in "ColorConvert32 2x1", so the
        // test is whether the call begins with the name.
        EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                                [&](const std::string& c) { return c.rfind(failing, 0) == 0; }),
                  1)
            << "the pass ends there";
        EXPECT_EQ(calls.back(), "WOPADeleteHandle") << "the library's handles are let go";

        // The failure stays scripted, so the flush meets it too. It must return -1, yet empty the
        // list and send no image.
        d.record.calls.clear();
        const size_t mark = d.frame.Mark();
        EXPECT_EQ(FlushPendingBands(d.Pdev(), 0), -1);
        EXPECT_EQ(d.Bands()->count, 0u);
        EXPECT_EQ(d.Bands()->first, nullptr);
        EXPECT_TRUE(QvTest::SentImages(QvTest::ReadXlStream(d.frame.Since(mark))).empty());
    }
}

TEST(ImageBandPassesTest, BlitsOfOneImageJoinItsBandsAndOthersFlushThemFirst)
{
    CBandDevice d;
    EXPECT_EQ(PrepareBandProcessing(d.Pdev(), SIZEL{100, 20}, 24, kImageFromSurface, 0xCC), 0);
    EXPECT_EQ(d.Engine()->bandFlags & kBandLibraryConvert, kBandLibraryConvert);
    // The band is 2 pixels wide while the blits announce 100: what is compared is the size given
    // to PrepareBandProcessing, not the band's own.
    d.QueueRgb(2, 1, 10);
    // The same width continues: the band waits.
    EXPECT_EQ(PrepareBandProcessing(d.Pdev(), SIZEL{100, 20}, 24, kImageFromSurface, 0xCC), 0);
    EXPECT_EQ(d.Bands()->count, 1u);
    EXPECT_TRUE(d.record.calls.empty());
    // Another ROP: the image before is processed and written first.
    const size_t mark = d.frame.Mark();
    // Only the ROP differs from the call before, so it alone forces the flush. One image is sent,
    // and the new blit starts with the library steps cleared.
    EXPECT_EQ(PrepareBandProcessing(d.Pdev(), SIZEL{100, 20}, 24, kImageFromSurface, 0x66), 0);
    EXPECT_EQ(d.Bands()->count, 0u);
    ASSERT_FALSE(d.record.calls.empty());
    EXPECT_EQ(d.record.calls.front(), "CreateParam_Begin32");
    EXPECT_EQ(QvTest::SentImages(QvTest::ReadXlStream(d.frame.Since(mark))).size(), 1u);
    EXPECT_EQ(d.Engine()->bandFlags & kBandLibrarySteps, 0) << "not an image to follow";

    // A flush that fails makes the blit fail.
    EXPECT_EQ(PrepareBandProcessing(d.Pdev(), SIZEL{100, 20}, 24, kImageFromSurface, 0xCC), 0);
    // The blit before this set the flags afresh for 0xCC, so the flush of this band calls the
    // library again and meets the failure. The new size of 50 x 50 is what makes the next blit
    // flush.
    d.QueueRgb(2, 1, 10);
    d.record.failing = "CreateParam32";
    EXPECT_EQ(PrepareBandProcessing(d.Pdev(), SIZEL{50, 50}, 24, kImageFromSurface, 0xCC), -1);
}

TEST(ImageBandPassesTest, MonochromeJobsAddGreyOutput)
{
    CBandDevice d;
    // The constructor cached this setting as 0, so it takes effect with the call below.
    d.core.ints[270] = 1;
    CacheRmSettings(d.Pdev(), false);
    EXPECT_EQ(PrepareBandProcessing(d.Pdev(), SIZEL{10, 10}, 24, kImageFromSurface, 0xCC), 0);
    EXPECT_NE(d.Engine()->bandFlags & kBandGrey, 0);
}

} // namespace
