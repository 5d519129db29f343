// The marked job's hand-off: the library set up in its order, each output made from the job file
// and printed, the first into the driver's own job and each further one into a RAW job.
#include "render/job/RmMarkingHandOff.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/util/TextConvert.h"
#include "render/base/RmFileIo.h"
#include "core/marking/MarkingBridge.h"
#include "render/job/RmMarkingSetup.h"
#include "tests/render/MarkingLibrary.h"
#include "tests/render/xl/XlTestFrame.h"
#include "tests/support/PclInterpreter.h"
#include "tests/support/TestFiles.h"
#include "tools/sample/SamplePrinter.h"
#include "platform/WinFile.h"
#include "platform/emu/EmuSpooler.h"

namespace {

using QvTest::CMarkingLibrary;

// A job on the sample printer, a job file and a library whose output n is the job file's bytes
// followed by " marked n".
class RmMarkingHandOffTest : public testing::Test
{
protected:
    // The handle is created while the fake library answers its calls, and the records of calls,
    // printer writes and the port file are cleared last, so each test counts from nothing.
    void SetUp() override
    {
        ASSERT_TRUE(m_library.Loaded());
        ASSERT_TRUE(m_frame.AttachPrinter());
        Qvpf::RmPdev* p = m_frame.Pdev();
        // These flags stand for a printer document that is already started and a job that is still
        // open, the state in which the first output can go into the driver's own job.
        p->pageFlags = Qvpf::kPageDocumentStarted | Qvpf::kPageJobOpen; // after EndXlJob
        p->jobOptions.rawJobPrinter = m_frame.Sink()->printer;
        // copy writes the six characters without a NUL, so the text's end has to come from what
        // the field already holds.
        std::u16string(u"Report").copy(p->jobOptions.rawJobDocument, 6);
        ASSERT_EQ(Qvpf::MakeRmTempFileName(m_jobFile), 1);
        QvTest::WriteHostFile(m_jobFile, kJob);
        m_library.actions["QVTMB_AddGM"] = [this](const intptr_t* args) -> intptr_t {
            if (static_cast<int>(args[4]) == failingOutput)
                return 0;
            const std::string job = QvTest::ReadHostFile(
                Qvpf::AnsiToWide(reinterpret_cast<const char*>(args[1])));
            QvTest::WriteHostFile(Qvpf::AnsiToWide(reinterpret_cast<const char*>(args[2])),
                                  job + " marked " + std::to_string(args[4]));
            return 1;
        };
        m_holder.library = Qvpf::GmbCreateHandle("P", "M", "PCLXL", 1);
        ASSERT_NE(m_holder.library, nullptr);
        m_library.calls.clear();
        QvEmu::ClearPrinterWrites();
        (void)DeleteFileW(std::u16string(QvSample::kJobFile).c_str());
    }
    // The handle is released while the library is still known; forgetting the library first would
    // leave the release nothing to call.
    void TearDown() override
    {
        (void)Qvpf::GmbReleaseHandle(m_holder.library);
        Qvpf::ForgetMarkingLibrary();
        (void)DeleteFileW(m_jobFile);
    }
    std::vector<QvTest::CMarkingCall> Calls(const std::string& entry) const
    {
        std::vector<QvTest::CMarkingCall> calls;
        for (const QvTest::CMarkingCall& c : m_library.calls) {
            if (c.entry == entry)
                calls.push_back(c);
        }
        return calls;
    }
    // The RAW jobs the writes went to besides the driver's own, each with the bytes of the
    // printer's port file (the RAW jobs print there).
    std::vector<std::string> RawJobs(DWORD ownJob) const
    {
        // A set, because a job may be written in several pieces that all carry the same ID and
        // must count once.
        std::set<DWORD> ids;
        for (const QvEmu::CPrinterWrite& w : QvEmu::PrinterWrites()) {
            if (w.jobId != ownJob)
                ids.insert(w.jobId);
        }
        // The bytes are the whole port file, repeated for each job ID found. They belong to a
        // certain job just when there is a single RAW job; two would give two equal strings.
        return std::vector<std::string>(ids.size(), QvTest::ReadHostFile(QvSample::kJobFile));
    }
    // The first output goes into the driver's own job, so the first write names that job. With
    // nothing written the result is 0.
    DWORD OwnJob() const
    {
        const std::vector<QvEmu::CPrinterWrite> writes = QvEmu::PrinterWrites();
        return writes.empty() ? 0 : writes.front().jobId;
    }

    static constexpr char kJob[] = ") HP-PCL XL;2;1\nthe job";
    QvTest::CXlTestFrame m_frame{true}; // the machine first, then the library's registration
    CMarkingLibrary m_library;
    WCHAR m_jobFile[MAX_PATH] = {};
    // The 2 is the library's output count, enough for the two outputs the tests ask for; one test
    // lowers it to 1.
    Qvpf::GmbHandleHolder m_holder{nullptr, 2};
    // Outputs are numbered from 1, so 0 refuses none of them.
    int failingOutput = 0;
};

TEST_F(RmMarkingHandOffTest, TheFirstOutputGoesIntoTheDriversJobTheSecondIntoARawJob)
{
    ASSERT_EQ(Qvpf::SendGuardmarkOutputs(&m_holder, 2, m_jobFile, m_frame.Pdev()), 0);
    const std::vector<QvTest::CMarkingCall> adds = Calls("QVTMB_AddGM");
    ASSERT_EQ(adds.size(), 2u);
    const std::string jobA = Qvpf::WideToAnsi(m_jobFile);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(adds[i].args[0], reinterpret_cast<intptr_t>(m_holder.library));
        EXPECT_EQ(adds[i].texts.at(1), jobA);
        EXPECT_EQ(adds[i].args[4], static_cast<intptr_t>(i + 1));
    }
    EXPECT_EQ(adds[0].texts.count(3), 0u) << "no client ID for the driver's own job";
    // The path is taken from the recorded call because the hand-off picks the output file's name
    // itself.
    const std::string output = adds[0].texts.at(2);
    EXPECT_EQ(adds[1].texts.at(2), output) << "one output file serves in turn";
    EXPECT_EQ(GetFileAttributesW(Qvpf::AnsiToWide(output).c_str()), INVALID_FILE_ATTRIBUTES)
        << "the output file is deleted";

    const DWORD own = OwnJob();
    // One comparison checks two things: exactly one job besides the driver's own was written to,
    // and the port file holds the second output and nothing else.
    EXPECT_EQ(RawJobs(own), std::vector<std::string>{std::string(kJob) + " marked 2"});
    EXPECT_EQ(m_frame.FinishJob(), std::string(kJob) + " marked 1");
    EXPECT_NE(GetFileAttributesW(m_jobFile), INVALID_FILE_ATTRIBUTES) << "the caller's to delete";
}

// A whole PCL XL job marked as it is: each output prints, in its own job.
TEST_F(RmMarkingHandOffTest, EachMarkedOutputPrintsWhole)
{
    // The session stands between PJL lines as a real job file has them, so the interpreter can be
    // given each printed output as a complete job.
    const std::string job = "\x1B%-12345X@PJL ENTER LANGUAGE=PCLXL\n" + QvTest::BlankPclXlSession() +
                            "\x1B%-12345X@PJL EOJ\n";
    QvTest::WriteHostFile(m_jobFile, job);
    // This replaces the marking action from SetUp with a plain copy, so both outputs must equal
    // the job file byte for byte.
    m_library.actions["QVTMB_AddGM"] = [](const intptr_t* args) -> intptr_t {
        // FALSE lets the copy overwrite an existing output file; with TRUE it would fail if the
        // file is already there when the library is called.
        return CopyFileW(Qvpf::AnsiToWide(reinterpret_cast<const char*>(args[1])).c_str(),
                         Qvpf::AnsiToWide(reinterpret_cast<const char*>(args[2])).c_str(), FALSE)
                   ? 1
                   : 0;
    };
    ASSERT_EQ(Qvpf::SendGuardmarkOutputs(&m_holder, 2, m_jobFile, m_frame.Pdev()), 0);
    const std::vector<std::string> raw = RawJobs(OwnJob());
    const std::string own = m_frame.FinishJob();
    ASSERT_EQ(raw.size(), 1u);
    for (const std::string& output : {own, raw.front()}) {
        EXPECT_EQ(output, job);
        QVPF_EXPECT_PCL_RENDERS(output);
    }
}

TEST_F(RmMarkingHandOffTest, AFailureStopsTheOutputsWithTheOnesSentStayingSent)
{
    // The library refuses the second output: the first is printed, no RAW job starts.
    failingOutput = 2;
    EXPECT_EQ(Qvpf::SendGuardmarkOutputs(&m_holder, 2, m_jobFile, m_frame.Pdev()), -1);
    // The refused call is recorded too: output 1 was made, output 2 was asked for and refused.
    EXPECT_EQ(Calls("QVTMB_AddGM").size(), 2u);
    EXPECT_TRUE(RawJobs(OwnJob()).empty());
    EXPECT_EQ(m_frame.FinishJob(), std::string(kJob) + " marked 1");
}

TEST_F(RmMarkingHandOffTest, NoOutputPastTheLibrarysCountIsAskedFor)
{
    // The caller still asks for two outputs. The first is made and printed, then the hand-off
    // returns -1 without asking the library for the second.
    m_holder.outputCount = 1;
    EXPECT_EQ(Qvpf::SendGuardmarkOutputs(&m_holder, 2, m_jobFile, m_frame.Pdev()), -1);
    EXPECT_EQ(Calls("QVTMB_AddGM").size(), 1u);
    EXPECT_TRUE(RawJobs(OwnJob()).empty());
    EXPECT_EQ(m_frame.FinishJob(), std::string(kJob) + " marked 1");
}

TEST_F(RmMarkingHandOffTest, SetUpStopsAtTheFirstRefusalBeforeAnyOutput)
{
    const BYTE first[3] = {1, 2, 3};
    const BYTE second[2] = {4, 5};
    const Qvpf::MarkingBlocks blocks{first, second};
    Qvpf::RmPdev* p = m_frame.Pdev();
    p->jobOptions.markingOutputCount = 2;
    // Each case lists the library's two answers and the calls expected up to the refusal. The last
    // one gets as far as a valid count, but 3 is not the 2 announced in the job options.
    const struct
    {
        const char* name;
        intptr_t settings, outputs;
        std::vector<std::string> calls;
    } cases[] = {
        {"settings refused", 0, 2, {"QVTMB_SetGMBSettings"}},
        {"outputs unknown", 1, -1, {"QVTMB_SetGMBSettings", "QVTMB_GetNumOfOutputs"}},
        {"another count than announced", 1, 3, {"QVTMB_SetGMBSettings", "QVTMB_GetNumOfOutputs"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing in each turn lets Entries be compared with that case alone, and leaves the last
        // case's calls for the argument checks below.
        m_library.calls.clear();
        m_library.answers["QVTMB_SetGMBSettings"] = c.settings;
        m_library.answers["QVTMB_GetNumOfOutputs"] = c.outputs;
        EXPECT_EQ(Qvpf::PrepareGuardmarkHandle(&m_holder, p, blocks), -1);
        EXPECT_EQ(m_library.Entries(), c.calls);
    }
    // The blocks go as they are, with their sizes.
    const QvTest::CMarkingCall& settings = m_library.calls.front();
    EXPECT_EQ(settings.args[1], reinterpret_cast<intptr_t>(first));
    EXPECT_EQ(settings.args[2], 3);
    EXPECT_EQ(settings.args[3], reinterpret_cast<intptr_t>(second));
    EXPECT_EQ(settings.args[4], 2);
    // The holder takes the count even when the set-up then fails on it.
    EXPECT_EQ(m_holder.outputCount, 3u) << "the library's count is kept";

    // Nothing to hand off: no job file, or no outputs announced.
    m_library.calls.clear();
    // The announced count is still 2 here, so the absent file alone causes the failure; the next
    // call has the file but a count of 0.
    EXPECT_EQ(Qvpf::ApplyGuardmarkToJob(p, u"C:\\Jobs\\absent.prn"), -1);
    p->jobOptions.markingOutputCount = 0;
    EXPECT_EQ(Qvpf::ApplyGuardmarkToJob(p, m_jobFile), -1);
    EXPECT_TRUE(m_library.calls.empty());
    EXPECT_TRUE(QvEmu::PrinterWrites().empty()) << "nothing printed unmarked";
}

} // namespace
