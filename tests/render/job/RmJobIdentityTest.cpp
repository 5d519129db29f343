// Whole jobs of the sample printer through rendplug.dll: the document name and the job type the
// header names reach the job file, and the device's character ranges decide the name's line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/render/RendplugHarness.h"
#include "tests/support/PclInterpreter.h"
#include "tests/support/TestFiles.h"
#include "tools/sample/SamplePrinter.h"
#include "platform/WinGdi.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuMachine.h"

namespace {

// A one-page blank document of the installed sample printer; the job file's bytes.
std::string PrintOnePage(const char16_t* name)
{
    HDC dc =
        CreateDCW(u"WINSPOOL", std::u16string(QvSample::kPrinterName).c_str(), nullptr, nullptr);
    EXPECT_NE(dc, nullptr);
    if (dc == nullptr)
        return {};
    DOCINFOW info{sizeof(DOCINFOW), name, nullptr, nullptr, 0};
    const bool printed = StartDocW(dc, &info) > 0 && StartPage(dc) > 0 && EndPage(dc) > 0;
    EXPECT_TRUE(EndDoc(dc) > 0 && printed);
    DeleteDC(dc);
    return QvTest::ReadHostFile(QvSample::kJobFile);
}

// The job-control header: up to the PCL XL stream.
std::string Header(const std::string& job)
{
    return job.substr(0, job.find(") HP-PCL XL"));
}

// The job-information lines after the stream's end.
std::string Trailer(const std::string& job)
{
    const size_t at = job.rfind("\x1B%-12345X");
    return at == std::string::npos ? std::string() : job.substr(at);
}

bool Has(const std::string& text, const std::string& line)
{
    return text.find(line) != std::string::npos;
}

void ExpectRendered(const std::string& job)
{
    const QvTest::PclRun run = QvTest::RenderPclJob(job);
    if (run.result == QvTest::EPclResult::Unavailable)
        return;
    EXPECT_EQ(run.result, QvTest::EPclResult::Rendered) << run.report;
}

// The sample printer installed from a copy whose include has one text replaced.
void InstallVariant(const std::string& from, const std::string& to, const std::string& include)
{
    const std::filesystem::path folder = QvTest::SampleVariant({{from, to}}, include);
    ASSERT_EQ(QvSample::InstallSamplePrinter(folder), 0u);
    // The defaults the driver stored for the printer are the old description's.
    std::u16string name(QvSample::kPrinterName);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &defaults));
    (void)DeletePrinterDataExW(printer, u"PrinterDriverData", u"Default OEM DevMode");
    ClosePrinter(printer);
}

constexpr char kAcnaRanges[] = "*Option: ACNA\n    {\n        *MaxLength: 64\n"
                               "        *MinMaxSb: \"20,7E,A1,FF\"";

class RmJobIdentityTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(QvSample::InstallSamplePrinter(), 0u); }
    void TearDown() override { (void)QvSample::InstallSamplePrinter(); }
};

// StartDoc gives the record the spooler's job, so the header finds the job's document.
TEST_F(RmJobIdentityTest, TheDocumentNameReachesTheHeader)
{
    const std::string job = PrintOnePage(u"Doc1");
    ASSERT_FALSE(job.empty());
    EXPECT_TRUE(Has(Header(job), "@PJL COMMENT DNAME=Doc1\n")) << Header(job);
    ExpectRendered(job);
}

// The trailer's job type is the one the header names, for every job type of the sample.
TEST_F(RmJobIdentityTest, TheTrailerNamesTheHeadersJobType)
{
    const struct
    {
        const char* option;
        const char* header;
        const char* trailer;
    } cases[] = {
        {"NormalPrint", "@PJL JOB", "@PJL COMMENT QVJOBINFO STOREDJOBTYPE=IMMEDIATE\n"},
        {"Fax", "@PJL JOB MODE=DIRECTFAX", "@PJL COMMENT QVJOBINFO JOBTYPE=DIRECTFAX\n"},
        {"SecurePrint", "@PJL JOB", "@PJL COMMENT QVJOBINFO STOREDJOBTYPE=SECURITY\n"},
        {"SamplePrint", "@PJL JOB", "@PJL COMMENT QVJOBINFO STOREDJOBTYPE=PROOF\n"},
        {"DelayedPrint", "@PJL JOB", "@PJL COMMENT QVJOBINFO STOREDJOBTYPE=DELAY\n"},
        {"SaveToMailBox", "@PJL JOB", "@PJL COMMENT QVJOBINFO STOREDJOBTYPE=PERSONALBOX\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        InstallVariant("*DefaultOption: NormalPrint", std::string("*DefaultOption: ") + c.option,
                       "QVVantorC7.dxd");
        const std::string job = PrintOnePage(u"Typed");
        ASSERT_FALSE(job.empty());
        EXPECT_TRUE(Has(Header(job), c.header)) << Header(job);
        const std::string trailer = Trailer(job);
        EXPECT_TRUE(Has(trailer, c.trailer)) << trailer;
        if (std::string(c.option) == "Fax") {
            EXPECT_FALSE(Has(trailer, "JOBTYPE=PRINT")) << trailer;
        }
        ExpectRendered(job);
    }
}

// The name's line is written only when the ranges of "ACNA" allow every character; ranges the
// description names but that cannot be read refuse every name.
TEST_F(RmJobIdentityTest, TheDocumentNameKeepsToTheDevicesRanges)
{
    const struct
    {
        const char* ranges; // replaces the sample's "*MinMaxSb:" line of ACNA; null: as sampled
        const char16_t* name;
        const char* line; // null: no name line
    } cases[] = {
        {nullptr, u"Caf\u00E9", "@PJL COMMENT DNAME=Caf\xE9\n"},
        {"*MinMaxSb: \"20,7E\"", u"Caf\u00E9", nullptr},
        {"*MinMaxSb: \"20,7E\"", u"Cafe", "@PJL COMMENT DNAME=Cafe\n"},
        {"*MinMaxSb: \"zz\"", u"Cafe", nullptr},
        // A "*CodeRange:" block whose values are no resource strings gives no ranges.
        {"*CodeRange:\n        {\n            *MinMaxSb: \"20,7E\"\n        }", u"Cafe", nullptr},
        // A block that names none of the ranges leaves them to the option's own.
        {"*CodeRange:\n        {\n            *ErrMsgID: 1\n        }\n        *MinMaxSb: "
         "\"20,7E\"",
         u"Caf\u00E9", nullptr},
        {"*CodeRange:\n        {\n            *ErrMsgID: 1\n        }\n        *MinMaxSb: "
         "\"20,7E\"",
         u"Cafe", "@PJL COMMENT DNAME=Cafe\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ranges != nullptr ? c.ranges : "as sampled");
        if (c.ranges != nullptr) {
            std::string to = kAcnaRanges;
            to.replace(to.find("*MinMaxSb:"), std::string::npos, c.ranges);
            InstallVariant(kAcnaRanges, to, "QVVantorC7_JobIdentity.dxdi");
        } else {
            ASSERT_EQ(QvSample::InstallSamplePrinter(), 0u);
        }
        const std::string job = PrintOnePage(c.name);
        ASSERT_FALSE(job.empty());
        const std::string header = Header(job);
        if (c.line != nullptr)
            EXPECT_TRUE(Has(header, c.line)) << header;
        else
            EXPECT_FALSE(Has(header, "DNAME=")) << header;
    }
    // A description without the limits feature names no ranges: every name passes.
    InstallVariant("*Feature: PJLInfo\n", "*Feature: NotDescribed\n",
                   "QVVantorC7_JobIdentity.dxdi");
    const std::string header = Header(PrintOnePage(u"Caf\u00E9"));
    EXPECT_TRUE(Has(header, "@PJL COMMENT DNAME=Caf\xE9\n")) << header;
}

} // namespace
