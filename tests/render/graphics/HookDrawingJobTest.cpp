// One job of the sample printer through rendplug.dll, drawn with the calls whose bytes the hooks
// fix: constant-alpha blends, black and white fills at a page's first drawing, and a user-styled
// cosmetic line; each page's operators and the page the PCL XL interpreter prints from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/render/RendplugHarness.h"
#include "tests/support/PclInterpreter.h"
#include "tests/support/TestFiles.h"
#include "tools/sample/SamplePrinter.h"
#include "tools/testkit/XlReader.h"
#include "platform/WinGdi.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuPicture.h"

namespace {

constexpr int kPrintDpi = 300; // enough for the 8 x 8 mesh of a 300-dpi pattern to average

// A square of black, drawn 4 x 4 pixels to the target rectangle with the constant alpha.
void BlendBlack(HDC dc, const RECT& target, BYTE alpha)
{
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 4, -4, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    HDC memory = CreateCompatibleDC(dc);
    void* bits = nullptr;
    HBITMAP picture = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(picture, nullptr);
    std::fill_n(static_cast<uint32_t*>(bits), 16, 0u);
    HGDIOBJ old = SelectObject(memory, picture);
    EXPECT_TRUE(GdiAlphaBlend(dc, target.left, target.top, target.right - target.left,
                              target.bottom - target.top, memory, 0, 0, 4, 4,
                              {AC_SRC_OVER, 0, alpha, 0}));
    SelectObject(memory, old);
    DeleteObject(picture);
    DeleteDC(memory);
}

// Each page's operators, BeginPage to EndPage, formatted one a line, with their data.
struct CPageOperators
{
    std::vector<std::string> lines;
    std::vector<QvTest::XlOperator> operators;
};

std::vector<CPageOperators> PagesOf(const std::string& job)
{
    const size_t stream = job.find(") HP-PCL XL");
    if (stream == std::string::npos)
        return {};
    std::vector<CPageOperators> pages;
    bool open = false;
    for (const QvTest::XlOperator& op : QvTest::ReadXlStream(job.substr(stream)).operators) {
        const std::string name = QvTest::XlOperatorName(op.op);
        if (name == "BeginPage") {
            pages.emplace_back();
            open = true;
        }
        if (open) {
            pages.back().lines.push_back(QvTest::FormatXlOperator(op));
            pages.back().operators.push_back(op);
        }
        if (name == "EndPage")
            open = false;
    }
    return pages;
}

// Whether the lines hold `run` one after another.
bool HoldsRun(const std::vector<std::string>& lines, const std::vector<std::string>& run)
{
    return std::search(lines.begin(), lines.end(), run.begin(), run.end()) != lines.end();
}

size_t CountOf(const std::vector<std::string>& lines, const std::string& line)
{
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// The mean grey of a device rectangle (dots at 600 per inch, from the printable area's corner)
// on the printed page.
double MeanGrey(const QvEmu::CPicture& page, const RECT& r, POINT offset)
{
    const auto at = [&](LONG dots, LONG shift) { return (dots + shift) * page.dpi / 600; };
    double sum = 0;
    long count = 0;
    for (LONG y = at(r.top, offset.y); y < at(r.bottom, offset.y); ++y)
        for (LONG x = at(r.left, offset.x); x < at(r.right, offset.x); ++x) {
            sum += QvEmu::GreyOf(page.At(x, y));
            ++count;
        }
    return count > 0 ? sum / count : -1;
}

// The sample printer with the transparency method that takes constant-alpha blends over.
TEST(HookDrawingJobTest, BlendsFillsAndStyledLinesWriteTheirOwnBytes)
{
    // The method's default: the first of the sample's features, with Type1 its second option.
    const std::string options =
        "\n    *Option: None\n    {\n        *Value: 1\n    }\n    *Option: Type1";
    const auto folder = QvTest::SampleVariant(
        {{"*DefaultOption: None" + options, "*DefaultOption: Type1" + options}});
    ASSERT_EQ(QvSample::InstallSamplePrinter(folder), 0u);
    HDC dc =
        CreateDCW(u"WINSPOOL", std::u16string(QvSample::kPrinterName).c_str(), nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    const POINT offset{GetDeviceCaps(dc, PHYSICALOFFSETX), GetDeviceCaps(dc, PHYSICALOFFSETY)};
    const RECT fill{100, 100, 700, 700};
    const RECT clear{1000, 100, 1600, 700};
    const RECT meshed{100, 1000, 700, 1600};
    const RECT line{100, 2000, 1700, 2001};
    const std::vector<std::function<void()>> pages = {
        [&] { EXPECT_TRUE(PatBlt(dc, fill.left, fill.top, 600, 600, BLACKNESS)); },
        // A blend of nothing first, then black at alpha 100, which the mesh lets about half
        // through.
        [&] {
            BlendBlack(dc, clear, 0);
            BlendBlack(dc, meshed, 100);
        },
        // A white fill first, then a cosmetic line of 4 on, 2 off in style units.
        [&] {
            EXPECT_TRUE(PatBlt(dc, fill.left, fill.top, 600, 600, WHITENESS));
            LOGBRUSH brush{BS_SOLID, RGB(0, 0, 0), 0};
            const DWORD style[] = {4, 2};
            HPEN pen = ExtCreatePen(PS_COSMETIC | PS_USERSTYLE, 1, &brush, 2, style);
            HGDIOBJ old = SelectObject(dc, pen);
            EXPECT_TRUE(MoveToEx(dc, line.left, line.top, nullptr));
            EXPECT_TRUE(LineTo(dc, line.right, line.top));
            SelectObject(dc, old);
            DeleteObject(pen);
        },
    };
    DOCINFOW info{sizeof(DOCINFOW), u"Hook drawing", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &info), 0);
    for (const auto& draw : pages) {
        EXPECT_GT(StartPage(dc), 0);
        draw();
        EXPECT_GT(EndPage(dc), 0);
    }
    EXPECT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    const std::string job = QvTest::ReadHostFile(QvSample::kJobFile);
    const std::vector<CPageOperators> written = PagesOf(job);
    ASSERT_EQ(written.size(), 3u);

    // Black and white fills set their grey level before the colour space of the output.
    const std::vector<std::string> black = {"SetColorSpace ColorSpace=1",
                                            "SetBrushSource GrayLevel=0", "SetPenSource NullPen=0",
                                            "SetColorSpace ColorSpace=2"};
    EXPECT_TRUE(HoldsRun(written[0].lines, black)) << Joined(written[0].lines);
    std::vector<std::string> white = black;
    white[1] = "SetBrushSource GrayLevel=255";
    EXPECT_TRUE(HoldsRun(written[2].lines, white)) << Joined(written[2].lines);

    // Alpha 0 keeps the destination: its ROP alone, no picture, even as the page's first
    // drawing. Alpha 100 darkens the destination through a mesh of every other dot, then takes
    // the source where the mesh is white.
    const std::vector<std::string>& blends = written[1].lines;
    const auto a0 = std::find(blends.begin(), blends.end(), "SetROP ROP3=160");
    EXPECT_EQ(CountOf({blends.begin(), a0}, "SetROP ROP3=170"), 1u) << Joined(blends);
    EXPECT_EQ(CountOf(blends, "EndImage"), 1u) << "the alpha-100 picture alone";
    EXPECT_TRUE(
        HoldsRun({a0, blends.end()}, {"SetBrushSource PatternSelectID=0", "SetROP ROP3=202"}))
        << Joined(blends);
    const auto pattern = std::find_if(written[1].operators.begin(), written[1].operators.end(),
                                      [](const QvTest::XlOperator& op) {
                                          return QvTest::XlOperatorName(op.op) == "ReadRastPattern";
                                      });
    if (pattern != written[1].operators.end()) {
        EXPECT_EQ(pattern->data.size(), 32u) << "8 rows of 4 bytes";
        for (size_t row = 0; row < 8 && row * 4 < pattern->data.size(); ++row)
            EXPECT_EQ(pattern->data[row * 4], 0x55) << "row " << row;
    } else {
        ADD_FAILURE() << "no mesh pattern";
    }

    QVPF_SKIP_WITHOUT_PCL_INTERPRETER();
    const auto path = QvEmu::MachineRoot() / "hook-drawing.pxl";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << job;
    const QvTest::CPclRendering printed = QvTest::RenderPclPages(path, kPrintDpi);
    ASSERT_TRUE(printed.ok) << printed.report;
    ASSERT_EQ(printed.pages.size(), 3u);
    EXPECT_LT(MeanGrey(printed.pages[0], fill, offset), 5);
    EXPECT_GT(MeanGrey(printed.pages[1], clear, offset), 250) << "alpha 0 leaves the page white";
    const double half = MeanGrey(printed.pages[1], meshed, offset);
    EXPECT_GT(half, 100);
    EXPECT_LT(half, 155);
    EXPECT_GT(MeanGrey(printed.pages[2], fill, offset), 250);

    // The line prints as dashes of 4 style units with gaps of 2; a cosmetic style unit is a 25th
    // of an inch.
    const QvEmu::CPicture& page = printed.pages[2];
    const int y = (line.top + offset.y) * page.dpi / 600;
    std::vector<int> runs; // lengths of alternate dark and light runs, dark first
    bool dark = false;
    for (int x = (line.left + offset.x) * page.dpi / 600;
         x < (line.right + offset.x) * page.dpi / 600; ++x) {
        bool here = false;
        for (int dy = -1; dy <= 1; ++dy)
            here = here || QvEmu::GreyOf(page.At(x, y + dy)) < 128;
        if (runs.empty() ? here : here != dark)
            runs.push_back(0);
        dark = here;
        if (!runs.empty())
            ++runs.back();
    }
    ASSERT_GE(runs.size(), 20u) << "a dashed line, not a solid one";
    for (size_t i = 1; i + 1 < runs.size(); ++i)
        EXPECT_NEAR(runs[i], (i % 2 == 0 ? 4 : 2) * page.dpi / 25, 2) << "run " << i;
}

} // namespace
