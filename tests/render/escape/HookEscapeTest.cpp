// Escapes as a document sends them through ExtEscape to the rendering plug-in's escape hook: the
// private escapes of the plug-ins, the render device's escapes and the applications' escapes each
// reach their handler, and the job they shaped prints with the header lines they changed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "render/base/RmPescTypes.h"
#include "render/escape/CEscapeBase.h"
#include "render/escape/PescEscapes.h"
#include "render/escape/RenderEscapes.h"
#include "tests/support/JobDataWriter.h"
#include "tests/support/PclInterpreter.h"
#include "tests/support/TestFiles.h"
#include "tools/sample/SamplePrinter.h"
#include "platform/WinGdi.h"
#include "platform/WinIni.h"
#include "core/util/FileHelpers.h"
#include "platform/WinFile.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuSpooler.h"

namespace {

using namespace Qvpf;
using QvTest::BytesOf;
using QvTest::CJobDataWriter;

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> out;
    for (uint32_t w : words)
        QvTest::PutU32(out, w);
    return out;
}
uint32_t WordAt(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
// An application escape's request: its 8-byte header, function and value.
std::vector<uint8_t> Pesc(uint16_t function, uint16_t value)
{
    return {8,
            0,
            0,
            0,
            static_cast<uint8_t>(function),
            static_cast<uint8_t>(function >> 8),
            static_cast<uint8_t>(value),
            static_cast<uint8_t>(value >> 8)};
}
std::vector<uint8_t> Text(const std::string& text)
{
    return {text.begin(), text.end() + 1};
}

struct CAnswer
{
    int result = 0;
    std::vector<uint8_t> out;
};

class HookEscapeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(QvSample::InstallSamplePrinter(), 0u);
        m_dc = CreateDCW(u"WINSPOOL", std::u16string(QvSample::kPrinterName).c_str(), nullptr,
                         nullptr);
        ASSERT_NE(m_dc, nullptr);
    }
    void TearDown() override
    {
        if (m_dc != nullptr)
            DeleteDC(m_dc);
    }

    CAnswer Escape(ULONG code, const std::vector<uint8_t>& in, size_t outSize = 0) const
    {
        CAnswer a;
        a.out.assign(outSize, 0xCC);
        a.result = ExtEscape(m_dc, static_cast<int>(code), static_cast<int>(in.size()),
                             in.empty() ? nullptr : reinterpret_cast<LPCSTR>(in.data()),
                             static_cast<int>(outSize),
                             outSize == 0 ? nullptr : reinterpret_cast<LPSTR>(a.out.data()));
        return a;
    }
    int Query(uint32_t code) const { return Escape(QUERYESCSUPPORT, Words({code})).result; }
    uint32_t Ask(uint32_t subCode) const
    {
        const CAnswer a = Escape(kEscapeQpdMode, Words({subCode, 0}), 8);
        EXPECT_EQ(a.result, 8) << "sub-code " << subCode;
        return WordAt(a.out, 0);
    }
    void StartJob(const char16_t* name)
    {
        DOCINFOW info{sizeof(DOCINFOW), name, nullptr, nullptr, 0};
        ASSERT_GT(StartDocW(m_dc, &info), 0);
    }
    std::string EndJob()
    {
        EXPECT_GT(StartPage(m_dc), 0);
        EXPECT_GT(EndPage(m_dc), 0);
        EXPECT_GT(EndDoc(m_dc), 0);
        return QvTest::ReadHostFile(QvSample::kJobFile);
    }

    HDC m_dc = nullptr;
};

bool Has(const std::string& job, const std::string& line)
{
    return job.find(line + "\n") != std::string::npos;
}

// One support query answers for all three families: the private codes by the plug-ins' own
// list, the application escapes by whether they are open now, the rest by the render device.
TEST_F(HookEscapeTest, SupportIsAnsweredByEachFamilysOwnList)
{
    const struct
    {
        uint32_t code;
        int closed, open;
    } cases[] = {
        {kEscapeQpdStart, 1, 1},
        {kEscapeQpdJobData, 1, 1},
        {kEscapeQpdMode, 1, 1},
        {kEscapeQpdSideJob, 1, 1},
        {kEscapeQvpv, 1, 1},
        {kEscapeQpdPsInject, 0, 0}, // the PostScript core's
        {kEscGetTechnology, 0x1071, 0x1071},
        {kEscGetJobId, 1, 1},
        {0x5002, 0, 0},
        {kPescPrivateGate, 1, 1},
        {kPescLayout, 0, 1},
        {kPescJobOwner, 0, 1},
        {0x00011074, 0, 1}, // an application escape by the low half of its code
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(Query(c.code), c.closed);
    }
    ASSERT_EQ(Escape(kPescPrivateGate, Pesc(kPescGateOpen, 0)).result, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(Query(c.code), c.open);
    }
}

// The user-interface plug-in's conversation around StartDoc and an application's escapes in the
// same document: each is answered, the header follows the job data, the layout and the owner
// texts, and with the call trace on only the render and application escapes leave their names.
TEST_F(HookEscapeTest, ADocumentsEscapesShapeItsJob)
{
    constexpr char16_t kLog[] = u"C:\\DEBUG_LOG\\WIN2000\\DDI_UM_TRACE_LOG.txt";
    const std::u16string cfg = QvEmu::DriverFolder() + u"\\QVVantorC7.cfg";
    ASSERT_TRUE(WritePrivateProfileSectionW(u"LOG", u"Log=3\0", cfg.c_str()));
    DeleteDC(m_dc);
    m_dc = CreateDCW(u"WINSPOOL", std::u16string(QvSample::kPrinterName).c_str(), nullptr, nullptr);
    ASSERT_NE(m_dc, nullptr);
    StartJob(u"Plain");
    const std::string plain = EndJob();
    EXPECT_TRUE(Has(plain, "@PJL SET JOBATTR=\"@NLPP=1\""));
    EXPECT_TRUE(Has(plain, "@PJL SET ECONOMODE=OFF"));

    EXPECT_EQ(Escape(kEscapeQpdStart, Words({1, 0})).result, 1);
    EXPECT_EQ(Ask(2), 2u) << "announced";
    StartJob(u"Escapes");
    EXPECT_EQ(Ask(6), 1u) << "the data comes by escape";

    const CAnswer size = Escape(kEscapeQpdMode, Words({3, 0}));
    ASSERT_GT(size.result, static_cast<int>(sizeof(DEVMODEW)));
    const CAnswer image = Escape(kEscapeQpdMode, Words({3, 0}), size.result);
    EXPECT_EQ(image.result, size.result);
    EXPECT_EQ(image.out[68] | (image.out[69] << 8), static_cast<int>(sizeof(DEVMODEW)))
        << "the image opens with the public DEVMODE";

    // The job data's held status opens the application escapes' gate through the render
    // device's escape.
    EXPECT_EQ(Escape(kPescLayout, Pesc(0x1304, 4)).result, 0) << "the gate is closed";
    const char pairs[] = "TonerSave\0Light\0";
    std::vector<uint8_t> owner(sizeof(JobOwnerInfo), 0);
    owner[0] = kOwnerJobOwner;
    std::memcpy(owner.data() + 2, "alice", 5);
    std::vector<uint8_t> status = Words({1, 0, 0xFFFF});
    EXPECT_EQ(Escape(kEscapeQpdJobData, CJobDataWriter()
                                            .Add(0x2001, {pairs, pairs + sizeof(pairs)})
                                            .Add(0x2008, status)
                                            .Add(0x2009, owner)
                                            .Bytes())
                  .result,
              1);
    const CAnswer back = Escape(kEscapeQpdMode, Words({5, 0}), sizeof(pairs));
    EXPECT_EQ(back.result, static_cast<int>(sizeof(pairs)));
    EXPECT_EQ(back.out, std::vector<uint8_t>(pairs, pairs + sizeof(pairs)));
    const CAnswer held = Escape(kEscGetPescStatus, {}, kPescStatusBytes);
    EXPECT_EQ(held.result, 1);
    EXPECT_EQ(WordAt(held.out, 0), 1u) << "the gate opened by the held status";

    const CAnswer technology = Escape(kEscGetTechnology, {0}, 5);
    EXPECT_EQ(std::string(technology.out.begin(), technology.out.end()), std::string("PCL6\0", 5));
    EXPECT_EQ(Escape(kPescPrivateGate, Pesc(kPescGateOpen, 0)).result, 1);
    EXPECT_EQ(Escape(kPescLayout, Pesc(0x1304, 4)).result, 1);
    EXPECT_EQ(Escape(kPescAccountId, Text("acct-7")).result, 1);
    EXPECT_EQ(Escape(kPescJobOwnerPassword, Text("hunter2")).result, 1);
    const CAnswer record = Escape(kEscGetJobOwnerInfo, {1, 0}, sizeof(JobOwnerInfo));
    ASSERT_EQ(record.result, 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.out.data()) + 2), "alice");
    EXPECT_NE(std::string(reinterpret_cast<const char*>(record.out.data()) + 67), "hunter2");

    const std::string job = EndJob();
    EXPECT_TRUE(Has(job, "@PJL SET JOBATTR=\"@JOAU=alice\"")) << job.substr(0, 1500);
    EXPECT_TRUE(Has(job, "@PJL SET JOBATTR=\"@DAID=acct-7\""));
    EXPECT_TRUE(Has(job, "@PJL SET JOBATTR=\"@NLPP=N4\""));
    EXPECT_TRUE(Has(job, "@PJL SET ECONOMODE=MODE1")) << "the job data's feature pair";
    EXPECT_TRUE(Has(job, "@PJL COMMENT QVJOBINFO NUP=4"));
    EXPECT_EQ(job.find("hunter2"), std::string::npos) << "no password in clear";
    EXPECT_EQ(Ask(6), 1u) << "the state outlives the document";
    DeleteDC(m_dc);
    m_dc = nullptr;
    WritePrivateProfileStringW(u"LOG", nullptr, nullptr, cfg.c_str());
    const std::string log = QvTest::ReadHostFile(kLog);
    EXPECT_NE(log.find("Escape = RDKESC_GET_JOBOWNERINFO"), std::string::npos) << log;
    EXPECT_NE(log.find("Escape = PESC_LAYOUT"), std::string::npos) << log;
    for (const char* secret : {"alice", "hunter2", "acct-7", "0x5150446"}) {
        SCOPED_TRACE(secret);
        EXPECT_EQ(log.find(secret), std::string::npos) << "private escapes and owner texts";
    }
    QVPF_EXPECT_PCL_RENDERS(job);
}

// A document that announces nothing: the plug-in finds its job's job-data file at StartDoc,
// applies it and deletes it. The clock stands still, so a spooler job started first gives the
// name the document's own job will have.
TEST_F(HookEscapeTest, AJobsOwnFileIsAppliedAtStartDoc)
{
    QvEmu::SetClock(134'418'960'000'000'000ULL);
    std::u16string name(QvSample::kPrinterName);
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"File"), nullptr, const_cast<LPWSTR>(u"RAW")};
    const DWORD probe = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
    std::vector<BYTE> record(4096);
    DWORD needed = 0;
    ASSERT_TRUE(
        GetJobW(printer, probe, 1, record.data(), static_cast<DWORD>(record.size()), &needed));
    std::u16string path;
    ASSERT_TRUE(GetTempFolderPath(path));
    path += QvTest::JobDataFileName(*reinterpret_cast<const JOB_INFO_1W*>(record.data()));
    (void)AbortPrinter(printer);
    ClosePrinter(printer);

    const char pairs[] = "TonerSave\0Lighter\0";
    std::vector<uint8_t> owner(sizeof(JobOwnerInfo), 0);
    owner[0] = kOwnerJobOwner;
    std::memcpy(owner.data() + 2, "bob", 3);
    const std::vector<BYTE> container =
        CJobDataWriter().Add(0x2001, {pairs, pairs + sizeof(pairs)}).Add(0x2009, owner).Bytes();
    QvTest::WriteHostFile(path, std::string(container.begin(), container.end()));
    StartJob(u"File");
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << "applied and deleted";
    EXPECT_EQ(Ask(6), 1u);
    const std::string job = EndJob();
    QvEmu::SetClock(0);
    EXPECT_TRUE(Has(job, "@PJL SET ECONOMODE=MODE2")) << job.substr(0, 1500);
    EXPECT_TRUE(Has(job, "@PJL SET JOBATTR=\"@JOAU=bob\""));
    QVPF_EXPECT_PCL_RENDERS(job);
}

// A reset between documents or before StartDoc keeps how the job data comes: the announcement
// and the state the last document left.
TEST_F(HookEscapeTest, AResetKeepsTheDeliveryState)
{
    DEVMODEW devmode{};
    devmode.dmSize = sizeof(DEVMODEW);
    devmode.dmFields = DM_ORIENTATION;
    devmode.dmOrientation = DMORIENT_PORTRAIT;
    ASSERT_EQ(Escape(kEscapeQpdStart, Words({1, 0})).result, 1);
    ASSERT_EQ(ResetDCW(m_dc, &devmode), m_dc);
    EXPECT_EQ(Ask(2), 2u) << "still announced";
    StartJob(u"Reset");
    (void)EndJob();
    ASSERT_EQ(ResetDCW(m_dc, &devmode), m_dc);
    EXPECT_EQ(Ask(6), 1u) << "the last document's state";
}

} // namespace
