// Whole jobs of the sample printer through rendplug.dll whose booklet, poster, pages per sheet or
// automatic colour are chosen in the job's own DEVMODE: the job options, the header and trailer
// lines and the sheets follow the choice, and the printer's defaults stay as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/description/CDXDSingleton.h"
#include "core/model/CDeviceModel_PlugIn.h"
#include "tests/render/RendplugHarness.h"
#include "tests/support/PclInterpreter.h"
#include "tests/support/TestFiles.h"
#include "tools/sample/SamplePrinter.h"
#include "tools/testkit/XlReader.h"
#include "platform/WinGdi.h"
#include "platform/WinSpool.h"

namespace {

// The printer's default DEVMODE composed with the plug-in, with `choices` made in its private
// part as the user-interface plug-in makes them for one job, and `coreChoices` in the core
// driver's block.
std::vector<BYTE> JobDevmode(const std::vector<PRINT_FEATURE_OPTION>& choices,
                             const std::vector<PRINT_FEATURE_OPTION>& coreChoices = {})
{
    QvTest::CRendplug plugin;
    if (!plugin.Loaded())
        return {};
    const std::unique_ptr<QvTest::CTestDevice> device = plugin.NewDevice();
    const auto description = Qvpf::CDXDSingleton::GetInstance().Get(plugin.Printer());
    EXPECT_TRUE(device && description);
    if (!device || !description)
        return {};
    std::vector<BYTE> devmode = device->devmode;
    auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
    BYTE* part = devmode.data() + dm->dmSize + plugin.Core().BlockSize();
    Qvpf::CDeviceModel_PlugIn model(
        description.get(), Qvpf::SettingsBlob(part, plugin.PrivateSize()), plugin.Printer());
    (void)model.LoadSettings(plugin.Printer(), 0);
    for (const PRINT_FEATURE_OPTION& pair : choices) {
        DWORD result = 0;
        EXPECT_EQ(model.SetCurrentOption(&pair, &result), S_OK)
            << pair.pszFeature << " " << pair.pszOption;
    }
    const auto size = static_cast<DWORD>(devmode.size());
    const auto core = plugin.Core().Helper(dm, size);
    for (const PRINT_FEATURE_OPTION& pair : coreChoices) {
        DWORD written = 0;
        DWORD result = 0;
        EXPECT_EQ(core->SetOptions(dm, size, TRUE, &pair, 1, &written, &result), S_OK)
            << pair.pszFeature << " " << pair.pszOption;
    }
    return devmode;
}

// A blank document of `pages` pages printed with the DEVMODE (none: the printer's); the job
// file's bytes.
std::string Print(const std::vector<BYTE>& devmode, int pages)
{
    HDC dc =
        CreateDCW(u"WINSPOOL", std::u16string(QvSample::kPrinterName).c_str(), nullptr,
                  devmode.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(devmode.data()));
    EXPECT_NE(dc, nullptr);
    if (dc == nullptr)
        return {};
    DOCINFOW info{sizeof(DOCINFOW), u"Laid out", nullptr, nullptr, 0};
    bool printed = StartDocW(dc, &info) > 0;
    for (int i = 0; printed && i < pages; ++i)
        printed = StartPage(dc) > 0 && EndPage(dc) > 0;
    EXPECT_TRUE(EndDoc(dc) > 0 && printed);
    DeleteDC(dc);
    return QvTest::ReadHostFile(QvSample::kJobFile);
}

bool Has(const std::string& text, const std::string& line)
{
    return text.find(line) != std::string::npos;
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The pages placed on each sheet of the stream, in sheet order.
std::vector<int> CellsPerSheet(const std::string& job)
{
    const size_t stream = job.find(") HP-PCL XL");
    if (stream == std::string::npos)
        return {};
    std::vector<int> sheets;
    for (const QvTest::XlOperator& op : QvTest::ReadXlStream(job.substr(stream)).operators) {
        const std::string name = QvTest::XlOperatorName(op.op);
        if (name == "BeginPage")
            sheets.push_back(0);
        else if (name == "SetPageDefaultCTM" && !sheets.empty())
            ++sheets.back();
    }
    return sheets;
}

// The interpreter prints the job's sheets without error, where it runs.
void ExpectRendered(const std::string& job, size_t sheets)
{
    const QvTest::PclRun run = QvTest::RenderPclJob(job);
    if (run.result == QvTest::EPclResult::Unavailable)
        return;
    EXPECT_EQ(run.result, QvTest::EPclResult::Rendered) << run.report;
    EXPECT_EQ(run.pages, static_cast<int>(sheets)) << run.report;
}

class RmJobLayoutChoiceTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(QvSample::InstallSamplePrinter(), 0u); }
};

TEST_F(RmJobLayoutChoiceTest, TheJobsDevmodeChoosesBookletPosterPagesPerSheetAndAutomaticColour)
{
    const struct
    {
        const char* what;
        std::vector<PRINT_FEATURE_OPTION> choices;
        std::vector<PRINT_FEATURE_OPTION> coreChoices;
        int pages;
        std::vector<std::string> lines; // in the header or the trailer
        std::vector<int> sheets;        // pages placed on each side
        const char* sideColour;         // every side's colour class
    } cases[] = {
        {"4-up in automatic colour",
         {{"MultipleUp", "4Up"}},
         {{"ColorMode", "AUTO"}},
         8,
         {"@PJL SET RENDERMODE=COLOR\n", "@PJL SET JOBATTR=\"@TCPR=24\"\n",
          "@PJL SET JOBATTR=\"@NLPP=N4\"\n", "QVJOBINFO NUP=4\n", "QVJOBINFO COLORMODE=COLOR\n",
          "QVJOBINFO PHYSICALPAGES=2\n", "QVJOBINFO LOGICALPAGES=8\n"},
         {4, 4},
         "QVPC=01"}, // decided side by side: blank sides hold no colour
        {"booklet",
         {{"PageLayout", "Booklet"}, {"BookletLayout", "On"}},
         {},
         8,
         {"@PJL SET DUPLEX=ON\n", "@PJL SET BINDING=SHORTEDGE\n",
          "@PJL SET JOBATTR=\"@BKLT=NONEDIVIDE\"\n", "QVJOBINFO BOOKLETTYPE=TYPE[NONEDIVIDE]\n",
          "QVJOBINFO DUPLEXTYPE=TUMBLE\n", "QVJOBINFO PHYSICALPAGES=4\n",
          "QVJOBINFO ESTIMATEDSHEETS=2\n"},
         {2, 2, 2, 2},
         "QVPC=03"}, // the sample's colour
        {"2 x 2 poster",
         {{"PageLayout", "Poster"}},
         {},
         1,
         {"@PJL SET JOBATTR=\"@NLPP=P4\"\n", "QVJOBINFO POSTER=4\n", "QVJOBINFO PHYSICALPAGES=4\n",
          "QVJOBINFO LOGICALPAGES=1\n"},
         {1, 1, 1, 1},
         "QVPC=03"},
        {"3 x 3 poster",
         {{"PageLayout", "Poster"}, {"PosterMode", "3x3"}},
         {},
         1,
         {"@PJL SET JOBATTR=\"@NLPP=P9\"\n", "QVJOBINFO POSTER=9\n", "QVJOBINFO PHYSICALPAGES=9\n"},
         std::vector<int>(9, 1),
         "QVPC=03"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<BYTE> devmode = JobDevmode(c.choices, c.coreChoices);
        ASSERT_FALSE(devmode.empty());
        const std::string job = Print(devmode, c.pages);
        ASSERT_FALSE(job.empty());
        for (const std::string& line : c.lines)
            EXPECT_TRUE(Has(job, line)) << line;
        EXPECT_EQ(CellsPerSheet(job), c.sheets);
        EXPECT_EQ(Count(job, c.sideColour), c.sheets.size()) << c.sideColour;
        ExpectRendered(job, c.sheets.size());
    }
    // The choices belonged to those jobs: the printer's own DEVMODE still prints one-up.
    const std::string plain = Print({}, 2);
    EXPECT_TRUE(Has(plain, "QVJOBINFO NUP=1\n"));
    EXPECT_TRUE(Has(plain, "QVJOBINFO POSTER=1\n"));
    EXPECT_TRUE(Has(plain, "QVJOBINFO BOOKLETTYPE=TYPE[NOBOOKLET]\n"));
    EXPECT_EQ(CellsPerSheet(plain), (std::vector<int>{1, 1}));
    EXPECT_FALSE(Has(plain, "RENDERMODE")) << "the sample's own colour is plain colour";
    ExpectRendered(plain, 2);
}

} // namespace
