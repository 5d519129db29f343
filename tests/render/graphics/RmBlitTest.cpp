// Blits by their four-byte ROP: fills, pattern fills, source images and the engine's own blit;
// fills cut to their clip by hand, masked blits as passes, constant alpha, reduced photographs.
#include "render/graphics/RmBlit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "render/base/RmPdev.h"
#include "render/color/ColorEngine.h"
#include "render/graphics/RmClip.h"
#include "render/settings/RmSettings.h"
#include "tests/render/CoreAnswers.h"
#include "tests/render/image/ImageTestSupport.h"
#include "tests/render/xl/XlTestFrame.h"
#include "tools/testkit/XlReader.h"
#include "platform/WinMemory.h"
#include "platform/emu/EmuRender.h"

namespace {

using namespace Qvpf;
using QvTest::CTestSurface;

// A render device on an open page at 600 dpi with a colour engine that changes no colour; every
// blit's handling is recorded.
struct CBlitDevice
{
    QvTest::CXlTestFrame frame;
    QvTest::CCoreAnswers core;
    // One entry arrives for each blit handled, in call order. Tests read the chosen handling, the
    // ROP and the reduced size from here.
    std::vector<BlitReportEntry> reports;

    // A nonzero value is handed out as setting 1302, which is what turns on the reduction of
    // photographs. Left at 0, sources are sent at full size.
    explicit CBlitDevice(int32_t downscale = 0)
    {
        RmPdev* p = frame.Pdev();
        p->deviceModel = &core;
        core.ints = {{20, 600}, {21, 600}, {270, 0},  {348, 300}, {350, 300}, {386, 0},
                     {454, 0},  {455, 0},  {467, 0},  {1302, downscale}, {291, 0}, {493, 0},
                     {494, 0},  {495, 0}};
        // The settings are cached from the answers above, so `downscale` has to be in the table
        // before this call.
        CacheRmSettings(p, false);
        p->colorEngine.reset(new RmColorEngine);
        // The flags are assigned outright and declare the document, job and both pages open. No
        // BeginPage call is made, so blits can be drawn at once.
        p->pageFlags = kPageDocumentStarted | kPageJobOpen | kPagePhysicalOpen | kPageLogicalOpen;
        // With the default matrix the target coordinates reach the stream unchanged, and the tests
        // can compare rectangles directly.
        p->pageState.ctm.m = RmMatrix{};
        p->heap = HeapCreate(0, 0, 0);
        QvTest::GiveImageSpool(p, 0);
        // The sink is set without naming a device, and a lambda without captures is a plain
        // function, so `this` travels as the second argument. The object must therefore not move
        // while the sink is set.
        SetBlitReportSink(
            [](const BlitReportEntry& e, void* self) {
                static_cast<CBlitDevice*>(self)->reports.push_back(e);
            },
            this);
    }
    ~CBlitDevice()
    {
        // The sink is cleared first, so that no report can reach an object that is being torn
        // down.
        SetBlitReportSink(nullptr, nullptr);
        // The clip state is dropped while its device still has a heap, and the heap pointer is
        // cleared for the frame, which is destroyed later.
        ForgetClipState(Pdev());
        HeapDestroy(Pdev()->heap);
        Pdev()->heap = nullptr;
    }
    [[nodiscard]] RmPdev* Pdev() { return frame.Pdev(); }

    // The source origin is always the top left of sourceRect. A mask starts at its own (0, 0), and
    // without a mask no mask origin is passed either.
    BOOL Blit(SURFOBJ* dest, SURFOBJ* source, SURFOBJ* mask, RECTL target, RECTL sourceRect,
              BRUSHOBJ* brush, ROP4 rop4, CLIPOBJ* clip = nullptr, XLATEOBJ* xlate = nullptr,
              uint32_t kind = 0)
    {
        POINTL point{sourceRect.left, sourceRect.top};
        POINTL zero{0, 0};
        return DrawBlit(Pdev(), dest, source, mask, clip, xlate, &target, &sourceRect, &point,
                        mask != nullptr ? &zero : nullptr, brush, nullptr, rop4, kind, nullptr,
                        0);
    }
    [[nodiscard]] std::vector<std::string> Since(size_t mark)
    {
        return QvTest::FormatXlLines(frame.Since(mark));
    }
};

// This matches the start of a line, so an operator's name alone finds it with any attributes. It
// also means that "SetROP ROP3=20" would accept 204, so numbers should be given in full.
bool Has(const std::vector<std::string>& lines, const std::string& start)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.rfind(start, 0) == 0; });
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines)
        out += l + "\n";
    return out;
}

// A 24-bit surface of one colour (blue, green, red bytes).
CTestSurface Solid24(int32_t width, int32_t height, uint8_t b, uint8_t g, uint8_t r)
{
    CTestSurface s(BMF_24BPP, width, height, 24);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // Pixels are three bytes in the order blue, green, red, as GDI keeps them. Going
            // through Row for every line leaves the surface's own stride to the surface.
            uint8_t* p = s.Row(y) + 3 * x;
            p[0] = b;
            p[1] = g;
            p[2] = r;
        }
    return s;
}

TEST(RmBlitTest, FourByteRopsSortIntoFillsPatternsImagesAndTheEngine)
{
    const struct
    {
        // The low byte is the ROP3 where the mask is 1 and the high byte where it is 0. Without a
        // mask only the low byte counts: 0xCCAA keeps the destination and is Nothing, while 0xAAF0
        // is a plain pattern fill. With a mask both go to the engine.
        ROP4 rop4;
        bool mask, brush;
        EBlitHandling handling;
        const char* firstOperator; // the operator that shows the handling; null: nothing written
        const char* rop3;          // the ROP3 written, "" for none asked
    } cases[] = {
        {0x0000, false, false, EBlitHandling::Fill, "Rectangle", "SetROP ROP3=240"},
        {0xFFFF, false, false, EBlitHandling::Fill, "Rectangle", "SetROP ROP3=240"},
        {0xF0F0, false, true, EBlitHandling::Pattern, "Rectangle", ""},
        {0x5A5A, false, true, EBlitHandling::Pattern, "Rectangle", ""},
        {0xAAF0, false, true, EBlitHandling::Pattern, "Rectangle", ""},
        {0xAAF0, true, true, EBlitHandling::Engine, nullptr, ""},
        {0xAAAA, false, true, EBlitHandling::Nothing, nullptr, ""},
        {0xCCAA, false, true, EBlitHandling::Nothing, nullptr, ""},
        {0xCCCC, false, false, EBlitHandling::Image, "BeginImage", "SetROP ROP3=204"},
        {0x6666, false, false, EBlitHandling::Image, "BeginImage", "SetROP ROP3=102"},
        {0xAACC, true, false, EBlitHandling::Engine, nullptr, ""},
        {0xCCAA, true, true, EBlitHandling::Engine, nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "ROP 0x" << c.rop4 << (c.mask ? " mask" : "")
                                        << (c.brush ? " brush" : ""));
        CBlitDevice d;
        CTestSurface dest = Solid24(64, 64, 255, 255, 255);
        CTestSurface source = Solid24(16, 16, 0, 0, 200);
        CTestSurface mask(BMF_1BPP, 16, 16, 1);
        // 0xF0 sets four pixels and clears the next four, so both halves of a masked ROP come into
        // play within the target.
        std::fill(mask.bits.begin(), mask.bits.end(), 0xF0);
        BRUSHOBJ brush{0x336699, nullptr, 0};
        const size_t mark = d.frame.Mark();
        EXPECT_TRUE(d.Blit(&dest.surface, &source.surface, c.mask ? &mask.surface : nullptr,
                           {10, 10, 26, 26}, {0, 0, 16, 16}, c.brush ? &brush : nullptr, c.rop4));
        // Every case gives one report, even those that write nothing.
        ASSERT_EQ(d.reports.size(), 1u);
        EXPECT_EQ(d.reports[0].handling, c.handling);
        const std::vector<std::string> lines = d.Since(mark);
        // A blit left to the engine or skipped must leave the stream untouched; otherwise it could
        // be printed twice or in part.
        if (c.firstOperator == nullptr)
            EXPECT_TRUE(lines.empty()) << Joined(lines);
        else
            EXPECT_TRUE(Has(lines, c.firstOperator)) << Joined(lines);
        // Black (0x0000) and white (0xFFFF) both expect ROP3 240, which is 0xF0, a pattern copy.
        // The shade must then come from the brush and not from the ROP.
        if (*c.rop3 != 0) {
            EXPECT_TRUE(Has(lines, c.rop3)) << Joined(lines);
        }
        // The engine drew the blit on the target itself.
        bool drawn = false;
        // Row 12 lies inside the target's rows 10 to 25. The destination began white, so a changed
        // blue or red byte shows that something was drawn on the surface. Blits sent to the stream
        // leave it white.
        for (int x = 10; x < 26; ++x)
            drawn = drawn || dest.Row(12)[3 * x] != 255 || dest.Row(12)[3 * x + 2] != 255;
        EXPECT_EQ(drawn, c.handling == EBlitHandling::Engine);
    }
}

TEST(RmBlitTest, StretchCallsGoBackToTheEngineAsStretches)
{
    // The source's left half black, its right half white; its left 8 x 8 drawn 16 x 16.
    CTestSurface source = Solid24(16, 16, 255, 255, 255);
    for (int32_t y = 0; y < 16; ++y)
        std::fill(source.Row(y), source.Row(y) + 3 * 8, 0);
    // With every mask bit set, the low byte of 0xAACC applies everywhere and the whole target is a
    // source copy.
    CTestSurface mask(BMF_1BPP, 16, 16, 1);
    std::fill(mask.bits.begin(), mask.bits.end(), 0xFF);
    for (uint32_t kind : {0u, kBlitStretch, kBlitStretchRop}) {
        SCOPED_TRACE(kind);
        CBlitDevice d;
        // The grey of 200 is neither of the two values checked for, so a target left undrawn fails
        // for every kind.
        CTestSurface dest = Solid24(32, 32, 200, 200, 200);
        // Column 12 tells the kinds apart. Copied one to one it takes source column 12, which is
        // white; stretched from 8 to 16 it takes source column 6, which is black.
        EXPECT_TRUE(d.Blit(&dest.surface, &source.surface, &mask.surface, {0, 0, 16, 16},
                           {0, 0, 8, 8}, nullptr, 0xAACC, nullptr, nullptr, kind));
        // Only a stretch brings black to the target's right half.
        EXPECT_EQ(dest.Row(3)[3 * 12], kind == 0 ? 255 : 0);
    }
}

TEST(RmBlitTest, FillsOfTheSourceSizeAreCutToARectangleClipByHand)
{
    const struct
    {
        const char* name;
        RECTL target;
        // The rectangle expected is the overlap of target and clip. For the first case the left is
        // max(100, 150), the top max(100, 120), the right min(200, 400) and the bottom min(200,
        // 180), giving 150 120 200 180.
        RECTL clip;
        const char* rectangle; // null: nothing drawn
        bool clipWritten;
    } cases[] = {
        {"cut", {100, 100, 200, 200}, {150, 120, 400, 180}, "Rectangle BoundingBox=[150 120 200 180]",
         false},
        {"corners given backwards", {200, 200, 100, 100}, {150, 120, 400, 180},
         "Rectangle BoundingBox=[150 120 200 180]", false},
        {"nothing inside", {100, 100, 200, 200}, {300, 300, 400, 400}, nullptr, false},
        {"wholly inside keeps the clip writer", {100, 100, 200, 200}, {50, 50, 400, 400},
         "Rectangle BoundingBox=[100 100 200 200]", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CBlitDevice d;
        auto clip = QvEmu::MakeClipObject({c.clip});
        const size_t mark = d.frame.Mark();
        RECTL target = c.target;
        // The 100 x 100 source has the target's size, and that is the condition for cutting the
        // fill by hand. No source surface is needed for it.
        RECTL source{0, 0, 100, 100};
        EXPECT_TRUE(DrawBlit(d.Pdev(), nullptr, nullptr, nullptr, clip.get(), nullptr, &target,
                             &source, nullptr, nullptr, nullptr, nullptr, 0xFFFF, 0, nullptr, 0));
        const std::vector<std::string> lines = d.Since(mark);
        // A fill that falls wholly outside its clip still succeeds; it just draws no rectangle.
        if (c.rectangle == nullptr)
            EXPECT_FALSE(Has(lines, "Rectangle")) << Joined(lines);
        else
            EXPECT_TRUE(Has(lines, c.rectangle)) << Joined(lines);
        EXPECT_EQ(Has(lines, "SetClipRectangle"), c.clipWritten) << Joined(lines);
    }
    // Another size goes through the clip writer, which sets the rectangle clip.
    CBlitDevice d;
    auto clip = QvEmu::MakeClipObject({{150, 120, 400, 180}});
    const size_t mark = d.frame.Mark();
    RECTL target{100, 100, 200, 200};
    // At 50 x 50 the source no longer matches the 100 x 100 target. The rectangle is then written
    // whole and the printer does the clipping.
    RECTL source{0, 0, 50, 50};
    EXPECT_TRUE(DrawBlit(d.Pdev(), nullptr, nullptr, nullptr, clip.get(), nullptr, &target, &source,
                         nullptr, nullptr, nullptr, nullptr, 0x0000, 0, nullptr, 0));
    const std::vector<std::string> lines = d.Since(mark);
    EXPECT_TRUE(Has(lines, "SetClipRectangle")) << Joined(lines);
    EXPECT_TRUE(Has(lines, "Rectangle BoundingBox=[100 100 200 200]")) << Joined(lines);
}

TEST(RmBlitTest, ABlitFailsOrIsSkippedByTheDeviceState)
{
    CTestSurface dest = Solid24(8, 8, 255, 255, 255);
    RECTL target{0, 0, 4, 4}, source{0, 0, 4, 4};
    // The last error is cleared first, so that a value left by an earlier call cannot satisfy the
    // check below.
    SetLastError(0);
    EXPECT_FALSE(DrawBlit(nullptr, &dest.surface, nullptr, nullptr, nullptr, nullptr, &target,
                          &source, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // Several devices live in this test at once and each takes over the blit sink, so their
    // reports are not used here.
    CBlitDevice failed;
    // A failed document makes the blit fail, while suppressed output, tested next, reports success
    // and writes nothing, so the caller carries on as usual.
    failed.Pdev()->shellFlags |= kShellDocumentFailed;
    EXPECT_FALSE(failed.Blit(&dest.surface, nullptr, nullptr, target, source, nullptr, 0));

    CBlitDevice suppressed;
    suppressed.Pdev()->shellFlags |= kShellOutputSuppressed;
    const size_t mark = suppressed.frame.Mark();
    EXPECT_TRUE(suppressed.Blit(&dest.surface, nullptr, nullptr, target, source, nullptr, 0));
    EXPECT_TRUE(suppressed.Since(mark).empty());

    // A palette source without its translation.
    CBlitDevice d;
    CTestSurface palette(BMF_8BPP, 4, 4, 8);
    EXPECT_FALSE(d.Blit(&dest.surface, &palette.surface, nullptr, target, source, nullptr, 0xCCCC));
}

TEST(RmBlitTest, BlackAndWhiteSourcesUnderASolidBrushGoAsOneBitImages)
{
    CBlitDevice d;
    CTestSurface dest = Solid24(64, 64, 255, 255, 255);
    CTestSurface source = Solid24(16, 4, 255, 255, 255);
    // Half of one row turns black, so the source holds both black and white and no other colour.
    for (int x = 0; x < 8; ++x)
        std::fill(source.Row(1) + 3 * x, source.Row(1) + 3 * x + 3, 0);
    BRUSHOBJ brush{0x0000FF, nullptr, 0};
    const size_t mark = d.frame.Mark();
    // ROP3 0xB8 puts the brush where the source is black and keeps the destination where it is
    // white. One bit a pixel is enough to say which, provided the source has no other colours.
    EXPECT_TRUE(d.Blit(&dest.surface, &source.surface, nullptr, {0, 0, 16, 4}, {0, 0, 16, 4}, &brush,
                       0xB8B8));
    const QvTest::XlStream stream = QvTest::ReadXlStream(d.frame.Since(mark));
    const auto images = QvTest::SentImages(stream);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].begin->Number(98), 0) << "ColorDepth 1 bit";

    // A colour source under the same ROP stays a colour image.
    CTestSurface colour = Solid24(16, 4, 10, 200, 30);
    // A second mark on the same device keeps the first image out of this reading.
    const size_t next = d.frame.Mark();
    EXPECT_TRUE(d.Blit(&dest.surface, &colour.surface, nullptr, {0, 0, 16, 4}, {0, 0, 16, 4}, &brush,
                       0xB8B8));
    const QvTest::XlStream colourStream = QvTest::ReadXlStream(d.frame.Since(next));
    const auto colourImages = QvTest::SentImages(colourStream);
    ASSERT_EQ(colourImages.size(), 1u);
    EXPECT_EQ(colourImages[0].begin->Number(98), 2) << "ColorDepth 8 bits";
}

TEST(RmBlitTest, MaskedBlitsAreTheirPassesAndAnswerTheirAnd)
{
    CTestSurface dest = Solid24(32, 32, 255, 255, 255);
    CTestSurface source = Solid24(8, 8, 0, 0, 200);
    CTestSurface copy = Solid24(8, 8, 0, 200, 0);
    CTestSurface mask = Solid24(8, 8, 0, 0, 0);
    RECTL target{4, 4, 12, 12}, area{0, 0, 8, 8};
    // The passes are read from the reports, in the order they were drawn.
    const auto rops = [](const CBlitDevice& d) {
        std::vector<ROP4> out;
        for (const BlitReportEntry& e : d.reports)
            out.push_back(e.rop4);
        return out;
    };
    {
        CBlitDevice d;
        // The last argument picks the method. With false there are three passes: XOR (0x66), an
        // AND with the inverted source (0x22), and XOR again. XORing the same picture twice gives
        // the destination back wherever the middle pass leaves it alone.
        EXPECT_EQ(DrawMaskedBlit(d.Pdev(), &dest.surface, &source.surface, &copy.surface,
                                 &mask.surface, nullptr, nullptr, nullptr, &target, &area, false),
                  1);
        EXPECT_EQ(rops(d), (std::vector<ROP4>{0x6666, 0x2222, 0x6666}));
    }
    {
        CBlitDevice d;
        // With true there are two passes, an OR (0xEE) and then an AND (0x88). The answer is 1
        // only if both succeed.
        EXPECT_EQ(DrawMaskedBlit(d.Pdev(), &dest.surface, &source.surface, &copy.surface,
                                 &mask.surface, nullptr, nullptr, nullptr, &target, &area, true),
                  1);
        EXPECT_EQ(rops(d), (std::vector<ROP4>{0xEEEE, 0x8888}));
    }
    {
        // The prepared copy cannot print (a palette without translation): the AND is 0, and the
        // passes before it still ran.
        CBlitDevice d;
        CTestSurface palette(BMF_8BPP, 8, 8, 8);
        EXPECT_EQ(DrawMaskedBlit(d.Pdev(), &dest.surface, &source.surface, &palette.surface,
                                 &mask.surface, nullptr, nullptr, nullptr, &target, &area, true),
                  0);
        // Only the first entry is checked, which leaves open whether the failing pass is reported.
        EXPECT_EQ(rops(d).front(), 0xEEEEu);
    }
}

TEST(RmBlitTest, ConstantAlphaIsACopyNothingOrAMesh)
{
    const auto blend = [](uint8_t op, uint8_t flags, uint8_t alpha, uint8_t format) {
        BLENDOBJ b{};
        b.BlendFunction = {op, flags, alpha, format};
        return b;
    };
    {
        CBlitDevice d;
        // 0xCA takes the source where the pattern is 1 and keeps the destination where it is 0,
        // which is what a mesh needs. The two extreme alphas replace it with a simpler ROP.
        ROP4 rop = 0xCACA;
        BLENDOBJ b = blend(AC_SRC_OVER, 0, 255, 0);
        const size_t mark = d.frame.Mark();
        EXPECT_EQ(PrepareConstantAlpha(d.Pdev(), &b, &rop), 1);
        // Full alpha is a plain source copy, 0xCC or 204, and the caller's ROP is changed to match
        // what was written.
        EXPECT_EQ(rop, 0xCCCCu);
        EXPECT_EQ(d.Since(mark), (std::vector<std::string>{"SetROP ROP3=204"}));
    }
    {
        CBlitDevice d;
        ROP4 rop = 0xCACA;
        BLENDOBJ b = blend(AC_SRC_OVER, 0, 0, 1);
        const size_t mark = d.frame.Mark();
        EXPECT_EQ(PrepareConstantAlpha(d.Pdev(), &b, &rop), 1);
        // At alpha 0 nothing of the source shows, so the ROP becomes 0xAA, the destination alone.
        // A format of 1 is accepted here as well as 0.
        EXPECT_EQ(rop, 0xAAAAu);
        EXPECT_EQ(d.Since(mark), (std::vector<std::string>{"SetROP ROP3=170"}));
    }
    {
        CBlitDevice d;
        ROP4 rop = 0xCACA;
        BLENDOBJ b = blend(AC_SRC_OVER, 0, 128, 0);
        // The mesh may need a pattern resolution of its own, so the value is noted here and
        // compared after the call.
        const uint64_t before = GetRmSettingValue(d.Pdev(), kRmSettingPatternResolution, kRmTypeUInt16);
        const size_t mark = d.frame.Mark();
        EXPECT_EQ(PrepareConstantAlpha(d.Pdev(), &b, &rop), 1);
        EXPECT_EQ(rop, 0xCACAu) << "the caller keeps its ROP";
        const std::vector<std::string> lines = d.Since(mark);
        ASSERT_FALSE(lines.empty());
        // 202 is 0xCA. It comes first, ahead of the transparency mode and the brush that holds the
        // mesh.
        EXPECT_EQ(lines[0], "SetROP ROP3=202");
        EXPECT_TRUE(Has(lines, "SetPaintTxMode")) << Joined(lines);
        EXPECT_TRUE(Has(lines, "SetBrushSource")) << Joined(lines);
        EXPECT_EQ(GetRmSettingValue(d.Pdev(), kRmSettingPatternResolution, kRmTypeUInt16), before)
            << "the pattern resolution comes back";
    }
    // What it does not handle falls back without a byte written.
    for (BLENDOBJ b : {blend(1, 0, 128, 0), blend(AC_SRC_OVER, 1, 128, 0),
                       blend(AC_SRC_OVER, 0, 128, 2)}) {
        CBlitDevice d;
        ROP4 rop = 0xCACA;
        const size_t mark = d.frame.Mark();
        // An answer of 0 tells the caller to blend another way, so any bytes already written would
        // disturb that drawing. The three cases differ from a good request in operation, flags and
        // format in turn.
        EXPECT_EQ(PrepareConstantAlpha(d.Pdev(), &b, &rop), 0);
        EXPECT_TRUE(d.Since(mark).empty());
    }
    ROP4 rop = 0xCACA;
    BLENDOBJ b = blend(AC_SRC_OVER, 0, 128, 0);
    SetLastError(0);
    EXPECT_EQ(PrepareConstantAlpha(nullptr, &b, &rop), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(RmBlitTest, PhotosAboveTheTargetResolutionAreSentReduced)
{
    // 200 x 100 pixels drawn 60 x 30 device pixels at 600 dpi, for 300 dpi: 30 x 15.
    CBlitDevice d(1);
    CTestSurface dest = Solid24(8, 8, 255, 255, 255);
    CTestSurface source = Solid24(200, 100, 40, 80, 120);
    const size_t mark = d.frame.Mark();
    EXPECT_TRUE(d.Blit(&dest.surface, &source.surface, nullptr, {0, 0, 60, 30}, {0, 0, 200, 100},
                       nullptr, 0xCCCC));
    ASSERT_EQ(d.reports.size(), 1u);
    // 60 device pixels at 600 dpi are a tenth of an inch, which at 300 dpi needs 30 pixels. The
    // height goes the same way, from 30 to 15.
    EXPECT_EQ(d.reports[0].reduced.cx, 30);
    EXPECT_EQ(d.reports[0].reduced.cy, 15);
    const QvTest::XlStream stream = QvTest::ReadXlStream(d.frame.Since(mark));
    const auto images = QvTest::SentImages(stream);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].begin->Number(108), 30) << "SourceWidth";
    EXPECT_EQ(images[0].begin->Number(107), 15) << "SourceHeight";
    // A row of 30 pixels takes 90 bytes. The source is one flat colour, so reducing it must not
    // change any value.
    const auto rows = QvTest::DecodeImageRows(images[0], 30 * 3);
    ASSERT_TRUE(rows);
    EXPECT_EQ((*rows)[0], 120) << "red first, the colour kept";
    // The surface holds 40, 80, 120 as blue, green, red, and the stream wants red first, so blue
    // ends up third.
    EXPECT_EQ((*rows)[2], 40);

}

TEST(RmBlitTest, OnlySourceCopiesAreReduced)
{
    CTestSurface dest = Solid24(8, 8, 255, 255, 255);
    CTestSurface source = Solid24(200, 100, 40, 80, 120);
    // Reduction is switched on here too, with the same sizes as in the test above, so the ROP is
    // the only thing that can keep the image whole.
    CBlitDevice other(1);
    const size_t next = other.frame.Mark();
    EXPECT_TRUE(other.Blit(&dest.surface, &source.surface, nullptr, {0, 0, 60, 30},
                           {0, 0, 200, 100}, nullptr, 0x6666));
    const QvTest::XlStream fullStream = QvTest::ReadXlStream(other.frame.Since(next));
    const auto full = QvTest::SentImages(fullStream);
    ASSERT_EQ(full.size(), 1u);
    // An XOR depends on the exact source pixels, so all 200 columns are sent.
    EXPECT_EQ(full[0].begin->Number(108), 200);
}

} // namespace
