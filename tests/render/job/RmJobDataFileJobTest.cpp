// Whole jobs of the sample printer through rendplug.dll whose job data the user-interface side
// left in the job's job-data file: the settings it carries reach the job's header, the file is
// gone after the job, and the job still renders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/render/JobDataFile.h"
#include "tests/support/JobDataWriter.h"
#include "tests/support/PclInterpreter.h"
#include "tests/support/SampleJob.h"
#include "tests/support/TestFiles.h"
#include "tools/sample/SamplePrinter.h"
#include "platform/WinFile.h"
#include "platform/WinGdi.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuSpooler.h"

namespace {

constexpr uint64_t kClock = 134100000000000000ull; // the submission time of every job here

using QvTest::JobHeader;

using QvTest::NextJobDataPath;
using QvTest::WriteJobData;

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
    // The baseline is printed before the data file exists; its header has to show the toner
    // setting off, or the change below would prove nothing.
    const std::string plain = JobHeader(QvTest::PrintOnePage(u"Data by file"));
    ASSERT_FALSE(plain.empty());

    // Asked for after the baseline job, as the path has to fit the job printed next.
    const std::u16string path = NextJobDataPath();
    // The terminator the compiler adds supplies a second closing zero, and sizeof counts it: 10 +
    // 6 + 1 = 17 bytes. The data is passed as a pointer range because a plain C string would end
    // after "TonerSave".
    const char pairs[] = "TonerSave\0Light\0";
    WriteJobData(path,
                 QvTest::CJobDataWriter().Add(0x2001, {pairs, pairs + sizeof(pairs)}).Bytes());
    const std::string job = QvTest::PrintOnePage(u"Data by file");
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << "the file is used up";
    const std::string header = JobHeader(job);
    ASSERT_NE(plain.find("@PJL SET ECONOMODE=OFF\n"), std::string::npos) << plain;
    EXPECT_NE(header.find("@PJL SET ECONOMODE=MODE1\n"), std::string::npos) << header;
    const QvTest::PclRun run = QvTest::RenderPclJob(job);
    // Where the interpreter is unavailable, only the rendering check is left out; the header has
    // been checked by then.
    if (run.result != QvTest::EPclResult::Unavailable) {
        EXPECT_EQ(run.result, QvTest::EPclResult::Rendered) << run.report;
    }
}

// The pairs are the same as in the test above, so the writer's identity is what makes the
// difference.
TEST_F(RmJobDataFileJobTest, AFilePlantedByAnotherUserChangesNothing)
{
    const std::u16string path = NextJobDataPath();
    const char pairs[] = "TonerSave\0Light\0";
    // The file has to be created under the other identity. The switch back comes before printing,
    // so that the job runs as someone other than the file's writer.
    QvEmu::SetAdministrator(false);
    QvEmu::SetUserName(u"mallory");
    WriteJobData(path,
                 QvTest::CJobDataWriter().Add(0x2001, {pairs, pairs + sizeof(pairs)}).Bytes());
    QvEmu::SetUserName(u"");
    QvEmu::SetAdministrator(true);

    const std::string header = JobHeader(QvTest::PrintOnePage(u"Data by file"));
    // The value the job has without any data file.
    EXPECT_NE(header.find("@PJL SET ECONOMODE=OFF\n"), std::string::npos) << header;
    // Here the file must still exist: a job removes the data it has used, but leaves another
    // user's file in place.
    EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << "not ours to delete";
}
