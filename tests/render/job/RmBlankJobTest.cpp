// Whole blank-page documents printed through rendplug.dll under the emulated Unidrv core: the job
// file's frame byte for byte where it is fixed, and the interpreter's pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/render/RendplugHarness.h"
#include "tests/render/RmJobFixture.h"
#include "tests/support/PclInterpreter.h"
#include "tests/support/SampleWithInclude.h"
#include "tests/support/TestFiles.h"
#include "tools/sample/SamplePrinter.h"
#include "tools/testkit/XlReader.h"
#include "platform/WinGdi.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuRender.h"
#include "platform/emu/EmuSpooler.h"
#include "platform/emu/EmuSystem.h"
#include "platform/emu/EmuTime.h"

namespace {

std::string ReadJob()
{
    return QvTest::ReadHostFile(QvSample::kJobFile);
}

// The sample printer installed; each test opens its device contexts on it.
class RmBlankJobTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(QvSample::InstallSamplePrinter(), 0u); }

    // A device context of the sample printer with a document started on it; null on failure.
    static HDC StartDocument(const char16_t* name, const DEVMODEW* devmode = nullptr)
    {
        HDC dc = CreateDCW(u"WINSPOOL", std::u16string(QvSample::kPrinterName).c_str(), nullptr,
                           devmode);
        EXPECT_NE(dc, nullptr);
        if (dc == nullptr)
            return nullptr;
        DOCINFOW info{sizeof(DOCINFOW), name, nullptr, nullptr, 0};
        const int job = StartDocW(dc, &info);
        EXPECT_GT(job, 0);
        if (job > 0)
            return dc;
        DeleteDC(dc);
        return nullptr;
    }

    // Prints `pages` blank pages; the job file's bytes.
    static std::string PrintBlank(int pages, const DEVMODEW* devmode = nullptr)
    {
        HDC dc = StartDocument(u"Blank", devmode);
        if (dc == nullptr)
            return {};
        for (int i = 0; i < pages; ++i) {
            EXPECT_GT(StartPage(dc), 0);
            EXPECT_GT(EndPage(dc), 0);
        }
        EXPECT_GT(EndDoc(dc), 0);
        DeleteDC(dc);
        return ReadJob();
    }

    // Turns the frames around N-up pages (item 1337) on in a copy of the sample folder.
    static void TurnFramesOn(const std::filesystem::path& folder)
    {
        const auto include = folder / "QVVantorC7_BlankJobs.dxdi";
        std::ifstream in(include);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        text.replace(text.find("*DefaultOption: Off"), 19, "*DefaultOption: On");
        std::ofstream(include, std::ios::trunc) << text;
    }

    // The job's pages as the interpreter renders them at the resolution.
    static QvTest::CPclRendering RenderPages(const std::string& job, int dpi)
    {
        const auto path = QvEmu::MachineRoot() / "blank-job.prn";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << job;
        return QvTest::RenderPclPages(path, dpi);
    }

    static bool Dark(const QvEmu::CPicture& page, int x, int y)
    {
        return (page.At(x, y) & 0xFF) < 128;
    }
    // Whether the pixel, or one up to two pixels from it across (or down), is dark.
    static bool DarkNear(const QvEmu::CPicture& page, int x, int y, bool across = true)
    {
        for (int d = -2; d <= 2; ++d)
            if (Dark(page, across ? x + d : x, across ? y : y + d))
                return true;
        return false;
    }
};

TEST_F(RmBlankJobTest, ThreePagesPrintAsThreeSheets)
{
    const std::string job = PrintBlank(3);
    ASSERT_FALSE(job.empty());
    EXPECT_EQ(job.rfind("\x1B%-12345X@PJL", 0), 0u) << job.substr(0, 40);
    EXPECT_NE(job.find(") HP-PCL XL;2;1;QVMPL2-"), std::string::npos);
    EXPECT_NE(job.find("@PJL COMMENT QVJOBINFO PHYSICALPAGES=3\n"), std::string::npos);
    EXPECT_EQ(job.substr(job.size() - 9), "@PJL EOJ\n");
    const QvTest::PclRun run = QvTest::RenderPclJob(job);
    if (run.result == QvTest::EPclResult::Unavailable)
        GTEST_SKIP() << "the PCL XL interpreter cannot run: " << run.report;
    EXPECT_EQ(run.result, QvTest::EPclResult::Rendered) << run.report;
    EXPECT_EQ(run.pages, 3) << run.report;
}

std::string Comment(const std::string& text)
{
    return "\xC8\xC0" + std::string(1, static_cast<char>(text.size())) + text + "\xF8\x81\x47";
}

std::string Real32(float v)
{
    std::string b(4, '\0');
    std::memcpy(b.data(), &v, 4);
    return b;
}

// The elapsed milliseconds of the progress comments as 0, their lengths adjusted.
std::string WithoutElapsedTimes(const std::string& job)
{
    const std::string start = "\xC8\xC0";
    std::string out;
    size_t at = 0;
    for (size_t found; (found = job.find(start, at)) != std::string::npos;) {
        out += job.substr(at, found - at);
        at = found;
        const size_t digits = found + 5; // after the length byte and the quote and bracket
        size_t end = digits;
        while (end < job.size() && job[end] >= '0' && job[end] <= '9')
            ++end;
        if (job.compare(found + 3, 2, "\"[") != 0 || end == digits ||
            job.compare(end, 3, "ms]") != 0) {
            out += start;
            at += start.size();
            continue;
        }
        const auto length = static_cast<unsigned char>(job[found + 2]);
        out += start + static_cast<char>(length - (end - digits) + 1) + "\"[0";
        at = end;
    }
    return out + job.substr(at);
}

TEST_F(RmBlankJobTest, OnePageJobIsWrittenByteForByte)
{
    QvEmu::SetClock(133540924280090000ull); // 2024-03-05 06:07:08
    QvEmu::SetTickCount(1000);
    QvEmu::SetOsVersion({10, 0, 19045});
    const std::string job = WithoutElapsedTimes(PrintBlank(1));
    const size_t stream = job.find(") HP-PCL XL");
    ASSERT_NE(stream, std::string::npos);
    EXPECT_EQ(job.rfind("\x1B%-12345X@PJL", 0), 0u) << "the job-control header leads";
    const struct
    {
        std::string bytes;
        const char* what;
    } expected[] = {
        {") HP-PCL XL;2;1;QVMPL2-0.0.0,", "stream header: binding, class 2.1, stream version"},
        {"WINNT-a.0,MPL2DRV-6.13.0.8\n", "stream header: Windows 10.0 in hexadecimal, driver"},
        {"\xD1\x58\x02\x58\x02\xF8\x89", "UnitsPerMeasure 600 x 600"},
        {std::string("\xC0\x00\xF8\x86", 4), "Measure inch"},
        {std::string("\xC0\x00\xF8\x8F", 4), "ErrorReport none"},
        {"\x41", "BeginSession"},
        {std::string("\xC0\x00\xF8\x88", 4), "SourceType default"},
        {"\xC0\x01\xF8\x82", "DataOrg binary, low byte first"},
        {"\x48", "OpenDataSource"},
        {Comment("\"[2024,03/05,06:07:08][Blank][C:\\Jobs\\QVVantorC7.prn]\""),
         "progress: time, document, port"},
        {Comment("\"[0ms][QVVantorC7.DDD:1040002:1040002][a:0:4a65:2:][1020008]\""),
         "progress: device data, Windows and stream versions"},
        {Comment("\"[0ms][PF06130008][DRV-x64]\""), "progress: driver build"},
        {Comment("QVPC=03"), "page colour class: colour, the sample's default"},
        {Comment("QVDD=01"), "feed direction: portrait"},
        {std::string("\xC0\x00\xF8\x28", 4), "Orientation portrait, always"},
        {"\xC0\x02\xF8\x25", "MediaSize A4"},
        {"\x43", "BeginPage"},
        {Comment("\"[0ms]StartPage\""), "progress: StartPage"},
        {std::string("\xC3\x00\x00\xF8\x29\x76", 6), "SetPageRotation 0 of the direction"},
        {"\x74", "SetPageDefaultCTM"},
        {std::string("\xD3\x63\x00\x63\x00\xF8\x2A\x75", 8),
         "SetPageOrigin 99, 99: the printable area's 4.2 mm at 600 dpi"},
        {"\xD5" + Real32(1) + Real32(1) + "\xF8\x2B\x77", "SetPageScale 1, 1"},
        {std::string("\xC3\x00\x00\xF8\x29\x76", 6), "SetPageRotation 0 of the matrix"},
        {Comment("QVSR=00"), "QVSR: neither flag"},
        {Comment("\"[0ms]EndPage of Logical\""), "progress: logical page end"},
        {"\x44", "EndPage"},
        {Comment("\"[0ms]EndPage of Physical\""), "progress: physical page end"},
        {Comment("\"[0ms]EndJob\""), "progress: EndJob"},
        {"\x49", "CloseDataSource"},
        {"\x42", "EndSession"},
        {"\x1B%-12345X", "trailer: universal exit"},
    };
    size_t at = stream;
    for (const auto& part : expected) {
        ASSERT_EQ(job.substr(at, part.bytes.size()), part.bytes) << part.what << ", at byte " << at;
        at += part.bytes.size();
    }
    EXPECT_EQ(job.substr(at), QvTest::OnePageJobInfoLines("0.0.0", true) + "@PJL EOJ\n")
        << "no second universal exit";
}

// Four blank pages two to a sheet, with frames: two sheets, each page turned into its half.
TEST_F(RmBlankJobTest, TwoUpSheetsCarryTheirFrames)
{
    const auto folder = QvTest::SampleVariant({{"*DefaultOption: None", "*DefaultOption: 2Up"}},
                                              "QVVantorC7_Items.dxdi");
    TurnFramesOn(folder);
    ASSERT_EQ(QvSample::InstallSamplePrinter(folder), 0u);
    const std::string job = PrintBlank(4);
    EXPECT_NE(job.find("@PJL COMMENT QVJOBINFO NUP=2\n"), std::string::npos);
    EXPECT_NE(job.find("@PJL COMMENT QVJOBINFO PHYSICALPAGES=2\n"), std::string::npos);
    EXPECT_NE(job.find("@PJL COMMENT QVJOBINFO LOGICALPAGES=4\n"), std::string::npos);
    const QvTest::XlStream s = QvTest::ReadXlStream(job.substr(job.find(") HP")));
    std::vector<std::string> names;
    for (const auto& op : s.operators)
        names.push_back(QvTest::XlOperatorName(op.op));
    EXPECT_EQ(std::count(names.begin(), names.end(), "BeginPage"), 2);
    EXPECT_EQ(std::count(names.begin(), names.end(), "PaintPath"), 16) << "four lines a cell";
    QVPF_SKIP_WITHOUT_PCL_INTERPRETER();
    const QvTest::CPclRendering pages = RenderPages(job, 100);
    ASSERT_TRUE(pages.ok) << pages.report;
    ASSERT_EQ(pages.pages.size(), 2u);

    // At 100 dpi the printable area (4.2 mm in) spans 16..810 across and 16..1153 down; its halves
    // meet at 584. Each frame lies just inside its cell.
    const QvEmu::CPicture& sheet = pages.pages[0];
    EXPECT_TRUE(DarkNear(sheet, 18, 300)) << "the left edge";
    EXPECT_TRUE(DarkNear(sheet, 808, 300)) << "the right edge";
    EXPECT_TRUE(DarkNear(sheet, 400, 18, false)) << "the top edge";
    EXPECT_TRUE(DarkNear(sheet, 400, 584, false)) << "where the halves meet";
    EXPECT_TRUE(DarkNear(sheet, 400, 1151, false)) << "the bottom edge";
    EXPECT_FALSE(Dark(sheet, 400, 300)) << "inside a cell";
    EXPECT_FALSE(Dark(sheet, 4, 300)) << "outside the printable area";
}

// A reset between pages hands the job to the new device, which writes the rest of it.
TEST_F(RmBlankJobTest, AResetBetweenPagesCarriesOnTheJob)
{
    HDC dc = StartDocument(u"Reset");
    ASSERT_NE(dc, nullptr);
    EXPECT_GT(StartPage(dc), 0);
    EXPECT_GT(EndPage(dc), 0);
    DEVMODEW devmode{};
    devmode.dmSize = sizeof(DEVMODEW);
    devmode.dmFields = DM_ORIENTATION;
    devmode.dmOrientation = DMORIENT_PORTRAIT;
    QvEmu::ClearRenderRecord();
    EXPECT_EQ(ResetDCW(dc, &devmode), dc);
    const auto calls = QvEmu::PluginCalls();
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(),
                            [](const auto& call) { return call.name == "ResetPDEV"; }));
    EXPECT_GT(StartPage(dc), 0);
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    const std::string job = ReadJob();
    EXPECT_NE(job.find("@PJL COMMENT QVJOBINFO PHYSICALPAGES=2\n"), std::string::npos)
        << job.size();
    EXPECT_EQ(job.find(") HP-PCL XL"), job.rfind(") HP-PCL XL")) << "one stream";
    QVPF_EXPECT_PCL_RENDERS(job);
}

// A job whose end cannot be written is still closed, but EndDoc does not report it printed.
TEST_F(RmBlankJobTest, AJobThatCannotBeEndedFailsEndDoc)
{
    HDC dc = StartDocument(u"Full disk");
    ASSERT_NE(dc, nullptr);
    EXPECT_GT(StartPage(dc), 0);
    EXPECT_GT(EndPage(dc), 0);
    QvEmu::FailPrinterWrites(QvEmu::EWriteFault::Fail, 0);
    QvEmu::ClearRenderRecord();
    EXPECT_LE(EndDoc(dc), 0);
    QvEmu::ClearPrinterWriteFaults();
    const auto calls = QvEmu::PluginCalls();
    const auto endDoc = std::find_if(calls.begin(), calls.end(),
                                     [](const auto& call) { return call.name == "DrvEndDoc"; });
    ASSERT_NE(endDoc, calls.end());
    EXPECT_EQ(endDoc->result, "FALSE");
    DeleteDC(dc);

    // The device prints the next document as usual.
    EXPECT_NE(PrintBlank(1).find("@PJL EOJ\n"), std::string::npos);
}

// A document whose DEVMODE marks it a create-job document only carries another job's data: what
// it draws never reaches the printer, not even as a job its EndDoc cuts off.
TEST_F(RmBlankJobTest, ACreateJobDocumentWritesNothingThoughItDraws)
{
    const auto samples = QvTest::SampleWithInclude(QvEmu::MachineRoot() / "carrier-sample",
                                                   "*Feature: DocEventCreateJobType\n"
                                                   "{\n"
                                                   "    *OEMDataType: OEMDM_MUST\n"
                                                   "    *DMOrder: 100\n"
                                                   "    *DataType: BYTE\n"
                                                   "    *InputType: Integer\n"
                                                   "    *MinValue: 0\n"
                                                   "    *MaxValue: 1\n"
                                                   "    *DefaultOption: 1\n"
                                                   "}\n");
    ASSERT_EQ(QvSample::InstallSamplePrinter(samples), 0u);
    HDC dc = StartDocument(u"Carrier");
    ASSERT_NE(dc, nullptr);
    EXPECT_GT(StartPage(dc), 0);
    (void)Rectangle(dc, 100, 100, 900, 600);
    (void)TextOutW(dc, 100, 700, u"Drawn in vain", 13);
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    EXPECT_EQ(ReadJob(), "");
}

// The sides a DEVMODE asks for reach the job: its header, its sheets and the interpreter's pages.
TEST_F(RmBlankJobTest, TwoSidedJobsPairTheirPagesOnSheets)
{
    const struct
    {
        SHORT duplex;
        std::vector<std::string> lines; // of the header and the trailer
    } cases[] = {
        {DMDUP_VERTICAL,
         {"@PJL SET DUPLEX=ON\n@PJL SET BINDING=LONGEDGE\n", "QVJOBINFO DUPLEXTYPE=DUPLEX\n",
          "QVJOBINFO PHYSICALPAGES=3\n", "QVJOBINFO ESTIMATEDSHEETS=2\n",
          "INTRAY[0]:DUPLEX[DUPLEX]\n"}},
        {DMDUP_HORIZONTAL,
         {"@PJL SET DUPLEX=ON\n@PJL SET BINDING=SHORTEDGE\n", "QVJOBINFO DUPLEXTYPE=TUMBLE\n",
          "QVJOBINFO ESTIMATEDSHEETS=2\n", "INTRAY[0]:DUPLEX[TUMBLE]\n"}},
        {DMDUP_SIMPLEX,
         {"@PJL SET DUPLEX=OFF\n", "QVJOBINFO DUPLEXTYPE=SIMPLEX\n",
          "QVJOBINFO ESTIMATEDSHEETS=3\n", "INTRAY[0]:DUPLEX[SIMPLEX]\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.duplex);
        DEVMODEW devmode{};
        devmode.dmSize = sizeof(DEVMODEW);
        devmode.dmFields = DM_DUPLEX;
        devmode.dmDuplex = c.duplex;
        const std::string job = PrintBlank(3, &devmode);
        for (const std::string& line : c.lines)
            EXPECT_NE(job.find(line), std::string::npos) << line;
        // Sides of one sheet follow each other; the last sheet's back stays empty.
        EXPECT_EQ(job.find("skip backface of duplex"), std::string::npos);
        QVPF_SKIP_WITHOUT_PCL_INTERPRETER();
        const QvTest::CPclRendering pages = RenderPages(job, 50);
        ASSERT_TRUE(pages.ok) << pages.report;
        ASSERT_EQ(pages.pages.size(), 3u);
        for (const QvEmu::CPicture& page : pages.pages) {
            EXPECT_NEAR(page.width, 413, 1) << "210 mm at 50 dpi";
            EXPECT_NEAR(page.height, 585, 1) << "297 mm at 50 dpi";
        }
    }
}

// A binding margin at the left of the front is at the right of the back of a long-edge sheet;
// the frames around the pages show where each side's page lies.
TEST_F(RmBlankJobTest, BackFacesTakeTheMirroredBindingMargin)
{
    // The binding margin (item 267) at the left edge, 20 mm on both sides (items 268, 269).
    const auto folder = QvTest::SampleVariant(
        {{"*DdmMap: 267\n    *DefaultOption: None", "*DdmMap: 267\n    *DefaultOption: Top"},
         {"*% Stapling of a multiple bi-fold",
          "*Feature: ShiftFront\n{\n    *OEMDataType: TEMPORARY\n    *DataType: WORD\n"
          "    *InputType: Integer\n    *DdmMap: 268\n    *DefaultOption: 200\n}\n"
          "*Feature: ShiftBack\n{\n    *OEMDataType: TEMPORARY\n    *DataType: WORD\n"
          "    *InputType: Integer\n    *DdmMap: 269\n    *DefaultOption: 200\n}\n"
          "*% Stapling of a multiple bi-fold"}},
        "QVVantorC7_Items.dxdi");
    TurnFramesOn(folder);
    ASSERT_EQ(QvSample::InstallSamplePrinter(folder), 0u);
    DEVMODEW devmode{};
    devmode.dmSize = sizeof(DEVMODEW);
    devmode.dmFields = DM_DUPLEX;
    devmode.dmDuplex = DMDUP_VERTICAL;
    const std::string job = PrintBlank(2, &devmode);
    EXPECT_NE(job.find("QVJOBINFO ESTIMATEDSHEETS=1\n"), std::string::npos);
    QVPF_SKIP_WITHOUT_PCL_INTERPRETER();
    const QvTest::CPclRendering pages = RenderPages(job, 100);
    ASSERT_TRUE(pages.ok) << pages.report;
    ASSERT_EQ(pages.pages.size(), 2u);
    // At 100 dpi 20 mm is 79 pixels: the front's frame starts there, the back's ends 20 mm from
    // the right (at 748 of 827); the other edge of each lies off the sheet.
    EXPECT_TRUE(DarkNear(pages.pages[0], 79, 300)) << "front: the binding margin at the left";
    EXPECT_FALSE(DarkNear(pages.pages[0], 748, 300));
    EXPECT_TRUE(DarkNear(pages.pages[1], 748, 300)) << "back: the binding margin at the right";
    EXPECT_FALSE(DarkNear(pages.pages[1], 79, 300));
}

} // namespace
