// The job's job-data file at StartDoc: found by the job's record, applied and deleted; left alone
// when it cannot be trusted or held.
#include "render/job/CEscapeStreamData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/util/FileHelpers.h"
#include "core/util/SpoolerInfo.h"
#include "render/base/DocumentInfoUni.h"
#include "tests/support/JobDataWriter.h"
#include "tools/sample/SamplePrinter.h"
#include "platform/WinFile.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuSpooler.h"

namespace {

using namespace Qvpf;
using QvTest::BytesOf;

// Written through the layer, so that the writing user owns the file.
void WriteFileAs(const std::u16string& path, const std::vector<BYTE>& bytes)
{
    // CREATE_ALWAYS replaces whatever an earlier step left at the path, so the file holds exactly
    // these bytes.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // A failed assertion leaves only this helper, not the calling test, which then goes on without
    // the file.
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    CloseHandle(file);
}

bool Exists(const std::u16string& path)
{
    // Attributes come back for folders as well as files, which the test that puts a folder at the
    // job's path relies on.
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class CEscapeStreamDataTest : public testing::Test
{
protected:
    // The order matters: the printer must be installed before it can be opened, and the job needs
    // the open handle. StartDocPrinterW returns 0 on failure, so a nonzero id means the spooler
    // has a job whose record the tests can look up.
    void SetUp() override
    {
        ASSERT_EQ(QvSample::InstallSamplePrinter(), 0u);
        std::u16string name(QvSample::kPrinterName);
        ASSERT_TRUE(OpenPrinterW(name.data(), &m_printer, nullptr));
        DOC_INFO_1W doc{const_cast<LPWSTR>(u"Report"), nullptr, const_cast<LPWSTR>(u"RAW")};
        m_jobId = StartDocPrinterW(m_printer, 1, reinterpret_cast<LPBYTE>(&doc));
        ASSERT_NE(m_jobId, 0u);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion in SetUp, when the handle may still be null.
        // The job stays open until here, so its record can be read throughout the test.
        if (m_printer != nullptr) {
            (void)EndDocPrinter(m_printer);
            ClosePrinter(m_printer);
        }
    }
    // Where the user-interface plug-in puts this job's data.
    std::u16string ExpectedPath()
    {
        // The path is built from the spooler's level 1 record and the test's own name writer,
        // without CEscapeStreamData, so comparing the two checks one against the other. Folder and
        // name are joined as they are, so the folder has to end in a separator.
        JobInfoBuffer job{{}, m_printer, m_jobId, 1};
        EXPECT_TRUE(LoadJobInfo(job));
        std::u16string folder;
        EXPECT_TRUE(GetTempFolderPath(folder));
        return folder + QvTest::JobDataFileName(*job.As<JOB_INFO_1W>());
    }

    HANDLE m_printer = nullptr;
    DWORD m_jobId = 0;
    DocumentInfoUni m_info;
};

// The callback is a plain function pointer and carries no state of its own, so the count is
// global. A test that reads it sets it to zero first.
ULONG g_escapes = 0;
ULONG CountEscape(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID)
{
    ++g_escapes;
    return 1;
}

// One record of type 0x2003; once applied, its bytes turn up in the FaxCoverSheet side buffer.
const std::vector<BYTE> kContainer =
    QvTest::CJobDataWriter().Add(0x2003, BytesOf("cover sheet")).Bytes();

} // namespace

TEST_F(CEscapeStreamDataTest, TheJobsFileIsFoundAppliedAndDeleted)
{
    const std::u16string path = ExpectedPath();
    std::u16string found;
    // The name is asked for before the file is written: it comes from the job alone, and the file
    // need not exist.
    ASSERT_TRUE(CEscapeStreamData().GetFileName(m_printer, m_jobId, found));
    EXPECT_EQ(found, path);
    WriteFileAs(path, kContainer);

    EXPECT_TRUE(CEscapeStreamData().Load(m_printer, m_jobId, nullptr, m_info, {}));
    const auto cover = m_info.jobInfo.SideBuffer(EJobInfoSide::FaxCoverSheet);
    EXPECT_EQ(std::vector<BYTE>(cover.begin(), cover.end()), BytesOf("cover sheet"));
    EXPECT_FALSE(Exists(path));
    // No file for the job: nothing to load, and no error.
    DocumentInfoUni again;
    EXPECT_TRUE(CEscapeStreamData().Load(m_printer, m_jobId, nullptr, again, {}));
    // A missing file gives 0, unlike the -1 for a file or folder that is refused.
    EXPECT_EQ(CEscapeStreamData().LoadFile(nullptr, again, path, {}), 0);
    // A job the spooler does not know has no file name.
    EXPECT_FALSE(CEscapeStreamData().GetFileName(m_printer, m_jobId + 100, found));
}

TEST_F(CEscapeStreamDataTest, OnlyAFileOfTheJobsUserOrTheAdministratorsIsApplied)
{
    const std::u16string path = ExpectedPath();
    const struct
    {
        const char16_t* writer; // null: an administrator
        bool applied;
    } cases[] = {{u"alice", true}, {nullptr, true}, {u"mallory", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.writer != nullptr ? "user" : "administrator");
        // The identity is switched only around the write, because the writer becomes the owner. It
        // is back to an ordinary alice before the load, so the rows differ in the file's owner and
        // nothing else.
        QvEmu::SetAdministrator(c.writer == nullptr);
        QvEmu::SetUserName(c.writer != nullptr ? c.writer : u"");
        WriteFileAs(path, kContainer);
        QvEmu::SetAdministrator(false);
        QvEmu::SetUserName(u"alice");
        DocumentInfoUni info;
        const int32_t result = CEscapeStreamData().LoadFile(nullptr, info, path, {});
        // An applied file returns its size in bytes, a refused one -1.
        EXPECT_EQ(result, c.applied ? static_cast<int32_t>(kContainer.size()) : -1);
        EXPECT_EQ(info.jobInfo.SideBuffer(EJobInfoSide::FaxCoverSheet).empty(), !c.applied);
        // A planted file is not the driver's to delete.
        EXPECT_EQ(Exists(path), !c.applied);
        (void)DeleteFileW(path.c_str());
    }
}

TEST_F(CEscapeStreamDataTest, AFolderOrAnUnreadableContainerIsNoJobData)
{
    const std::u16string path = ExpectedPath();
    ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
    EXPECT_EQ(CEscapeStreamData().LoadFile(nullptr, m_info, path, {}), -1);
    EXPECT_TRUE(Exists(path));
    // The folder has to go before a file can be created at the same path.
    ASSERT_TRUE(RemoveDirectoryW(path.c_str()));
    // A file that is no container is read and deleted all the same; nothing is applied.
    WriteFileAs(path, BytesOf("not a container"));
    // The result counts the bytes read, not those applied: "not a container" has 15 characters.
    EXPECT_EQ(CEscapeStreamData().LoadFile(nullptr, m_info, path, {}), 15);
    EXPECT_FALSE(Exists(path));
    EXPECT_FALSE(m_info.packetReceived);
}

TEST_F(CEscapeStreamDataTest, AStatusInTheFileIsHeldButNotForwarded)
{
    const std::u16string path = ExpectedPath();
    // Parentheses matter here: twelve bytes of value 7, where braces would give two bytes, 12 and
    // 7.
    const std::vector<BYTE> status(12, 7);
    WriteFileAs(path, QvTest::CJobDataWriter().Add(0x2008, status).Bytes());
    SURFOBJ surface{};
    g_escapes = 0;
    // A working surface and callback are passed in, so that forwarding would be possible and a
    // count of 0 means something.
    EXPECT_TRUE(
        CEscapeStreamData().Load(m_printer, m_jobId, nullptr, m_info, {&surface, &CountEscape}));
    EXPECT_TRUE(m_info.pendingEscape);
    EXPECT_EQ(m_info.pendingEscapeData, status);
    EXPECT_EQ(g_escapes, 0u) << "only a container by escape forwards it";
}
