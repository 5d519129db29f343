// What the plug-in does not hook goes as GDI sends it: lines as paths, and gradients, blends,
// transparent and parallelogram blits and text drawn by the engine into a band that starts from
// the engine's own sheet of the page and goes to the plug-in's DrvCopyBits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "platform/WinDdi.h"
#include "platform/WinGdi.h"
#include "platform/emu/EmuRender.h"
#include "tests/platform/printcore/RenderTestSupport.h"

namespace {

using QvTest::CallsNamed;

// The reduced hook set of a plug-in that leaves lines, blends and gradients to GDI.
constexpr DWORD kReduced = 0x24EB;

class RenderFallbackTest : public testing::Test
{
protected:
    void Open(DWORD hooks)
    {
        QvTest::InstallProbePrinter({.hooks = hooks});
        m_dc = QvTest::CreateProbeDc();
        ASSERT_NE(m_dc, nullptr);
        DOCINFOW info{sizeof(DOCINFOW), u"fallback", nullptr, nullptr, 0};
        ASSERT_GT(StartDocW(m_dc, &info), 0);
        ASSERT_GT(StartPage(m_dc), 0);
        m_memory = CreateCompatibleDC(m_dc);
        BITMAPINFO info32{{sizeof(BITMAPINFOHEADER), 20, 20, 1, 32, BI_RGB, 0, 0, 0, 0, 0}, {}};
        void* bits = nullptr;
        m_bitmap = CreateDIBSection(m_memory, &info32, DIB_RGB_COLORS, &bits, nullptr, 0);
        std::fill_n(static_cast<uint32_t*>(bits), 400, 0x00204080u);
        static_cast<uint32_t*>(bits)[0] = 0x0000FF00u; // one green pixel: the transparent colour
        SelectObject(m_memory, m_bitmap);
        QvEmu::ClearRenderRecord();
    }
    void TearDown() override
    {
        if (m_memory != nullptr)
            DeleteDC(m_memory);
        if (m_bitmap != nullptr)
            DeleteObject(m_bitmap);
        if (m_dc != nullptr)
            DeleteDC(m_dc);
    }
    // The engine's call of the name: the band it drew and what it sent back.
    void ExpectBand(const char* engine, const std::function<void()>& draw)
    {
        SCOPED_TRACE(engine);
        QvEmu::ClearRenderRecord();
        draw();
        const auto calls = QvEmu::EngineCalls();
        const auto call = std::find_if(calls.begin(), calls.end(),
                                       [&](const auto& c) { return c.name == engine; });
        ASSERT_NE(call, calls.end());
        EXPECT_FALSE(call->byPlugin);
        EXPECT_EQ(call->result, "TRUE");
        ASSERT_TRUE(call->band.has_value());
        const bool inked = std::any_of(call->band->pixels.begin(), call->band->pixels.end(),
                                       [](uint32_t p) { return p != 0xFFFFFF; });
        EXPECT_TRUE(inked);
        // Read from the page's sheet, not back from the device: one copy, to the device.
        const auto copies = CallsNamed("DrvCopyBits");
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(copies[0].arguments.rfind("device(", 0), 0u);
        EXPECT_EQ(copies[0].depth, 1);
    }
    HDC m_dc = nullptr;
    HDC m_memory = nullptr;
    HBITMAP m_bitmap = nullptr;
};

} // namespace

TEST_F(RenderFallbackTest, LinesGoAsPathsAndStrokeAndFillAsTwoCalls)
{
    Open(kReduced & ~HOOK_STROKEANDFILLPATH);
    MoveToEx(m_dc, 0, 0, nullptr);
    LineTo(m_dc, 100, 0);
    EXPECT_TRUE(CallsNamed("DrvLineTo").empty());
    ASSERT_EQ(CallsNamed("DrvStrokePath").size(), 1u);
    EXPECT_EQ(CallsNamed("DrvStrokePath")[0].arguments,
              "path{M(0,0) L(1600,0)} clip=trivial brush=solid(0x0) line=cosmetic w=1 mix=0xD0D");
    QvEmu::ClearRenderRecord();
    Rectangle(m_dc, 10, 10, 50, 50);
    EXPECT_EQ(QvTest::PluginCallNames(),
              (std::vector<std::string>{"DrvFillPath", "DrvStrokePath"}));
}

TEST_F(RenderFallbackTest, UnhookedDrawingIsDrawnByTheEngineInABandSentByDrvCopyBits)
{
    Open(kReduced);
    ExpectBand("EngGradientFill", [&] {
        TRIVERTEX v[2] = {{10, 10, 0xFF00, 0, 0, 0}, {60, 30, 0, 0, 0xFF00, 0}};
        GRADIENT_RECT mesh{0, 1};
        EXPECT_TRUE(GradientFill(m_dc, v, 2, &mesh, 1, GRADIENT_FILL_RECT_H));
    });
    ExpectBand("EngAlphaBlend", [&] {
        EXPECT_TRUE(
            AlphaBlend(m_dc, 10, 10, 40, 40, m_memory, 0, 0, 20, 20, {AC_SRC_OVER, 0, 128, 0}));
    });
    ExpectBand("EngTransparentBlt", [&] {
        EXPECT_TRUE(TransparentBlt(m_dc, 10, 10, 20, 20, m_memory, 0, 0, 20, 20, RGB(0, 255, 0)));
    });
    ExpectBand("EngPlgBlt", [&] {
        const POINT corners[3] = {{50, 10}, {90, 30}, {30, 50}};
        EXPECT_TRUE(PlgBlt(m_dc, corners, m_memory, 0, 0, 20, 20, nullptr, 0, 0));
    });
    // The probe saw the band come back with the engine's pixels.
    EndPage(m_dc);
    const auto lines = QvTest::ProbeJobLines();
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) {
                               return l.rfind("CopyBits (", 0) == 0 &&
                                      l.find(" ink=0") == std::string::npos;
                           }),
              lines.end());
    StartPage(m_dc);
}

// A blend composes over what the page already holds: a black box the plug-in filled, not the
// white a device surface would read back; and a second blend over the first.
TEST_F(RenderFallbackTest, TheBandHoldsWhatThePageHoldsBeneath)
{
    Open(kReduced);
    SelectObject(m_dc, GetStockObject(BLACK_BRUSH));
    SelectObject(m_dc, GetStockObject(NULL_PEN));
    ASSERT_TRUE(Rectangle(m_dc, 0, 0, 30, 60));
    const auto blendBand = [&]() -> QvEmu::CPicture {
        QvEmu::ClearRenderRecord();
        // Half of the source's 0x204080.
        EXPECT_TRUE(
            AlphaBlend(m_dc, 10, 10, 40, 40, m_memory, 0, 0, 20, 20, {AC_SRC_OVER, 0, 128, 0}));
        const auto calls = QvEmu::EngineCalls();
        const auto blend = std::find_if(calls.begin(), calls.end(),
                                        [](const auto& c) { return c.name == "EngAlphaBlend"; });
        return blend != calls.end() && blend->band ? *blend->band : QvEmu::CPicture{};
    };
    const auto near = [](uint32_t got, uint32_t want) {
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > 2)
                return false;
        return true;
    };
    // Over black on the left, over white on the right.
    const QvEmu::CPicture first = blendBand();
    ASSERT_EQ(first.width, 40);
    EXPECT_PRED2(near, first.At(30 - 10 - 5, 20), 0x102040u);
    EXPECT_PRED2(near, first.At(30 - 10 + 5, 20), 0x8F9FBFu);
    const QvEmu::CPicture second = blendBand();
    ASSERT_EQ(second.width, 40);
    EXPECT_PRED2(near, second.At(30 - 10 - 5, 20), 0x183060u);
    EXPECT_PRED2(near, second.At(30 - 10 + 5, 20), 0x576F9Fu);
}

TEST_F(RenderFallbackTest, TextWithoutTheHookIsDrawnByTheEngine)
{
    Open(kReduced & ~HOOK_TEXTOUT);
    LOGFONTW lf{};
    lf.lfHeight = -40;
    std::u16string_view face = u"DejaVu Serif";
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(m_dc, font);
    ExpectBand("EngTextOut", [&] { EXPECT_TRUE(TextOutW(m_dc, 20, 20, u"Band", 4)); });
    EXPECT_TRUE(CallsNamed("DrvTextOut").empty());
    SelectObject(m_dc, old);
    DeleteObject(font);
}

TEST_F(RenderFallbackTest, WithoutDrvCopyBitsTheEngineCannotDrawOnTheDevice)
{
    Open(kReduced & ~HOOK_COPYBITS);
    TRIVERTEX v[2] = {{10, 10, 0xFF00, 0, 0, 0}, {60, 30, 0, 0, 0xFF00, 0}};
    GRADIENT_RECT mesh{0, 1};
    EXPECT_FALSE(GradientFill(m_dc, v, 2, &mesh, 1, GRADIENT_FILL_RECT_H));
    const auto calls = QvEmu::EngineCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].result, "FALSE (no DrvCopyBits)");
    EXPECT_TRUE(CallsNamed("DrvCopyBits").empty());
}

TEST_F(RenderFallbackTest, EngineCallsOfThePluginAreRecordedWithTheirBands)
{
    Open(0x3A5EF);
    // The probe's DrvLineTo hands the line to EngLineTo on the device surface.
    MoveToEx(m_dc, 0, 5, nullptr);
    LineTo(m_dc, 40, 5);
    const auto calls = QvEmu::EngineCalls();
    const auto line = std::find_if(calls.begin(), calls.end(),
                                   [](const auto& c) { return c.name == "EngLineTo"; });
    ASSERT_NE(line, calls.end());
    EXPECT_TRUE(line->byPlugin);
    ASSERT_TRUE(line->band.has_value());
    EXPECT_EQ(line->bandRect.top, 3); // the line's row, with the engine's margin
    const auto copies = CallsNamed("DrvCopyBits");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].depth, 2); // inside DrvLineTo
}
