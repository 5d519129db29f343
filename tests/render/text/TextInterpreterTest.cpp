// Pages of text read back by the PCL XL interpreter and compared with the engine's own pictures of
// the same pages: faces of several sizes, weights, slants and turns and a vertical face as the
// sample printer's defaults send them (downloaded, its resident fonts standing in only where the
// substitution table says so), and TrueType and bitmap downloads of sizes, faces, a bold face, a
// simulated slant, accented letters and turned lines; and the job's TrueType option.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "render/base/COemPDEV.h"
#include "render/shell/RmModule.h"
#include "render/xl/XlFontWriters.h"
#include "render/xl/XlOperators.h"
#include "render/text/TextRun.h"
#include "tests/render/RendplugHarness.h"
#include "tests/render/PrintedPages.h"
#include "tests/render/text/TextTestSupport.h"
#include "tests/render/xl/XlTestFrame.h"
#include "tests/support/PclInterpreter.h"
#include "tests/support/TestFiles.h"
#include "tools/sample/SamplePrinter.h"
#include "tools/testkit/XlReader.h"
#include "platform/WinEng.h"
#include "platform/WinGdi.h"
#include "platform/emu/EmuRender.h"
#include "platform/emu/EmuSystem.h"

namespace {

using QvTest::OnSheetOf;

void Line(HDC dc, int x, int y, int height, int escapement, int weight, bool italic,
          const char16_t* face, const std::u16string& text)
{
    LOGFONTW lf{};
    lf.lfHeight = -height;
    lf.lfEscapement = lf.lfOrientation = escapement;
    lf.lfWeight = weight;
    lf.lfItalic = italic ? TRUE : FALSE;
    std::u16string(face).copy(lf.lfFaceName, LF_FACESIZE - 1);
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    TextOutW(dc, x, y, text.c_str(), static_cast<int>(text.size()));
    DeleteObject(SelectObject(dc, old));
}

// Sizes, weights and slants of the outline faces, with one line turned.
void OutlinePage(HDC dc)
{
    Line(dc, 300, 300, 60, 0, FW_NORMAL, false, u"DejaVu Sans", u"Printer text 10 pt");
    Line(dc, 300, 500, 120, 0, FW_NORMAL, false, u"DejaVu Serif", u"Serif at twenty");
    Line(dc, 300, 800, 200, 0, FW_BOLD, false, u"DejaVu Sans", u"Bold Äé");
    Line(dc, 300, 1100, 100, 0, FW_NORMAL, true, u"DejaVu Sans Mono", u"mono italic()");
    Line(dc, 600, 2600, 100, 900, FW_NORMAL, false, u"DejaVu Sans", u"Turned up");
    Line(dc, 1500, 1800, 100, 300, FW_NORMAL, false, u"DejaVu Sans", u"Thirty degrees");
}

// The vertical face, as bitmaps.
void VerticalPage(HDC dc)
{
    Line(dc, 1200, 300, 100, 2700, FW_NORMAL, false, u"@DejaVu Sans", u"Vertical");
    Line(dc, 300, 300, 80, 0, FW_NORMAL, false, u"DejaVu Sans", u"Beside it");
}

TEST(TextInterpreterTest, FacesPrintAsTheirReference)
{
    QVPF_SKIP_WITHOUT_PCL_INTERPRETER();
    const QvTest::CPrintedPages pages =
        QvTest::PrintPages({OutlinePage, VerticalPage}, u"Text", u"C:\\Jobs\\text.pxl");
    ASSERT_TRUE(pages.printed.ok) << pages.printed.report;
    ASSERT_EQ(pages.printed.pages.size(), 2u);
    ASSERT_EQ(pages.reference.size(), 2u);
    // With an empty substitution table the faces go as themselves.
    EXPECT_EQ(pages.job.find("Courier"), std::string::npos);
    EXPECT_NE(pages.job.find(":OL"), std::string::npos);
    for (const QvEmu::CPicture& page : pages.printed.pages)
        EXPECT_GT(std::count_if(page.pixels.begin(), page.pixels.end(),
                                [](uint32_t p) { return (p & 0xFF) < 128; }),
                  2000)
            << "the text is inked";
    // Glyph edges are hinted and rasterised by two engines: a pixel apart at most, and a small
    // share of the edge pixels past that.
    for (size_t i = 0; i < 2; ++i) {
        const QvTest::CPageDifference d = QvTest::ComparePages(
            pages.printed.pages[i], OnSheetOf(pages.reference[i], pages.printed.pages[i]),
            {96, 1, 0.003});
        EXPECT_TRUE(d.matches) << "page " << i + 1 << ": " << d.report;
    }
}

// The plug-in's TrueType option decides whether printer fonts stand in: under FrameMaker it is
// "Bitmap", so the faces go as downloaded outlines.
TEST(TextInterpreterTest, TheTrueTypeOptionTurnsSubstitutionOff)
{
    QVPF_SKIP_WITHOUT_PCL_INTERPRETER();
    QvEmu::SetCommandLine(u"C:\\Adobe\\FrameMaker.exe");
    const QvTest::CPrintedPages pages =
        QvTest::PrintPages({OutlinePage}, u"Text", u"C:\\Jobs\\text-framemaker.pxl");
    QvEmu::SetCommandLine(u"");
    ASSERT_TRUE(pages.printed.ok) << pages.printed.report;
    ASSERT_EQ(pages.printed.pages.size(), 1u);
    ASSERT_EQ(pages.reference.size(), 1u);
    EXPECT_EQ(pages.job.find("Courier"), std::string::npos);
    EXPECT_NE(pages.job.find(":OL"), std::string::npos);
    const QvTest::CPageDifference d = QvTest::ComparePages(
        pages.printed.pages[0], OnSheetOf(pages.reference[0], pages.printed.pages[0]),
        {96, 1, 0.003});
    EXPECT_TRUE(d.matches) << d.report;
}

constexpr uint16_t kDpi = 150;
constexpr int kWidth = 1240;  // A4 at 150 dpi
constexpr int kHeight = 1753; // as the interpreter makes it

// One line of text both ways: through the text writer and on the engine's reference page.
struct CLine
{
    QvEmu::CTrueTypeText call;
    int weight = FW_NORMAL;
};

QvEmu::CPicture ReferenceOf(const std::vector<CLine>& lines)
{
    const BITMAPINFO info = QvTest::TopDownRgb32(kWidth, kHeight);
    HDC dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, kWidth, kHeight, WHITENESS);
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_BASELINE);
    for (const CLine& line : lines) {
        LOGFONTW lf{};
        lf.lfHeight = -static_cast<LONG>(line.call.ppem);
        lf.lfEscapement = lf.lfOrientation =
            static_cast<LONG>(std::lround(line.call.angle * 1800 / M_PI));
        lf.lfWeight = line.weight;
        lf.lfItalic = line.call.italic ? TRUE : FALSE;
        const std::u16string face = (line.call.vertical ? u"@" : u"") + line.call.family;
        face.copy(lf.lfFaceName, LF_FACESIZE - 1);
        HGDIOBJ font = SelectObject(dc, CreateFontIndirectW(&lf));
        TextOutW(dc, line.call.origin.x, line.call.origin.y, line.call.text.c_str(),
                 static_cast<int>(line.call.text.size()));
        DeleteObject(SelectObject(dc, font));
    }
    QvEmu::CPicture picture = QvEmu::BlankPicture(kWidth, kHeight, kDpi);
    std::memcpy(picture.pixels.data(), bits, picture.pixels.size() * 4);
    for (uint32_t& p : picture.pixels)
        p &= 0x00FFFFFF;
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return picture;
}

// The lines through the text writer on a page of their own, as the interpreter prints it.
QvTest::CPclRendering Printed(const std::vector<CLine>& lines, const QvTest::TextSettings& settings,
                              std::string& job, Qvpf::COemPDEVUni* oem = nullptr)
{
    QvTest::TextSettings all = settings;
    all[20] = all[21] = kDpi;
    QvTest::CTextDevice device(all);
    if (oem != nullptr)
        device.Pdev()->oemPdev = oem;
    EXPECT_EQ(device.frame.BeginPage(kDpi), 0);
    for (const CLine& line : lines) {
        const QvEmu::CTextCall call = QvEmu::MakeTrueTypeText(line.call);
        EXPECT_TRUE(call.font);
        if (!call.font)
            return {};
        EXPECT_TRUE(Qvpf::WriteTextOut(device.Pdev(), call.text.get(), call.font.get(), nullptr,
                                       nullptr, nullptr, &device.black, nullptr, nullptr,
                                       R2_COPYPEN | (R2_COPYPEN << 8), nullptr));
    }
    EXPECT_EQ(Qvpf::RemoveDownloadedFonts(device.Pdev()), 0);
    EXPECT_EQ(device.frame.EndPage(), 0);
    job = device.frame.Output();
    QvTest::WriteHostFile(u"C:\\Jobs\\text-page.pxl", job);
    return QvTest::RenderPclPages(QvTest::HostPath(u"C:\\Jobs\\text-page.pxl"), kDpi);
}

CLine LineAt(int x, int y, double ppem, const std::u16string& text)
{
    CLine line;
    line.call.origin = {x, y};
    line.call.ppem = ppem;
    line.call.text = text;
    return line;
}

std::vector<CLine> Lines()
{
    std::vector<CLine> lines;
    lines.push_back(LineAt(100, 100, 21, u"Ten point text"));
    lines.push_back(LineAt(100, 250, 60, u"Large Äé"));
    CLine serif = LineAt(100, 400, 40, u"Serif");
    serif.call.family = u"DejaVu Serif";
    lines.push_back(serif);
    CLine bold = LineAt(600, 400, 40, u"Bold");
    bold.call.bold = true;
    bold.weight = FW_BOLD;
    lines.push_back(bold);
    // No italic face is installed: the slant is simulated, as a shear or in the bitmaps.
    CLine slanted = LineAt(100, 550, 40, u"Slanted");
    slanted.call.italic = true;
    slanted.call.simulations = FO_SIM_ITALIC;
    lines.push_back(slanted);
    CLine turned = LineAt(300, 1200, 40, u"Turned");
    turned.call.angle = M_PI / 2;
    lines.push_back(turned);
    CLine slope = LineAt(600, 1000, 40, u"Thirty");
    slope.call.angle = M_PI / 6;
    lines.push_back(slope);
    return lines;
}

TEST(TextInterpreterTest, DownloadedPagesPrintAsTheirReference)
{
    QVPF_SKIP_WITHOUT_PCL_INTERPRETER();
    const std::vector<CLine> lines = Lines();
    const QvEmu::CPicture reference = ReferenceOf(lines);
    // As TrueType outlines, and as the engine's bitmaps.
    for (int bitmaps : {0, 1}) {
        std::string job;
        const QvTest::CPclRendering pages = Printed(lines, {{1335, bitmaps}}, job);
        ASSERT_TRUE(pages.ok) << pages.report;
        ASSERT_EQ(pages.pages.size(), 1u);
        EXPECT_NE(job.find(bitmaps ? ":BM" : ":OL"), std::string::npos);
        const QvEmu::CPicture& page = pages.pages[0];
        EXPECT_GT(std::count_if(page.pixels.begin(), page.pixels.end(),
                                [](uint32_t p) { return (p & 0xFF) < 128; }),
                  5000)
            << "the text is inked";
        const QvTest::CPageDifference d =
            QvTest::ComparePages(pages.pages[0], reference, {96, 1, 0.002});
        EXPECT_TRUE(d.matches) << "bitmaps " << bitmaps << ": " << d.report;
    }
}

// The lines as the engine itself draws their text objects, simulations included.
QvEmu::CPicture EngineDrawingOf(const std::vector<CLine>& lines)
{
    QvEmu::CPicture picture = QvEmu::BlankPicture(kWidth, kHeight, kDpi);
    std::fill(picture.pixels.begin(), picture.pixels.end(), 0xFFFFFFu);
    HBITMAP bitmap = EngCreateBitmap({kWidth, kHeight}, kWidth * 4, BMF_32BPP, BMF_TOPDOWN,
                                     picture.pixels.data());
    SURFOBJ* surface = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
    EXPECT_NE(surface, nullptr);
    if (surface == nullptr)
        return picture;
    BRUSHOBJ black{0x000000, nullptr, 0};
    for (const CLine& line : lines) {
        const QvEmu::CTextCall call = QvEmu::MakeTrueTypeText(line.call);
        EXPECT_TRUE(EngTextOut(surface, call.text.get(), call.font.get(), nullptr, nullptr, nullptr,
                               &black, nullptr, nullptr, R2_COPYPEN | (R2_COPYPEN << 8)));
    }
    EngUnlockSurface(surface);
    EngDeleteSurface(reinterpret_cast<HSURF>(bitmap));
    for (uint32_t& p : picture.pixels)
        p &= 0x00FFFFFF;
    return picture;
}

// A simulated bold goes as the bold value over the regular outlines, or in the engine's
// emboldened bitmaps; a printer that wants class-1 character data gets the outlines with their
// own metrics. Each prints as the engine draws the same text.
TEST(TextInterpreterTest, SimulatedBoldAndClassOneOutlinesPrintAsTheEngineDraws)
{
    QVPF_SKIP_WITHOUT_PCL_INTERPRETER();
    ASSERT_NE(QvTest::AttachInProcess(u"C:\\Plugin\\rendplug.dll"), nullptr);
    std::vector<CLine> lines;
    CLine bold = LineAt(100, 150, 60, u"Simulated bold");
    bold.call.simulations = FO_SIM_BOLD;
    lines.push_back(bold);
    CLine turned = LineAt(200, 1200, 50, u"Bold turned");
    turned.call.simulations = FO_SIM_BOLD;
    turned.call.angle = M_PI / 2;
    lines.push_back(turned);
    lines.push_back(LineAt(400, 500, 40, u"Regular Äé"));
    const QvEmu::CPicture reference = EngineDrawingOf(lines);

    QvTest::CRendplug plugin(QvTest::EPluginSource::InProcess,
                             QvTest::SampleVariant({{"*CapSupport_PCL_NEWSECTION_COMMAND: False",
                                                     "*CapSupport_PCL_NEWSECTION_COMMAND: False\n"
                                                     "*CapSupport_FONTHDR_WO_METRICS: True"}}));
    ASSERT_TRUE(plugin.Loaded());
    const auto device = plugin.NewDevice();
    ASSERT_TRUE(device);
    ASSERT_EQ(plugin.Enable(*device), S_OK);
    auto* oem = static_cast<Qvpf::COemPDEVUni*>(QvTest::CRendplug::OemPdev(*device));
    const struct
    {
        const char* what;
        int bitmaps;
        Qvpf::COemPDEVUni* oem;
    } kinds[] = {{"outlines", 0, nullptr}, {"class-1 outlines", 0, oem}, {"bitmaps", 1, nullptr}};
    for (const auto& kind : kinds) {
        std::string job;
        const QvTest::CPclRendering pages = Printed(lines, {{1335, kind.bitmaps}}, job, kind.oem);
        ASSERT_TRUE(pages.ok) << kind.what << ": " << pages.report;
        ASSERT_EQ(pages.pages.size(), 1u) << kind.what;
        const QvTest::XlStream stream = QvTest::ReadXlStream(job);
        bool boldValue = false;
        std::set<uint8_t> classes;
        for (const QvTest::XlOperator& op : stream.operators) {
            if (op.op == Qvpf::XlOp::SetCharBoldValue &&
                op.Find(Qvpf::XlAttr::CharBoldValue)->numbers.at(0) > 0)
                boldValue = true;
            if (op.op == Qvpf::XlOp::ReadChar && op.data.size() > 1)
                classes.insert(op.data[1]);
        }
        EXPECT_EQ(boldValue, kind.bitmaps == 0) << kind.what;
        if (kind.bitmaps == 0) {
            EXPECT_EQ(classes, std::set<uint8_t>{uint8_t(kind.oem != nullptr ? 1 : 0)})
                << kind.what;
        }
        const QvTest::CPageDifference d =
            QvTest::ComparePages(pages.pages[0], reference, {96, 1, 0.002});
        EXPECT_TRUE(d.matches) << kind.what << ": " << d.report;
    }
    (void)plugin.Disable(*device);
    Qvpf::RmProcessDetach();
}

} // namespace
