// Whole jobs of the sample printer through rendplug.dll whose job data the user-interface side
// left in the job's job-data file: the settings it carries reach the job's header, the file is
// gone after the job, and the job still renders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/util/FileHelpers.h"
#include "core/util/SpoolerInfo.h"
#include "tests/support/JobDataWriter.h"
#include "tests/support/PclInterpreter.h"
#include "tests/support/SampleJob.h"
#include "tests/support/TestFiles.h"
#include "tools/sample/SamplePrinter.h"
#include "platform/WinFile.h"
#include "platform/WinGdi.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuSpooler.h"

namespace {

constexpr uint64_t kClock = 134100000000000000ull; // the submission time of every job here

using QvTest::JobHeader;

// The path the user-interface side names the coming job's file by: the clock stands still, so
// the job is submitted by the same user on the same machine at the time a probe job shows.
std::u16string NextJobDataPath()
{
    std::u16string name(QvSample::kPrinterName);
    HANDLE printer = nullptr;
    EXPECT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"probe"), nullptr, const_cast<LPWSTR>(u"RAW")};
    Qvpf::JobInfoBuffer job{
        {}, printer, StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc)), 1};
    EXPECT_TRUE(Qvpf::LoadJobInfo(job));
    const std::u16string file = QvTest::JobDataFileName(*job.As<JOB_INFO_1W>());
    (void)EndDocPrinter(printer);
    ClosePrinter(printer);
    std::u16string folder;
    EXPECT_TRUE(Qvpf::GetTempFolderPath(folder));
    return folder + file;
}

void WriteJobData(const std::u16string& path, const std::vector<BYTE>& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    CloseHandle(file);
}

class RmJobDataFileJobTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(QvSample::InstallSamplePrinter(), 0u);
        QvEmu::SetClock(kClock);
    }
};

} // namespace

TEST_F(RmJobDataFileJobTest, TheFilesFeaturePairsReachTheHeader)
{
    const std::string plain = JobHeader(QvTest::PrintOnePage(u"Data by file"));
    ASSERT_FALSE(plain.empty());

    const std::u16string path = NextJobDataPath();
    const char pairs[] = "TonerSave\0Light\0";
    WriteJobData(path,
                 QvTest::CJobDataWriter().Add(0x2001, {pairs, pairs + sizeof(pairs)}).Bytes());
    const std::string job = QvTest::PrintOnePage(u"Data by file");
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << "the file is used up";
    const std::string header = JobHeader(job);
    ASSERT_NE(plain.find("@PJL SET ECONOMODE=OFF\n"), std::string::npos) << plain;
    EXPECT_NE(header.find("@PJL SET ECONOMODE=MODE1\n"), std::string::npos) << header;
    const QvTest::PclRun run = QvTest::RenderPclJob(job);
    if (run.result != QvTest::EPclResult::Unavailable)
        EXPECT_EQ(run.result, QvTest::EPclResult::Rendered) << run.report;
}

TEST_F(RmJobDataFileJobTest, AFilePlantedByAnotherUserChangesNothing)
{
    const std::u16string path = NextJobDataPath();
    const char pairs[] = "TonerSave\0Light\0";
    QvEmu::SetAdministrator(false);
    QvEmu::SetUserName(u"mallory");
    WriteJobData(path,
                 QvTest::CJobDataWriter().Add(0x2001, {pairs, pairs + sizeof(pairs)}).Bytes());
    QvEmu::SetUserName(u"");
    QvEmu::SetAdministrator(true);

    const std::string header = JobHeader(QvTest::PrintOnePage(u"Data by file"));
    EXPECT_NE(header.find("@PJL SET ECONOMODE=OFF\n"), std::string::npos) << header;
    EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << "not ours to delete";
}
