// Whole jobs of the sample printer through rendplug.dll, each from a description variant that
// names what the sample leaves out: the paper an A4 document gets without a FitToNewPage feature
// and the binding margin it is shifted by, the cutting marks of poster tiles, and the tone curve
// of the colours. The job's operators and the sheets the PCL XL interpreter prints from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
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

constexpr int kPrintDpi = 50; // the sheets' sizes and marks show at any resolution

// One text replaced in one include of the sample's description, as the file holds it (the
// finishing and paper includes end their lines with CR LF).
struct CEdit
{
    const char* include;
    std::string from;
    std::string to;
};

void Edit(const std::filesystem::path& file, const CEdit& edit)
{
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const size_t at = text.find(edit.from);
    ASSERT_NE(at, std::string::npos) << edit.from;
    text.replace(at, edit.from.size(), edit.to);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// The sample printer installed from a copy with the edits made; false when it cannot be.
bool InstallVariant(const std::vector<CEdit>& edits)
{
    const std::filesystem::path folder =
        QvTest::SampleVariant({{edits[0].from, edits[0].to}}, edits[0].include);
    for (size_t i = 1; i < edits.size(); ++i)
        Edit(folder / edits[i].include, edits[i]);
    return !::testing::Test::HasFailure() && QvSample::InstallSamplePrinter(folder) == 0u;
}

// The job of a document whose pages the functions draw; empty when it cannot be printed.
std::string Print(const std::vector<std::function<void(HDC)>>& pages, POINT* offset = nullptr)
{
    HDC dc =
        CreateDCW(u"WINSPOOL", std::u16string(QvSample::kPrinterName).c_str(), nullptr, nullptr);
    if (dc == nullptr)
        return {};
    if (offset != nullptr)
        *offset = {GetDeviceCaps(dc, PHYSICALOFFSETX), GetDeviceCaps(dc, PHYSICALOFFSETY)};
    DOCINFOW info{sizeof(DOCINFOW), u"Described", nullptr, nullptr, 0};
    bool printed = StartDocW(dc, &info) > 0;
    for (const auto& draw : pages) {
        printed = printed && StartPage(dc) > 0;
        if (printed)
            draw(dc);
        printed = printed && EndPage(dc) > 0;
    }
    printed = EndDoc(dc) > 0 && printed;
    DeleteDC(dc);
    return printed ? QvTest::ReadHostFile(QvSample::kJobFile) : std::string();
}

std::vector<std::string> Lines(const std::string& job)
{
    const size_t stream = job.find(") HP-PCL XL");
    if (stream == std::string::npos)
        return {};
    std::vector<std::string> lines;
    for (const QvTest::XlOperator& op : QvTest::ReadXlStream(job.substr(stream)).operators)
        lines.push_back(QvTest::FormatXlOperator(op));
    return lines;
}

size_t CountStarting(const std::vector<std::string>& lines, const std::string& start)
{
    return static_cast<size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const auto& line) { return line.rfind(start, 0) == 0; }));
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

QvTest::CPclRendering Render(const std::string& job, bool color = false)
{
    const auto path = QvEmu::MachineRoot() / "described-sheet.pxl";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << job;
    return QvTest::RenderPclPages(path, kPrintDpi, color);
}

class RmDescribedSheetJobTest : public ::testing::Test
{
protected:
    void TearDown() override { (void)QvSample::InstallSamplePrinter(); }
};

// An A4 default with no FitToNewPage feature: the page is the paper, A4, unscaled. The binding
// margin (item 267 Top, item 268 200 tenths of a millimetre) moves the page 20 mm from the
// sheet's edge, 373 dots past the printable area's own corner.
TEST_F(RmDescribedSheetJobTest, AnA4DocumentPrintsOnA4MovedByItsBindingMargin)
{
    ASSERT_TRUE(InstallVariant({
        {"QVVantorC7_Finishing.dxdi", "*Feature: FitToNewPage\r\n", "*Feature: NotDescribed\r\n"},
        {"QVVantorC7_Paper.dxdi", "*DefaultOption: Letter", "*DefaultOption: A4"},
        {"QVVantorC7_Items.dxdi", "*DdmMap: 267\n    *DefaultOption: None",
         "*DdmMap: 267\n    *DefaultOption: Top"},
        {"QVVantorC7_Items.dxdi", "*Feature: ObjectAdjustment",
         "*Feature: BindingMarginWidth\n{\n    *OEMDataType: OEMDM\n    *DataType: WORD\n"
         "    *InputType: Integer\n    *DdmMap: 268\n    *MinValue: 0\n    *MaxValue: 500\n"
         "    *DefaultOption: 200\n}\n\n*Feature: ObjectAdjustment"},
    }));
    POINT offset{};
    const std::string job = Print({[](HDC dc) { PatBlt(dc, 0, 0, 600, 600, BLACKNESS); }}, &offset);
    ASSERT_FALSE(job.empty());
    EXPECT_NE(job.find("PAGEINFO=SIZE[210.0X297.0]"), std::string::npos);
    const std::vector<std::string> lines = Lines(job);
    EXPECT_EQ(CountStarting(lines, "BeginPage Orientation=0 MediaSize=2"), 1u) << Joined(lines);
    EXPECT_EQ(CountStarting(lines, "SetPageScale PageScale=[1 1]"), 1u) << Joined(lines);
    const std::string origin = "SetPageOrigin PageOrigin=[" + std::to_string(offset.x + 373) + " " +
                               std::to_string(offset.y) + "]";
    EXPECT_EQ(CountStarting(lines, origin), 1u) << Joined(lines);

    QVPF_SKIP_WITHOUT_PCL_INTERPRETER();
    const QvTest::CPclRendering printed = Render(job);
    ASSERT_TRUE(printed.ok) << printed.report;
    ASSERT_EQ(printed.pages.size(), 1u);
    const QvEmu::CPicture& sheet = printed.pages[0];
    EXPECT_NEAR(sheet.width, 210 * kPrintDpi / 25.4, 2);
    EXPECT_NEAR(sheet.height, 297 * kPrintDpi / 25.4, 2);
    // The black square's left edge, in pixels from the sheet's.
    const int row = (offset.y + 300) * kPrintDpi / 600;
    int left = 0;
    while (left < sheet.width && QvEmu::GreyOf(sheet.At(left, row)) > 128)
        ++left;
    EXPECT_NEAR(left, (offset.x + 373) * kPrintDpi / 600.0, 1.5);
}

// Poster tiles with the cutting-marks item (1285) on: each of the four sheets of a blank page
// carries twelve dashed marks, and they print.
TEST_F(RmDescribedSheetJobTest, PosterTilesCarryTheirCuttingMarks)
{
    ASSERT_TRUE(InstallVariant({
        {"QVVantorC7_Finishing.dxdi",
         "*DMOrder: 91\r\n    *InputType: PickOne\r\n    *DefaultOption: None",
         "*DMOrder: 91\r\n    *InputType: PickOne\r\n    *DefaultOption: Poster"},
        {"QVVantorC7_Items.dxdi", "*Feature: ObjectAdjustment",
         "*Feature: PosterCuttingMarks\n{\n    *OEMDataType: OEMDM\n    *DataType: BYTE\n"
         "    *InputType: PickOne\n    *DdmMap: 1285\n    *DefaultOption: On\n    *Option: Off\n"
         "    {\n        *Value: 1\n        *DdmMap: 0\n    }\n    *Option: On\n    {\n"
         "        *Value: 2\n        *DdmMap: 1\n    }\n}\n\n*Feature: ObjectAdjustment"},
    }));
    const std::string job = Print({[](HDC) {}});
    ASSERT_FALSE(job.empty());
    const std::vector<std::string> lines = Lines(job);
    ASSERT_EQ(CountStarting(lines, "BeginPage"), 4u) << Joined(lines);
    EXPECT_EQ(CountStarting(lines, "PaintPath"), 4u * 12u) << Joined(lines);
    EXPECT_EQ(CountStarting(lines, "SetLineDash"), 4u) << Joined(lines);

    QVPF_SKIP_WITHOUT_PCL_INTERPRETER();
    const QvTest::CPclRendering printed = Render(job);
    ASSERT_TRUE(printed.ok) << printed.report;
    ASSERT_EQ(printed.pages.size(), 4u);
    for (const QvEmu::CPicture& sheet : printed.pages)
        EXPECT_GT(std::count_if(sheet.pixels.begin(), sheet.pixels.end(),
                                [](uint32_t p) { return QvEmu::GreyOf(p) < 200; }),
                  12)
            << "marks on every sheet";
}

// With the tone items applying (item 293 from the graphics mode of a device description of the
// RDK kind) and brightness (item 274) at its top, a brush of (100, 150, 200) is written along
// the brightness curve.
TEST_F(RmDescribedSheetJobTest, TheBrightnessCurveLightensTheBrush)
{
    const std::string anchor = "*% The page description language the driver writes.";
    ASSERT_TRUE(InstallVariant({
        {"QVVantorC7_Finishing.dxdi", "*DefaultOption: PCL\r\n    *Option: PCL",
         "*DefaultOption: RDK\r\n    *Option: PCL"},
        {"QVVantorC7_Finishing.dxdi", anchor,
         "*Feature: GraphicsMode\r\n{\r\n    *OEMDataType: TEMPORARY\r\n    *DataType: BYTE\r\n"
         "    *InputType: PickOne\r\n    *DefaultOption: General\r\n    *Option: General\r\n"
         "    {\r\n        *Value: 1\r\n    }\r\n}\r\n\r\n" +
             anchor},
        {"QVVantorC7_Items.dxdi",
         "*DdmMap: 274\n    *MinValue: -10\n    *MaxValue: 10\n    *DefaultOption: 0",
         "*DdmMap: 274\n    *MinValue: -10\n    *MaxValue: 10\n    *DefaultOption: 10"},
    }));
    const std::string job = Print({[](HDC dc) {
        HBRUSH brush = CreateSolidBrush(RGB(100, 150, 200));
        HGDIOBJ old = SelectObject(dc, brush);
        EXPECT_TRUE(Rectangle(dc, 100, 100, 400, 400));
        SelectObject(dc, old);
        DeleteObject(brush);
    }});
    ASSERT_FALSE(job.empty());
    const std::vector<std::string> lines = Lines(job);
    EXPECT_EQ(CountStarting(lines, "SetBrushSource RGBColor=[105 155 205]"), 1u) << Joined(lines);
}

} // namespace
