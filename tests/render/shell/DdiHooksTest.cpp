// The graphics hooks: argument checks, what they hand the engine, the font queries from the
// device-font table, the blends as masked blits with their temporary surfaces, the trace of each
// call, and a document drawn through them under the emulated core.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

#include "render/base/COemPDEV.h"
#include "render/shell/DdiHooks.h"
#include "render/device/DeviceFonts.h"
#include "render/shell/MaskedBlits.h"
#include "render/base/RmTraceLog.h"
#include "render/shell/RmModule.h"
#include "tests/render/RendplugHarness.h"
#include "tests/render/shell/HookDevice.h"
#include "tests/support/PclInterpreter.h"
#include "tests/support/TestFiles.h"
#include "tools/sample/SamplePrinter.h"
#include "platform/WinEng.h"
#include "platform/WinGdi.h"
#include "platform/WinIni.h"
#include "platform/emu/EmuRender.h"
#include "platform/emu/EmuSpooler.h"
#include "platform/emu/EmuSystem.h"

namespace {

using namespace Qvpf;
using QvTest::BitmapOver;
using QvTest::CHookDevice;

// Finds a hook by its index in the full table, the one for listed hosts. The caller must name the
// function type that belongs to the index, as nothing checks the cast. A missing index is recorded
// as a failure and gives null, which the caller would then call.
template <class F>
F Hook(ULONG index)
{
    for (const DRVFN& fn : HookTable(true))
        if (fn.iFunc == index)
            return FromPfn<F>(fn.pfn);
    ADD_FAILURE() << "no hook " << index;
    return nullptr;
}

// 4x2 32-bit pixels the test can look at.
struct CPixels
{
    // The surface points at this array, so a copied object would still draw into the bits of the
    // one it was copied from. Four pixels of 4 bytes give the row step of 16.
    uint32_t bits[8];
    SURFOBJ so;
    explicit CPixels(uint32_t fill) : so(BitmapOver(bits, 4, 2, BMF_32BPP, 16))
    {
        std::fill(std::begin(bits), std::end(bits), fill);
    }
};

TEST(DdiHooksTest, ArgumentChecksFailWithInvalidParameter)
{
    CHookDevice device;
    SURFOBJ* so = &device.surface;
    RECTL rect{0, 0, 4, 4};
    PATHOBJ path{};
    LINEATTRS cosmetic{};
    LINEATTRS geometric{};
    // A geometric line has its width in world units and so needs a transform. The cosmetic one
    // above does not, which is why it can be passed without one.
    geometric.fl = LA_GEOMETRIC;
    CHookDevice broken;
    // The opening mark is cleared and the rest of the device left as it was, so only the check of
    // the device itself can refuse it.
    broken.pdev.magic = 0;
    const auto bitBlt = Hook<PFN_DrvBitBlt>(INDEX_DrvBitBlt);
    const auto copyBits = Hook<PFN_DrvCopyBits>(INDEX_DrvCopyBits);
    const auto stretch = Hook<PFN_DrvStretchBlt>(INDEX_DrvStretchBlt);
    const auto stretchRop = Hook<PFN_DrvStretchBltROP>(INDEX_DrvStretchBltROP);
    const auto stroke = Hook<PFN_DrvStrokePath>(INDEX_DrvStrokePath);
    const auto fill = Hook<PFN_DrvFillPath>(INDEX_DrvFillPath);
    const auto strokeFill = Hook<PFN_DrvStrokeAndFillPath>(INDEX_DrvStrokeAndFillPath);
    const auto textOut = Hook<PFN_DrvTextOut>(INDEX_DrvTextOut);
    // A plain bitmap with no device behind it. With one on each side of a copy, neither surface
    // leads to a device.
    SURFOBJ bitmap{};
    bitmap.iType = STYPE_BITMAP;
    // The lambdas hold the surfaces and rectangles above by reference, so they may run only within
    // this test. Each call leaves out or spoils one thing that its hook needs. The arguments that
    // stay null in the other places are therefore not what makes it fail.
    const struct
    {
        const char* call;
        std::function<BOOL()> run;
    } cases[] = {
        {"BitBlt without a target",
         [&] {
             return bitBlt(nullptr, nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr,
                           nullptr, nullptr, 0xCCCC);
         }},
        {"BitBlt without a rectangle",
         [&] {
             return bitBlt(so, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, 0xCCCC);
         }},
        {"BitBlt on a broken device",
         [&] {
             return bitBlt(&broken.surface, nullptr, nullptr, nullptr, nullptr, &rect, nullptr,
                           nullptr, nullptr, nullptr, 0xF0F0);
         }},
        {"CopyBits without a source",
         [&] { return copyBits(so, nullptr, nullptr, nullptr, &rect, nullptr); }},
        {"CopyBits between bitmaps",
         [&] { return copyBits(&bitmap, &bitmap, nullptr, nullptr, &rect, nullptr); }},
        {"StretchBlt without a source rectangle",
         [&] {
             return stretch(so, &bitmap, nullptr, nullptr, nullptr, nullptr, nullptr, &rect,
                            nullptr, nullptr, COLORONCOLOR);
         }},
        {"StretchBlt without a destination rectangle",
         [&] {
             return stretch(so, &bitmap, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            &rect, nullptr, COLORONCOLOR);
         }},
        {"StretchBltROP without a source rectangle",
         [&] {
             return stretchRop(so, &bitmap, nullptr, nullptr, nullptr, nullptr, nullptr, &rect,
                               nullptr, nullptr, COLORONCOLOR, nullptr, 0xCCCC);
         }},
        {"StrokePath without line attributes",
         [&] { return stroke(so, &path, nullptr, nullptr, nullptr, nullptr, nullptr, 0x0D0D); }},
        {"StrokePath of a geometric line without a transform",
         [&] { return stroke(so, &path, nullptr, nullptr, nullptr, nullptr, &geometric, 0x0D0D); }},
        {"FillPath without a path",
         [&] { return fill(so, nullptr, nullptr, nullptr, nullptr, 0x0D0D, FP_ALTERNATEMODE); }},
        {"StrokeAndFillPath without a surface",
         [&] {
             return strokeFill(nullptr, &path, nullptr, nullptr, nullptr, &cosmetic, nullptr,
                               nullptr, 0x0D0D, FP_WINDINGMODE);
         }},
        {"TextOut on a broken device",
         [&] {
             return textOut(&broken.surface, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, 0x0D0D);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        // Cleared before each call, since an error left by the row before would hide a hook that
        // fails without setting one.
        SetLastError(0);
        EXPECT_EQ(c.run(), FALSE);
        EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
    }
    // A device without a started document draws nothing and says so.
    EXPECT_EQ(bitBlt(so, nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, nullptr,
                     nullptr, 0xF0F0),
              FALSE);
    // The cosmetic line without a transform gets past the argument check that stopped the
    // geometric one, and fails only because no document has been started.
    EXPECT_EQ(stroke(so, &path, nullptr, nullptr, nullptr, nullptr, &cosmetic, 0x0D0D), FALSE);
}

TEST(DdiHooksTest, WhatTheEngineDrawsIsReportedDrawn)
{
    CHookDevice device;
    // A copy from the device is erased with all bits set: the device keeps no bits.
    CPixels dest(0x123456);
    // Two pixels of the top row. The other six keep their colour, which shows that the erase stays
    // within the rectangle.
    RECTL corner{0, 0, 2, 1};
    POINTL origin{0, 0};
    ASSERT_EQ(Hook<PFN_DrvCopyBits>(INDEX_DrvCopyBits)(&dest.so, &device.surface, nullptr, nullptr,
                                                       &corner, &origin),
              TRUE);
    EXPECT_EQ(std::vector<uint32_t>(dest.bits, dest.bits + 8),
              (std::vector<uint32_t>{0xFFFFFFFF, 0xFFFFFFFF, 0x123456, 0x123456, 0x123456, 0x123456,
                                     0x123456, 0x123456}));
    // The engine's own answers to calls it cannot draw do not reach the core.
    EXPECT_EQ(Hook<PFN_DrvPlgBlt>(INDEX_DrvPlgBlt)(&device.surface, nullptr, nullptr, nullptr,
                                                   nullptr, nullptr, nullptr, nullptr, nullptr,
                                                   nullptr, 0),
              TRUE);
    // Even without a surface to draw on the answer is TRUE: the result of the engine is dropped
    // and not passed on.
    EXPECT_EQ(Hook<PFN_DrvLineTo>(INDEX_DrvLineTo)(nullptr, nullptr, nullptr, 0, 0, 1, 1, nullptr,
                                                   0x0D0D),
              TRUE);
    EXPECT_EQ(Hook<PFN_DrvGradientFill>(INDEX_DrvGradientFill)(&device.surface, nullptr, nullptr,
                                                               nullptr, 0, nullptr, 0, nullptr,
                                                               nullptr, GRADIENT_FILL_RECT_H),
              TRUE);
    // The glyph mode needs neither a device nor a font, and the answer is the same constant for
    // both.
    EXPECT_EQ(Hook<PFN_DrvGetGlyphMode>(INDEX_DrvGetGlyphMode)(nullptr, nullptr),
              ULONG{FO_GLYPHBITS});
}

// The blends of a job whose transparency method leaves them out draw nothing; with it, what the
// render module cannot draw the engine does.
TEST(DdiHooksTest, BlendsFollowTheTransparencyMethod)
{
    const auto alpha = Hook<PFN_DrvAlphaBlend>(INDEX_DrvAlphaBlend);
    const auto transparent = Hook<PFN_DrvTransparentBlt>(INDEX_DrvTransparentBlt);
    // The code works as two bits: 1 lets the alpha blend through, 2 the transparent blit, and 3
    // both. The type numbers do not follow that order: Type2 is code 3 and Type3 is code 2.
    const struct
    {
        const char* method;
        int16_t code;
        bool alphaDrawn, transparentDrawn;
    } cases[] = {
        {"Type4", 0, false, false},
        {"Type1", 1, true, false},
        {"Type3", 2, false, true},
        {"Type2", 3, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        CHookDevice device;
        // Set directly on the device, so the method names in the table serve only to label a
        // failure.
        device.pdev.jobOptions.transparencyMethod = c.code;
        // The destination is a bitmap of the device, so the engine's fall-back shows in it.
        CPixels dest(0xFFFFFF);
        dest.so.dhpdev = device.Dhpdev();
        CPixels source(0x000000);
        RECTL rect{0, 0, 4, 2};
        // A constant alpha of 255 without source alpha makes the blend a plain copy, so a drawn
        // pixel turns from white to exactly 0.
        BLENDOBJ constant{{AC_SRC_OVER, 0, 255, 0}};
        // The answer is TRUE in each of the four rows, drawn or not, so only the pixel can tell
        // the cases apart.
        EXPECT_EQ(alpha(&dest.so, &source.so, nullptr, nullptr, &rect, &rect, &constant), TRUE);
        EXPECT_EQ(dest.bits[0] == 0, c.alphaDrawn);
        // Whitened again, or the black left by the alpha blend would pass for a drawn transparent
        // blit.
        std::fill(std::begin(dest.bits), std::end(dest.bits), 0xFFFFFF);
        source.bits[1] = 0x00FF00; // the transparent colour
        EXPECT_EQ(transparent(&dest.so, &source.so, nullptr, nullptr, &rect, &rect, 0x00FF00, 0),
                  TRUE);
        EXPECT_EQ(dest.bits[0] == 0, c.transparentDrawn);
        // This pixel has the transparent colour in the source, so it stays white whether the blit
        // draws or not.
        EXPECT_EQ(dest.bits[1], 0xFFFFFFu);
        // Without a source rectangle nothing is drawn, by the engine either.
        std::fill(std::begin(dest.bits), std::end(dest.bits), 0xFFFFFF);
        // The null source rectangle is tried with each method, including those that let the blend
        // through, and the pixel checked below must stay white.
        EXPECT_EQ(alpha(&dest.so, &source.so, nullptr, nullptr, &rect, nullptr, &constant), TRUE);
        EXPECT_EQ(transparent(&dest.so, &source.so, nullptr, nullptr, &rect, nullptr, 0, 0), TRUE);
        EXPECT_EQ(dest.bits[0], 0xFFFFFFu);
    }
}

TEST(MaskedBlitsTest, WhiteIsFoundOnlyWhereItTranslatesToWhite)
{
    // A driver-made table: 16-bit 0x7FFF and 32-bit 0xFFFFFF00 are the only whites.
    std::vector<ULONG> table(0x10000, 0);
    table[0x7FFF] = 0xFFFFFF;
    XLATEOBJ to16{0, XO_TABLE, 0, 0, 0x10000, table.data()};
    // The same table cut to its first entry, which is black, so no index in it leads to white.
    XLATEOBJ none{0, XO_TABLE, 0, 0, 1, table.data()};
    // With no translation, 24 and 32-bit pixels are colours already and white is 0xFFFFFF. A
    // 16-bit value says nothing about its colour without a table. Once a table is given it
    // decides, so the deep formats also have no white with the black one.
    const struct
    {
        ULONG format;
        XLATEOBJ* xlate;
        ULONG white;
    } cases[] = {
        {BMF_16BPP, nullptr, kNoWhiteIndex}, {BMF_16BPP, &to16, 0x7FFF},
        {BMF_16BPP, &none, kNoWhiteIndex},   {BMF_24BPP, nullptr, 0xFFFFFF},
        {BMF_24BPP, &none, kNoWhiteIndex},   {BMF_32BPP, nullptr, 0xFFFFFF},
        {BMF_32BPP, &none, kNoWhiteIndex},   {BMF_8BPP, nullptr, kNoWhiteIndex},
        {BMF_8BPP, &none, kNoWhiteIndex},    {BMF_4RLE, nullptr, kNoWhiteIndex},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        EXPECT_EQ(FindWhiteIndex(c.format, c.xlate), c.white);
    }
}

TEST(MaskedBlitsTest, MasksHideWhatDoesNotShow)
{
    // A bottom-up 3x2 32-bit source in rows of 16 bytes: alpha 0x7F hides, 0x80 shows.
    uint32_t bits[8] = {0x80000001, 0x7F000002, 0xFF000003, 0,
                        0x00000004, 0xFFFFFFFF, 0x80FFFFFF, 0};
    // The first scan line is the second row in memory, 16 bytes in, and the step goes back. pvBits
    // and cjBits then have to describe the whole buffer of 32 bytes, since Make refuses a source
    // whose rows lie outside its bits.
    SURFOBJ source = BitmapOver(bits + 4, 3, 2, BMF_32BPP, -16);
    source.pvBits = bits;
    source.cjBits = sizeof(bits);
    {
        CMaskedBlitSurfaces temps;
        ASSERT_TRUE(temps.Make(source));
        // Three mask bits fit in one byte, and the rows of the mask are not padded beyond that.
        EXPECT_EQ(temps.Mask()->lDelta, 1);
        // Two entries, one for each value of a mask bit, with white for a set bit.
        EXPECT_EQ(temps.MonoXlate()->cEntries, 2u);
        EXPECT_EQ(temps.MonoXlate()->pulXlate[1], 0xFFFFFFu);
        // Has two effects: it clears the mask bit of each pixel whose alpha is below 0x80, and it
        // overwrites that pixel in the copy with the white passed in.
        temps.BuildAlphaMask(0xFFFFFF);
        // The rows are listed as seen, so the first is the second row in memory: alpha 0x00 hides,
        // 0xFF and 0x80 show. In the lower row 0x7F000002 is the hidden one and reads 0xFFFFFF in
        // the copy, while its neighbours keep their value with the alpha byte.
        const bool shown[2][3] = {{false, true, true}, {true, false, true}};
        const uint32_t copied[2][3] = {{0xFFFFFF, 0xFFFFFFFF, 0x80FFFFFF},
                                       {0x80000001, 0xFFFFFF, 0xFF000003}};
        for (LONG y = 0; y < 2; ++y)
            for (LONG x = 0; x < 3; ++x) {
                SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
                EXPECT_EQ(temps.MaskBit(x, y), shown[y][x]);
                EXPECT_EQ(temps.CopyPixel(x, y), copied[y][x]);
            }
        // This is the pixel that was whitened, so the change must have gone to the copy alone.
        EXPECT_EQ(bits[1], 0x7F000002u) << "the source keeps its bits";
    }
    {
        // Without a white that translates the mask is still built and the copy keeps colours.
        CMaskedBlitSurfaces temps;
        ASSERT_TRUE(temps.Make(source));
        // The key is the last pixel of the lower row. It is masked, but without a white to write
        // it keeps 0xFF000003 in the copy.
        temps.BuildTransparencyMask(0xFF000003, kNoWhiteIndex);
        EXPECT_FALSE(temps.MaskBit(2, 1));
        // This pixel has alpha 0x7F and was hidden by the alpha mask above. Here only a match with
        // the key hides, so it shows.
        EXPECT_TRUE(temps.MaskBit(1, 1));
        EXPECT_EQ(temps.CopyPixel(2, 1), 0xFF000003u);
    }
    // 4-bit pixels are compared and whitened nibble by nibble.
    uint8_t nibbles[4] = {0x12, 0x21, 0, 0};
    SURFOBJ fourBit = BitmapOver(nibbles, 4, 1, BMF_4BPP, 4);
    CMaskedBlitSurfaces temps;
    ASSERT_TRUE(temps.Make(fourBit));
    temps.BuildTransparencyMask(2, 0xF);
    EXPECT_EQ(temps.CopyPixel(0, 0), 1u);
    EXPECT_EQ(temps.CopyPixel(1, 0), 0xFu);
    EXPECT_EQ(temps.CopyPixel(2, 0), 0xFu);
    EXPECT_FALSE(temps.MaskBit(1, 0));
    EXPECT_TRUE(temps.MaskBit(3, 0));
    // A source whose rows run outside its bits gets no copy.
    SURFOBJ lying = BitmapOver(nibbles, 4, 3, BMF_4BPP, 4);
    // Three rows of 4 bytes need 12, but the surface admits to only 4, so Make must refuse before
    // it reads the rows.
    lying.cjBits = 4;
    EXPECT_FALSE(CMaskedBlitSurfaces().Make(lying));
}

// The font queries of the sample's two device fonts through the hooks.
class FontQueryTest : public testing::Test
{
protected:
    // The two fonts are asserted here because the tests treat faces 1 and 2 as offered and 3 as
    // the first one past the end.
    void SetUp() override
    {
        ASSERT_TRUE(m_plugin.Loaded());
        m_device = m_plugin.NewDevice();
        ASSERT_EQ(m_plugin.Enable(*m_device), S_OK);
        ASSERT_EQ(m_device->dev.cFonts, 2u);
    }
    // TearDown runs even when an assertion in SetUp stopped it early, so there may be no device to
    // disable yet.
    void TearDown() override
    {
        if (m_device) {
            EXPECT_EQ(m_plugin.Disable(*m_device), S_OK);
        }
    }
    // The hooks are handed the address of the DEVOBJ as their device handle, not that of the
    // render device.
    DHPDEV Dhpdev() { return reinterpret_cast<DHPDEV>(&m_device->devobj); }
    // The render device behind the same DEVOBJ, for comparing a hook's answer with the tables it
    // is drawn from. It is valid only between the enable in SetUp and the disable in TearDown.
    RmPdev* Render() { return QvTest::CRendplug::OemPdev(*m_device)->RenderPdev(); }

    // Declared before the device so that it is destroyed after it, since the device was made by
    // this plug-in.
    QvTest::CRendplug m_plugin{QvTest::EPluginSource::InProcess};
    std::unique_ptr<QvTest::CTestDevice> m_device;
};

TEST_F(FontQueryTest, FontsAndTreesOfOfferedFacesOnly)
{
    const auto queryFont = Hook<PFN_DrvQueryFont>(INDEX_DrvQueryFont);
    const auto queryTree = Hook<PFN_DrvQueryFontTree>(INDEX_DrvQueryFontTree);
    for (ULONG face : {1u, 2u}) {
        SCOPED_TRACE(face);
        // A mark that the hook must replace: the id is 0 after a good query and after a refused
        // one.
        ULONG_PTR id = 7;
        // Faces count from 1 in the hooks and in GetFontGlyphSet, but from 0 in DeviceFontMetrics,
        // hence the face - 1.
        EXPECT_EQ(queryFont(Dhpdev(), 0, face, &id), DeviceFontMetrics(Render(), face - 1));
        EXPECT_EQ(id, 0u);
        EXPECT_EQ(queryTree(Dhpdev(), 0, face, QFT_GLYPHSET, &id), GetFontGlyphSet(Render(), face));
        // The comparison above would also hold if both sides were null, so the answer is checked
        // once more on its own.
        EXPECT_NE(queryTree(Dhpdev(), 0, face, QFT_GLYPHSET, &id), nullptr);
    }
    // The values just outside the valid range of 1 to 2.
    for (ULONG face : {0u, 3u}) {
        SCOPED_TRACE(face);
        ULONG_PTR id = 7;
        SetLastError(0);
        EXPECT_EQ(queryFont(Dhpdev(), 0, face, &id), nullptr);
        EXPECT_EQ(id, 0u);
        EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
        SetLastError(0);
        EXPECT_EQ(queryTree(Dhpdev(), 0, face, QFT_GLYPHSET, &id), nullptr);
        EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
    }
    ULONG_PTR id = 0;
    SetLastError(0);
    EXPECT_EQ(queryTree(Dhpdev(), 0, 1, QFT_LIGATURES, &id), nullptr);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
    // Kerning pairs are the record's table when it has pairs.
    for (ULONG face : {1u, 2u}) {
        // The offset of the pairs counts in bytes from the start of the record, hence the cast to
        // BYTE below. A record with no pairs gives null, whatever its offset says.
        const DevFontRecord* record = Render()->deviceFonts[face - 1];
        const PVOID pairs = queryTree(Dhpdev(), 0, face, QFT_KERNPAIRS, &id);
        if (record->kerningPairs == 0)
            EXPECT_EQ(pairs, nullptr);
        else
            EXPECT_EQ(pairs, reinterpret_cast<const BYTE*>(record) + record->kerningOffset);
    }
    // A device without its font table answers nothing, without an error.
    auto table = std::move(Render()->deviceFonts);
    SetLastError(0);
    EXPECT_EQ(queryFont(Dhpdev(), 0, 1, &id), nullptr);
    EXPECT_EQ(GetLastError(), 0u);
    Render()->deviceFonts = std::move(table);
}

TEST_F(FontQueryTest, AdvanceWidthsAreRoundedTwentyEightFourValues)
{
    const auto widths = Hook<PFN_DrvQueryAdvanceWidths>(INDEX_DrvQueryAdvanceWidths);
    // The last handle stands for a glyph without a width of its own, which gets the font's
    // average: 527 for Helvetica.
    HGLYPH glyphs[] = {'A', 'i', ' ', 0xFFFF};
    // Courier's 600 units and Helvetica's own widths (667, 222, 278 and the average 527 for
    // these handles), scaled by the transform's length of (4096, 0): pixels in 28.4, rounded to
    // whole pixels.
    const struct
    {
        ULONG face;
        double ppem; // 1000: the notional units as they are (scale 4096)
        uint16_t widths[4];
    } cases[] = {
        {2, 1000, {9600, 9600, 9600, 9600}},
        {1, 1000, {10672, 3552, 4448, 8432}},
        {1, 100, {1072, 352, 448, 848}}, // scale 410: 66.8, 22.2, 27.8 and 52.7 pixels
        {2, 24, {224, 224, 224, 224}},   // scale 98: 14.4 pixels, 14 whole
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "face " << c.face << " at " << c.ppem);
        // The same size is used in both directions, so the scale does not depend on which axis is
        // taken.
        const auto font = QvEmu::MakeDeviceFontObject(c.face, c.ppem, c.ppem);
        uint16_t out[4] = {};
        ASSERT_EQ(widths(Dhpdev(), font.get(), QAW_GETWIDTHS, glyphs, out, 4), TRUE);
        EXPECT_EQ(std::vector<uint16_t>(out, out + 4),
                  std::vector<uint16_t>(c.widths, c.widths + 4));
    }
    const auto font = QvEmu::MakeDeviceFontObject(1, 100, 100);
    // Filled with marks, so a call that asks for no glyphs can be seen to leave the buffer alone.
    uint16_t out[4] = {1, 2, 3, 4};
    EXPECT_EQ(widths(Dhpdev(), font.get(), QAW_GETWIDTHS, glyphs, out, 0), TRUE);
    EXPECT_EQ(out[0], 1) << "no glyphs, nothing written";
    const auto face3 = QvEmu::MakeDeviceFontObject(3, 100, 100);
    // Each row has one bad argument. The face 3 font is a valid object that names a font the
    // device does not offer, so it is refused in the same way as a missing one.
    const struct
    {
        const char* name;
        FONTOBJ* font;
        ULONG mode;
        HGLYPH* glyphs;
        PVOID out;
    } failures[] = {
        {"mode 2", font.get(), 2, glyphs, out},
        {"no font", nullptr, QAW_GETWIDTHS, glyphs, out},
        {"no glyphs", font.get(), QAW_GETWIDTHS, nullptr, out},
        {"no widths", font.get(), QAW_GETEASYWIDTHS, glyphs, nullptr},
        {"face 3", face3.get(), QAW_GETWIDTHS, glyphs, out},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        SetLastError(0);
        EXPECT_EQ(widths(Dhpdev(), f.font, f.mode, f.glyphs, f.out, 4), FALSE);
        EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
    }
}

// The trace log has each hook's entry, result and time; the engine's fall-backs are not traced.
TEST(DdiHooksTraceTest, EachHookTracesItsNameAndAnswer)
{
    constexpr char16_t kLog[] = u"C:\\DEBUG_LOG\\WIN2000\\DDI_UM_TRACE_LOG.txt";
    ASSERT_NE(QvTest::AttachInProcess(u"C:\\Plugin\\rendplug.dll"), nullptr);
    {
        QvTest::CRendplug plugin(QvTest::EPluginSource::InProcess);
        ASSERT_TRUE(plugin.Loaded());
        auto device = plugin.NewDevice();
        ASSERT_EQ(plugin.Enable(*device), S_OK);
        const std::u16string cfg = QvEmu::DriverFolder() + u"\\QVVantorC7.cfg";
        // A section is a list of strings closed by an empty one, so the written \0 and the
        // literal's own terminator are both needed.
        ASSERT_TRUE(WritePrivateProfileSectionW(u"LOG", u"Log=3\0", cfg.c_str()));
        // The section was written after the device had been enabled, so the trace state is cleared
        // and the settings loaded again before the hooks are called.
        ResetTraceState();
        ASSERT_EQ(LoadTraceConfig(plugin.Printer()), 1);
        const auto dhpdev = reinterpret_cast<DHPDEV>(&device->devobj);
        ULONG_PTR id = 0;
        EXPECT_EQ(Hook<PFN_DrvBitBlt>(INDEX_DrvBitBlt)(nullptr, nullptr, nullptr, nullptr, nullptr,
                                                       nullptr, nullptr, nullptr, nullptr, nullptr,
                                                       0xCCCC),
                  FALSE);
        EXPECT_EQ(
            Hook<PFN_DrvQueryFontTree>(INDEX_DrvQueryFontTree)(dhpdev, 0, 1, QFT_LIGATURES, &id),
            nullptr);
        EXPECT_EQ(Hook<PFN_DrvGetGlyphMode>(INDEX_DrvGetGlyphMode)(dhpdev, nullptr), 1u);
        EXPECT_EQ(Hook<PFN_DrvLineTo>(INDEX_DrvLineTo)(nullptr, nullptr, nullptr, 0, 0, 1, 1,
                                                       nullptr, 0x0D0D),
                  TRUE);
        // The hook answers TRUE here, but the log is expected to show 0: what is traced is the
        // render module's own answer, not the one handed to the caller.
        EXPECT_EQ(Hook<PFN_DrvAlphaBlend>(INDEX_DrvAlphaBlend)(nullptr, nullptr, nullptr, nullptr,
                                                               nullptr, nullptr, nullptr),
                  TRUE);
        // An empty list removes the keys from the section, so the tracing does not stay switched
        // on for later tests.
        ASSERT_TRUE(WritePrivateProfileSectionW(u"LOG", u"\0", cfg.c_str()));
        EXPECT_EQ(plugin.Disable(*device), S_OK);
    }
    RmProcessDetach();
    const std::string log = QvTest::ReadHostFile(kLog);
    // Each fragment has to be found as one unbroken piece, so nothing else may be logged between
    // an entry line and its result. The time itself differs from run to run, and the fragments
    // stop before it.
    for (const char* lines : {
             "IN <<DrvBitBlt\nOUT>>DrvBitBlt RetValue = 0\nOUT>>DrvBitBlt -> Calling Time",
             "IN <<DrvQueryFontTree\nIN <<Font Face = 1\nIN <<Invalid iMode: 1\n"
             "OUT>>DrvQueryFontTree RetValue = 0x00000000\nOUT>>DrvQueryFontTree -> Calling Time",
             "IN <<DrvGetGlyphMode\nOUT>>DrvGetGlyphMode RetValue = 1\n",
             "IN <<DrvAlphaBlend\nOUT>>DrvAlphaBlend RetValue = 0\n",
         })
        EXPECT_NE(log.find(lines), std::string::npos) << lines << "\nin\n" << log;
    // The line was drawn through its hook above and answered TRUE, yet it must leave no trace, as
    // that hook only hands on to the engine.
    EXPECT_EQ(log.find("DrvLineTo"), std::string::npos);
}

// A page drawn through every kind of hook of a listed host's full table, in a job whose
// transparency method takes both blends: each hook the core calls answers TRUE, the engine draws
// the lines and gradients, and the job prints.
TEST(DdiHooksJobTest, APageDrawnThroughTheHooksPrints)
{
    // The long text is there to hit the default of this one feature, since a bare "*DefaultOption:
    // None" would not say which feature is meant. Only the last word changes, from None to Type2,
    // the method that lets both blends through.
    const auto folder = QvTest::SampleVariant(
        {{"*Feature: TransparentProcessMethod\n{\n    *OEMDataType: TEMPORARY\n    *DataType: "
          "BYTE\n    *InputType: PickOne\n    *DefaultOption: None",
          "*Feature: TransparentProcessMethod\n{\n    *OEMDataType: TEMPORARY\n    *DataType: "
          "BYTE\n    *InputType: PickOne\n    *DefaultOption: Type2"}});
    ASSERT_EQ(QvSample::InstallSamplePrinter(folder), 0u);
    // Set before the device context is made, because the host program decides the hook table when
    // the driver is enabled.
    QvEmu::SetCommandLine(u"\"C:\\Program Files\\Microsoft Office\\POWERPNT.EXE\" /p deck.pptx");
    HDC dc =
        CreateDCW(u"WINSPOOL", std::u16string(QvSample::kPrinterName).c_str(), nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOW info{sizeof(DOCINFOW), u"Hooks", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &info), 0);
    ASSERT_GT(StartPage(dc), 0);
    // Cleared after the page has started, so the calls checked below are only those made by the
    // drawing.
    QvEmu::ClearRenderRecord();

    HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(0, 0, 255));
    HGDIOBJ old = SelectObject(dc, hatch);
    EXPECT_TRUE(Rectangle(dc, 100, 100, 600, 400));
    // A brush cannot be deleted while it is selected, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(hatch);
    EXPECT_TRUE(PatBlt(dc, 700, 100, 200, 200, BLACKNESS));
    EXPECT_TRUE(TextOutW(dc, 100, 500, u"Hooks", 5));
    EXPECT_TRUE(MoveToEx(dc, 100, 800, nullptr));
    EXPECT_TRUE(LineTo(dc, 900, 900));
    TRIVERTEX vertices[2] = {{100, 1000, 0, 0, 0, 0}, {900, 1100, 0xFF00, 0xFF00, 0xFF00, 0}};
    GRADIENT_RECT mesh{0, 1};
    EXPECT_TRUE(GdiGradientFill(dc, vertices, 2, &mesh, 1, GRADIENT_FILL_RECT_H));
    // A 4x4 32-bit picture, half of it transparent, half of it see-through.
    uint32_t pixels[16];
    // The upper two rows are opaque green and the lower two are red with alpha 0. The source alpha
    // hides the lower half in the first blend, and the colour key RGB(255, 0, 0) hides the same
    // half in the transparent blit.
    for (int i = 0; i < 16; ++i)
        pixels[i] = i < 8 ? 0xFF00FF00u : 0x00FF0000u;
    BITMAPINFO bmi{};
    // The negative height makes the picture top-down, so pixels[0] is the upper left one. The DIB
    // section uses the same header, which is why the array can be copied into it as it is.
    bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), 4, -4, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    EXPECT_EQ(
        StretchDIBits(dc, 100, 1200, 400, 400, 0, 0, 4, 4, pixels, &bmi, DIB_RGB_COLORS, SRCCOPY),
        4);
    HDC memory = CreateCompatibleDC(dc);
    void* bits = nullptr;
    HBITMAP picture = CreateDIBSection(memory, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(picture, nullptr);
    std::memcpy(bits, pixels, sizeof(pixels));
    HGDIOBJ oldPicture = SelectObject(memory, picture);
    EXPECT_TRUE(GdiAlphaBlend(dc, 600, 1200, 400, 400, memory, 0, 0, 4, 4,
                              {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}));
    // A constant alpha of 128 without source alpha, so this blend takes a different path through
    // the options than the one before it.
    EXPECT_TRUE(
        GdiAlphaBlend(dc, 1100, 1200, 400, 400, memory, 0, 0, 4, 4, {AC_SRC_OVER, 0, 128, 0}));
    EXPECT_TRUE(GdiTransparentBlt(dc, 1600, 1200, 400, 400, memory, 0, 0, 4, 4, RGB(255, 0, 0)));
    // The upper left, upper right and lower left corners. They form a skewed shape, which a plain
    // stretch could not draw, so the call has to arrive as a parallelogram blit.
    const POINT corners[3] = {{100, 1700}, {500, 1750}, {80, 2100}};
    EXPECT_TRUE(PlgBlt(dc, corners, memory, 0, 0, 4, 4, nullptr, 0, 0));
    SelectObject(memory, oldPicture);
    DeleteObject(picture);
    DeleteDC(memory);

    // Both records are copied before the page ends, so calls made while it is closed are not
    // counted among the drawing hooks.
    const std::vector<QvEmu::CPluginCall> calls = QvEmu::PluginCalls();
    const std::vector<QvEmu::CEngineCall> engine = QvEmu::EngineCalls();
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    QvEmu::SetCommandLine({});
    // The job file is read before the plain sample printer is installed again. Restoring the
    // printer and the command line comes ahead of the checks, so a failing check does not leave
    // the changed settings to the next test.
    const std::string job = QvTest::ReadHostFile(QvSample::kJobFile);
    ASSERT_EQ(QvSample::InstallSamplePrinter(), 0u);

    std::vector<std::string> hooks;
    for (const auto& call : calls) {
        // Depth 1 keeps the outermost calls and drops those made from within another call, whose
        // answers go to their caller and not to the core.
        if (call.name.rfind("Drv", 0) != 0 || call.depth != 1)
            continue;
        // The names are kept once each in the order of their first call, while the result below is
        // checked for each call, repeated or not.
        if (std::find(hooks.begin(), hooks.end(), call.name) == hooks.end())
            hooks.push_back(call.name);
        // The font and tree queries answer their records, the glyph mode a number.
        const bool record = call.name == "DrvQueryFont" || call.name == "DrvQueryFontTree";
        EXPECT_EQ(call.result, record                           ? "object"
                               : call.name == "DrvGetGlyphMode" ? "1"
                                                                : "TRUE")
            << call.name << " " << call.arguments;
    }
    // The list of hooks that did run goes into the trace, so a missing name can be judged from the
    // failure message.
    std::string called;
    for (const auto& name : hooks)
        called += name + " ";
    SCOPED_TRACE(called);
    for (const char* name : {"DrvBitBlt", "DrvTextOut", "DrvLineTo", "DrvGradientFill", "DrvPlgBlt",
                             "DrvStretchBlt", "DrvAlphaBlend", "DrvTransparentBlt"})
        EXPECT_NE(std::find(hooks.begin(), hooks.end(), name), hooks.end()) << name;
    // The rectangle has both a pen and a brush, and the core may send it as a fill with a separate
    // stroke or as one combined call, so either will do.
    EXPECT_TRUE(std::find(hooks.begin(), hooks.end(), "DrvFillPath") != hooks.end() ||
                std::find(hooks.begin(), hooks.end(), "DrvStrokeAndFillPath") != hooks.end());
    // The name alone would also match a call that the core made on its own. byPlugin narrows it to
    // those that came through a hook.
    for (const char* name : {"EngLineTo", "EngGradientFill", "EngPlgBlt"})
        EXPECT_TRUE(std::any_of(engine.begin(), engine.end(), [&](const auto& e) {
            return e.name == name && e.byPlugin;
        })) << name;
    QVPF_EXPECT_PCL_RENDERS(job);
}

} // namespace
