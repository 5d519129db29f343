// The private escapes between the plug-ins: a table per code (sizes, states, answers), the
// DEVMODE image kept inside its blocks, the job data by escape with the held status, the
// create-job file, and the user-interface plug-in's whole sequence over a real device.
#include "render/escape/CEscapeBase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/interfaces/IDeviceModelMgr.h"
#include "core/jobcontrol/JobInfoBlock.h"
#include "core/util/CQvFile.h"
#include "core/util/FileHelpers.h"
#include "core/util/SpoolerInfo.h"
#include "render/base/COemPDEV.h"
#include "render/base/DocumentInfoUni.h"
#include "render/shell/DocumentEntry.h"
#include "render/shell/RmModule.h"
#include "tests/render/RendplugHarness.h"
#include "tests/support/JobDataWriter.h"
#include "tests/support/TestFiles.h"
#include "tools/sample/SamplePrinter.h"
#include "platform/WinFile.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuFile.h"

namespace {

using namespace Qvpf;
using QvTest::BytesOf;
using QvTest::CJobDataWriter;

// One call that reached the render device. The input is copied, since the caller's buffer may be
// gone when the test looks; the output is kept as a bare pointer, to show that the caller's own
// buffer was passed on.
struct CRenderCall
{
    ULONG code;
    std::vector<BYTE> input;
    ULONG cjOut;
    PVOID out;
};
// The callback has no context argument, so its record and its answer live in globals. Both
// fixtures reset them before a test starts.
std::vector<CRenderCall> g_renderCalls;
ULONG g_renderAnswer = 1;

// Given to the dispatcher in place of the render device's escape function. It notes the call and
// returns the answer the test has chosen; the output buffer is left alone.
ULONG RecordRenderEscape(SURFOBJ*, ULONG code, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut)
{
    const auto* in = static_cast<const BYTE*>(pvIn);
    g_renderCalls.push_back({code, std::vector<BYTE>(in, in + cjIn), cjOut, pvOut});
    return g_renderAnswer;
}

// Builds escape input from 32-bit words, so Words({1, 0}) is 8 bytes long.
std::vector<BYTE> Words(std::initializer_list<uint32_t> words)
{
    std::vector<BYTE> out;
    for (uint32_t w : words)
        QvTest::PutU32(out, w);
    return out;
}

// Copies the word out because the offset need not be aligned. The caller makes sure that four
// bytes lie at that offset.
uint32_t WordAt(const std::vector<BYTE>& bytes, size_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// An OEM PDEV of the tests' own under a device object and its surface.
class CEscapeBaseTest : public testing::Test
{
protected:
    CEscapeBaseTest()
    {
        // The dispatcher is given just a surface and gets to the OEM PDEV through it: the
        // surface's dhpdev is the device object, whose pdevOEM is the PDEV.
        m_devobj.pdevOEM = &m_oem;
        m_surface.dhpdev = reinterpret_cast<DHPDEV>(&m_devobj);
        g_renderCalls.clear();
        g_renderAnswer = 1;
    }
    // The input in a heap block of exactly its size, so that a read past it is caught.
    ULONG Escape(ULONG code, const std::vector<BYTE>& input, ULONG cjOut = 0, void* out = nullptr,
                 SURFOBJ* surface = nullptr)
    {
        std::unique_ptr<BYTE[]> in;
        // Empty input stays a null pointer with size 0, which the dispatcher has to accept too.
        if (!input.empty()) {
            in = std::make_unique<BYTE[]>(input.size());
            std::memcpy(in.get(), input.data(), input.size());
        }
        // Each call uses a new dispatcher, so whatever one escape leaves for the next has to be
        // kept outside that object, as the delivery state and the document are kept in the PDEV.
        return CEscapeBase(&RecordRenderEscape)
            .Dispatch(surface != nullptr ? surface : &m_surface, code,
                      static_cast<ULONG>(input.size()), in.get(), cjOut, out);
    }
    // A well-formed mode question is 8 bytes: the sub-code and one more word, here 0.
    ULONG Mode(uint32_t subCode, ULONG cjOut, void* out)
    {
        return Escape(kEscapeQpdMode, Words({subCode, 0}), cjOut, out);
    }
    // Gives the PDEV a fresh document record in place of the one it had. A reference from an
    // earlier call must not be used afterwards.
    DocumentInfoUni& NewDocument()
    {
        m_oem.SetDocumentInfo(std::make_unique<DocumentInfoUni>());
        return *m_oem.GetDocumentInfo();
    }

    COemPDEVUni m_oem;
    DEVOBJ m_devobj{};
    SURFOBJ m_surface{};
};

} // namespace

TEST_F(CEscapeBaseTest, OnlyADevicesPrivateCodesAreAnswered)
{
    // The chain to the PDEV is broken at a different link each time: no surface, a surface without
    // a device object, a device object without an OEM PDEV. All three are answered 0, and the null
    // surface even comes with a size of 8 and no input.
    SURFOBJ noDevice{};
    DEVOBJ noOem{};
    SURFOBJ noOemSurface{};
    noOemSurface.dhpdev = reinterpret_cast<DHPDEV>(&noOem);
    const std::vector<BYTE> start = Words({1, 0});
    EXPECT_EQ(CEscapeBase().Dispatch(nullptr, kEscapeQpdStart, 8, nullptr, 0, nullptr), 0u);
    EXPECT_EQ(Escape(kEscapeQpdStart, start, 0, nullptr, &noDevice), 0u);
    EXPECT_EQ(Escape(kEscapeQpdStart, start, 0, nullptr, &noOemSurface), 0u);
    EXPECT_EQ(m_oem.EscapeDeliveryState(), EEscapeDelivery::Nothing);
    // The render device's own codes and 'QPDo' pass on.
    EXPECT_EQ(Escape(0x5007, std::vector<BYTE>(768)), 0u);
    EXPECT_EQ(Escape(kEscapeQpdPsInject, start), 0u);
    // Passing on means answering 0 and leaving the code to the caller; the dispatcher does not
    // call the render function itself.
    EXPECT_TRUE(g_renderCalls.empty());

    // The first word of a support query is the code asked about. The answer matches the
    // dispatching above: the PostScript injection code and 0x5007 are not claimed, and input too
    // short to hold a code gets 0, not the failure value.
    const struct
    {
        std::vector<BYTE> input;
        ULONG answer;
    } queries[] = {
        {Words({kEscapeQvpv}), 1},
        {Words({kEscapeQpdJobData}), 1},
        {Words({kEscapeQpdMode}), 1},
        {Words({kEscapeQpdStart}), 1},
        {Words({kEscapeQpdSideJob}), 1},
        {Words({kEscapeQpdPsInject}), 0},
        {Words({0x5007}), 0},
        {Words({0}), 0},
        {{0x6A, 0x44}, 0}, // shorter than a code
        {{}, 0},
    };
    // The message reads the code only where four bytes are there; two of the inputs are shorter.
    for (const auto& q : queries)
        EXPECT_EQ(Escape(kEscapeQuerySupport, q.input), q.answer)
            << (q.input.size() >= 4 ? WordAt(q.input, 0) : 0);
}

TEST_F(CEscapeBaseTest, StartAnnouncesOnlyAWellFormedRequest)
{
    // Two words are the minimum and the first must be 1. {1} has the right value but just 4 bytes
    // and fails; {1, 7, 9} passes, because the second word and anything behind it are not looked
    // at.
    const struct
    {
        std::vector<BYTE> input;
        ULONG answer;
    } cases[] = {
        {Words({1}), kEscapeFailed}, {Words({2, 0}), kEscapeFailed}, {{}, kEscapeFailed},
        {Words({1, 0}), 1},          {Words({1, 7, 9}), 1},
    };
    for (const auto& c : cases) {
        // Set anew for each case to a state that is neither the initial one nor the announced one,
        // so that a refused request which still touched it would show.
        m_oem.SetEscapeDeliveryState(EEscapeDelivery::LoadedAtStartDoc);
        EXPECT_EQ(Escape(kEscapeQpdStart, c.input), c.answer) << c.input.size();
        EXPECT_EQ(m_oem.EscapeDeliveryState(),
                  c.answer == 1 ? EEscapeDelivery::Announced : EEscapeDelivery::LoadedAtStartDoc);
    }
}

TEST_F(CEscapeBaseTest, ModeAnswersTheDeliveryQuestionsFromTheState)
{
    // Sub-code 2 gives 2 only between the announcement and StartDoc. Sub-code 6 gives 1 once
    // StartDoc has settled the source of the job data, whether by escape or by file.
    const struct
    {
        EEscapeDelivery state;
        uint32_t announced; // sub-code 2
        uint32_t started;   // sub-code 6
    } states[] = {
        {EEscapeDelivery::Nothing, 0, 0},
        {EEscapeDelivery::Announced, 2, 0},
        {EEscapeDelivery::Delivered, 0, 1},
        {EEscapeDelivery::LoadedAtStartDoc, 0, 1},
    };
    for (const auto& s : states) {
        m_oem.SetEscapeDeliveryState(s.state);
        for (uint32_t subCode : {2u, 6u}) {
            // Both words start with a pattern. The answer counts 8 bytes although just the first 4
            // are written, and the pattern in the second word shows that.
            uint32_t out[2] = {0xAAAAAAAA, 0xBBBBBBBB};
            EXPECT_EQ(Mode(subCode, 8, out), 8u);
            EXPECT_EQ(out[0], subCode == 2 ? s.announced : s.started)
                << "state " << static_cast<int>(s.state) << " sub-code " << subCode;
            EXPECT_EQ(out[1], 0xBBBBBBBBu) << "bytes 4-7 untouched";
        }
    }
    uint32_t out[3] = {};
    // These questions need exactly 8 bytes in and 8 bytes out: for sub-code 2 a buffer of 12 is
    // refused just as one of 4 is. Sub-codes 0, 1 and 7 are unknown, and the right size with a
    // null buffer fails as well.
    const struct
    {
        std::vector<BYTE> input;
        ULONG cjOut;
        void* out;
    } malformed[] = {
        {std::vector<BYTE>(7), 8, out}, {std::vector<BYTE>(9), 8, out}, {{}, 8, out},
        {Words({0, 0}), 8, out},        {Words({1, 0}), 8, out},        {Words({7, 0}), 8, out},
        {Words({2, 0}), 4, out},        {Words({2, 0}), 12, out},       {Words({6, 0}), 8, nullptr},
    };
    for (const auto& m : malformed)
        EXPECT_EQ(Escape(kEscapeQpdMode, m.input, m.cjOut, m.out), kEscapeFailed)
            << m.input.size() << " bytes, out " << m.cjOut;
}

// The image is the public DEVMODE, then the driver's core part, then the plug-in's part. Sizes are
// read from the DEVMODE itself, so the cases make them lie about the space there is.
TEST_F(CEscapeBaseTest, TheDevmodeImageKeepsEachPartInsideItsBlock)
{
    constexpr size_t kPublic = sizeof(DEVMODEW);
    // A size that is too large is cut to what is left of the area: a core size of 500 in 200 bytes
    // gives 200, and a part starting at byte 40 gives 200 - 40 = 160. An area that ends right
    // behind the size field, as with 10 bytes and the field at 8, images no core part at all,
    // although the field can be read.
    const struct
    {
        const char* what;
        uint32_t subCode;
        uint16_t extra;
        size_t sizeAt;     // where the core part's size lies in the driver-extra area
        uint16_t coreSize; // what it says
        size_t partAt;     // where the plug-in's part starts (0: none)
        uint32_t partSize; // its first u32
        size_t core, part; // the sizes imaged
    } cases[] = {
        {"Unidrv", 3, 200, 8, 40, 40, 24, 40, 24},
        {"PostScript", 4, 200, 114, 60, 120, 16, 60, 16},
        {"core size past the area", 3, 200, 8, 500, 0, 0, 200, 0},
        {"part size past the area", 3, 200, 8, 40, 40, 0xFFFF0000, 40, 160},
        {"Unidrv area of 10 bytes", 3, 10, 8, 6, 0, 0, 0, 0},
        {"PostScript area of 116 bytes", 4, 116, 114, 2, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Filled with 0x33, while the output starts as 0xEE, so copied bytes and untouched ones
        // can be told apart.
        std::vector<BYTE> devmode(kPublic + c.extra, 0x33);
        auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
        dm->dmSize = kPublic;
        dm->dmDriverExtra = c.extra;
        BYTE* area = devmode.data() + kPublic;
        // Keeps the test's own write inside the driver-extra area.
        if (c.sizeAt + 2 <= c.extra)
            std::memcpy(area + c.sizeAt, &c.coreSize, 2);
        m_devobj.pPublicDM = dm;
        // Cleared in each round, because the device object outlives the loop body and would still
        // point into the last round's DEVMODE.
        m_devobj.pOEMDM = nullptr;
        if (c.partAt != 0) {
            std::memcpy(area + c.partAt, &c.partSize, 4);
            // The plug-in's part lies in the same block as the DEVMODE, so its room ends where the
            // driver-extra area ends.
            m_devobj.pOEMDM = area + c.partAt;
        }
        const size_t total = kPublic + c.core + c.part;
        // First the size alone, then the copy into a buffer of that size.
        std::vector<BYTE> out(total + 4, 0xEE);
        // Sizes 0 and one byte short both get the full size as the answer, with nothing written,
        // so a caller can ask first and allocate afterwards. The four spare bytes at the end
        // reveal a write past the total.
        EXPECT_EQ(Mode(c.subCode, 0, out.data()), total);
        EXPECT_EQ(Mode(c.subCode, static_cast<ULONG>(total - 1), out.data()), total);
        EXPECT_EQ(out, std::vector<BYTE>(total + 4, 0xEE)) << "nothing written";
        EXPECT_EQ(Mode(c.subCode, static_cast<ULONG>(total), out.data()), total);
        // The parts are joined without the gap between them. In the PostScript case the core ends
        // at 60 and the plug-in's part starts at 120, so bytes 60 to 119 of the area do not appear
        // in the image.
        std::vector<BYTE> expected(devmode.begin(), devmode.begin() + kPublic + c.core);
        if (c.part != 0)
            expected.insert(expected.end(), area + c.partAt, area + c.partAt + c.part);
        expected.resize(total + 4, 0xEE);
        EXPECT_EQ(out, expected);
    }
}

TEST_F(CEscapeBaseTest, JobDataIsAppliedAndTheHeldStatusGoesWithEachContainer)
{
    // The literal's own NUL follows the written one and closes the list, so sizeof gives 7 + 8 + 1
    // = 16 bytes, and all 16 go into the container.
    const char pairs[] = "Staple\0TopLeft\0";
    const std::vector<BYTE> status = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
    const std::vector<BYTE> container =
        CJobDataWriter().Add(0x2001, {pairs, pairs + sizeof(pairs)}).Add(0x2008, status).Bytes();
    // Before StartDoc: nothing to fill, and not an error.
    EXPECT_EQ(Escape(kEscapeQpdJobData, container), 1u);
    // The pairs belong to the document, so without one this question fails, although the job data
    // itself was answered with success.
    EXPECT_EQ(Mode(5, 0, nullptr), kEscapeFailed);
    EXPECT_TRUE(g_renderCalls.empty());

    DocumentInfoUni& info = NewDocument();
    BYTE answer[16] = {};
    EXPECT_EQ(Escape(kEscapeQpdJobData, container, sizeof(answer), answer), 1u);
    ASSERT_EQ(g_renderCalls.size(), 1u);
    // Record 0x2008 reaches the render device as code 0x5029, with the record's bytes as input and
    // the escape caller's own output buffer. Record 0x2001 causes no call.
    EXPECT_EQ(g_renderCalls[0].code, 0x5029u);
    EXPECT_EQ(g_renderCalls[0].input, status);
    EXPECT_EQ(g_renderCalls[0].cjOut, sizeof(answer));
    EXPECT_EQ(g_renderCalls[0].out, answer);
    // A later container without the status still brings it; the device's error is the answer.
    const std::vector<BYTE> plain = CJobDataWriter().Add(0x2003, BytesOf("cover")).Bytes();
    g_renderAnswer = kEscapeFailed;
    EXPECT_EQ(Escape(kEscapeQpdJobData, plain), kEscapeFailed);
    ASSERT_EQ(g_renderCalls.size(), 2u);
    EXPECT_EQ(g_renderCalls[1].input, status);
    // The container was applied even though the device's error became the answer: the five bytes
    // of "cover" are in the side buffer.
    EXPECT_EQ(info.jobInfo.SideBuffer(EJobInfoSide::FaxCoverSheet).size(), 5u);
    // A malformed container, or one cut short by the size given, is refused.
    EXPECT_EQ(Escape(kEscapeQpdJobData, std::vector<BYTE>(container.begin(), container.end() - 8)),
              kEscapeFailed);
    EXPECT_EQ(Escape(kEscapeQpdJobData, {}), kEscapeFailed);

    // Sub-code 5: the pairs' size, and the copy only into a buffer that holds them.
    std::vector<BYTE> out(sizeof(pairs), 0xEE);
    // The second container held no pairs, so those of the first are still kept. One byte too few
    // gives the needed size and leaves the buffer as it was.
    EXPECT_EQ(Mode(5, sizeof(pairs) - 1, out.data()), sizeof(pairs));
    EXPECT_EQ(out, std::vector<BYTE>(sizeof(pairs), 0xEE));
    EXPECT_EQ(Mode(5, sizeof(pairs), out.data()), sizeof(pairs));
    EXPECT_EQ(out, std::vector<BYTE>(pairs, pairs + sizeof(pairs)));
}

TEST_F(CEscapeBaseTest, APacketIsReadOnlyInsideTheInput)
{
    const std::vector<BYTE> packet =
        QvTest::JobInfoPacket({{JobInfoId::kHostName, 4, BytesOf("HOST")},
                               {JobInfoId::kJobType, 4, BytesOf("SecurePrint")}});
    // The escape's input is a 4-byte tag with the packet right behind it.
    std::vector<BYTE> input = Words({kQvpvPacketTag});
    input.insert(input.end(), packet.begin(), packet.end());
    // No document: answered, nothing kept.
    EXPECT_EQ(Escape(kEscapeQvpv, input), 1u);

    // The escape answers 1 in all of these cases, so only the texts kept in the document tell
    // whether the packet was read. Cutting 3 bytes off the end damages the last item and must not
    // cost the one before it.
    const struct
    {
        const char* what;
        std::vector<BYTE> input;
        bool host, type;
    } cases[] = {
        {"whole", input, true, true},
        {"the second item cut by the size", std::vector<BYTE>(input.begin(), input.end() - 3), true,
         false},
        {"wrong tag", Words({0x51565054}), false, false},
        {"no tag", {0x53, 0x50}, false, false},
    };
    for (const auto& c : cases) {
        // A new document for each case, or the host name from the first case would still be there
        // in the later ones.
        DocumentInfoUni& info = NewDocument();
        EXPECT_EQ(Escape(kEscapeQvpv, c.input), 1u) << c.what;
        EXPECT_EQ(info.jobInfo.GetText(JobInfoId::kHostName) == "HOST", c.host) << c.what;
        EXPECT_EQ(info.jobInfo.GetText(JobInfoId::kJobType) == "SecurePrint", c.type) << c.what;
        EXPECT_FALSE(info.packetReceived) << "the escape leaves the record to be filled";
    }
}

TEST_F(CEscapeBaseTest, ACreateJobDocumentWritesOnlyAJobDataFileOfTheRulesName)
{
    std::u16string folder;
    ASSERT_TRUE(GetTempFolderPath(folder));
    // 164 + 2 + 4 = 170 characters, the length the refused names below are measured against.
    const std::u16string name = std::u16string(164, u'0') + u"AB.fif";
    // Encodes a name as the escape expects it: UTF-16 with the low byte first and a closing NUL.
    auto nameInput = [](std::u16string_view text) {
        std::vector<BYTE> out;
        for (char16_t c : text) {
            out.push_back(static_cast<BYTE>(c));
            out.push_back(static_cast<BYTE>(c >> 8));
        }
        out.push_back(0);
        out.push_back(0);
        return out;
    };
    auto exists = [&](const std::u16string& path) {
        return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    };
    // Outside create-job mode nothing is made.
    EXPECT_EQ(Escape(kEscapeQpdSideJob, nameInput(name)), 1u);
    EXPECT_FALSE(exists(folder + name));

    m_oem.SetCreateJobMode(1);
    // 3 + 163 + 4 = 170 characters, as long as the accepted name, so a check of length and
    // extension alone would let this path leave the temp folder.
    const std::u16string planted = u"..\\" + std::u16string(163, u'0') + u".fif";
    // The other names are one character short, one too long, and an absolute path.
    for (const std::u16string& bad :
         {planted, name.substr(1), name + u"x", std::u16string(u"C:\\Windows\\win.ini")}) {
        // A refused name is still answered with 1; the refusal shows in the missing writer and the
        // missing file.
        EXPECT_EQ(Escape(kEscapeQpdSideJob, nameInput(bad)), 1u);
        EXPECT_EQ(m_oem.JobDataFileWriter(), nullptr);
        EXPECT_FALSE(exists(folder + bad));
    }
    EXPECT_EQ(Escape(kEscapeQpdSideJob, {}), 1u);
    EXPECT_EQ(m_oem.JobDataFileWriter(), nullptr);

    EXPECT_EQ(Escape(kEscapeQpdSideJob, nameInput(name)), 1u);
    // An accepted name opens the file at once and leaves its writer in the PDEV, where the next
    // job-data escape finds it.
    ASSERT_NE(m_oem.JobDataFileWriter(), nullptr);
    const std::vector<BYTE> container = CJobDataWriter().Add(0x2003, BytesOf("cover")).Bytes();
    // A write that comes up short keeps the file open for another try.
    QvEmu::FailFileWrites(QvEmu::EWriteFault::Short, 0, 1, 10);
    // The failure is reported to the caller, and the writer stays in the PDEV.
    EXPECT_EQ(Escape(kEscapeQpdJobData, container), kEscapeFailed);
    EXPECT_NE(m_oem.JobDataFileWriter(), nullptr);
    // The fault has to be lifted before the second attempt. The test then drops the writer and
    // sends the name again, which starts the file anew: its content below is the container alone,
    // without bytes from the short write.
    QvEmu::ClearFileWriteFaults();
    m_oem.SetJobDataFileWriter(nullptr);
    EXPECT_EQ(Escape(kEscapeQpdSideJob, nameInput(name)), 1u);
    EXPECT_EQ(Escape(kEscapeQpdJobData, container), 1u);
    // A complete write ends the file's use: the writer is gone from the PDEV, and the content can
    // be read back from the disk.
    EXPECT_EQ(m_oem.JobDataFileWriter(), nullptr);
    const std::string written = QvTest::ReadHostFile(folder + name);
    // The container is stored byte for byte as it came in.
    EXPECT_EQ(std::vector<BYTE>(written.begin(), written.end()), container);
    EXPECT_TRUE(g_renderCalls.empty()) << "a carrier document applies nothing itself";
}

namespace {

// A device of the sample printer enabled as the core enables it, with its surface.
class CEscapeSequenceTest : public testing::Test
{
protected:
    // The order matters: the module is attached before the plug-in is loaded, and the OEM PDEV is
    // fetched only after the device has been enabled.
    void SetUp() override
    {
        ASSERT_NE(QvTest::AttachInProcess(u"C:\\Plugin\\rendplug.dll"), nullptr);
        m_plugin = std::make_unique<QvTest::CRendplug>(QvTest::EPluginSource::InProcess);
        ASSERT_TRUE(m_plugin->Loaded());
        m_device = m_plugin->NewDevice();
        ASSERT_TRUE(m_device);
        ASSERT_EQ(m_plugin->Enable(*m_device), S_OK);
        m_oem = static_cast<COemPDEVUni*>(QvTest::CRendplug::OemPdev(*m_device));
        // The surface points into the device held by m_device, so it is usable only until TearDown
        // resets that.
        m_surface.dhpdev = reinterpret_cast<DHPDEV>(&m_device->devobj);
        g_renderCalls.clear();
        g_renderAnswer = 1;
    }
    // Takes things down in reverse: the device is disabled while it and the plug-in still exist,
    // then both are released, and the process-wide detach comes last. The check on m_device covers
    // a SetUp that stopped early.
    void TearDown() override
    {
        if (m_device)
            (void)m_plugin->Disable(*m_device);
        m_device.reset();
        m_plugin.reset();
        for (HANDLE printer : m_jobPrinters)
            ClosePrinter(printer);
        Qvpf::RmProcessDetach();
    }
    // Here the input is passed from the vector directly; the cast is needed because the dispatcher
    // takes a pointer that is not const.
    ULONG Escape(ULONG code, const std::vector<BYTE>& input, ULONG cjOut = 0, void* out = nullptr)
    {
        return CEscapeBase(&RecordRenderEscape)
            .Dispatch(&m_surface, code, static_cast<ULONG>(input.size()),
                      const_cast<BYTE*>(input.data()), cjOut, out);
    }
    // Asks a delivery question (sub-code 2 or 6) and returns the first word of the answer.
    uint32_t Ask(uint32_t subCode)
    {
        uint32_t out[2] = {};
        EXPECT_EQ(Escape(kEscapeQpdMode, Words({subCode, 0}), sizeof(out), out), 8u);
        return out[0];
    }
    // A spooler job of the printer and the path of its job-data file.
    DWORD NewJob(std::u16string& dataPath)
    {
        // A copy of the name, since OpenPrinterW takes a pointer to characters that are not const.
        std::u16string name(QvSample::kPrinterName);
        HANDLE printer = nullptr;
        EXPECT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
        // The handle stays open for the rest of the test; TearDown closes it once the device is
        // gone.
        m_jobPrinters.push_back(printer);
        DOC_INFO_1W doc{const_cast<LPWSTR>(u"Escapes"), nullptr, const_cast<LPWSTR>(u"RAW")};
        const DWORD id = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
        // Level 1, to match the JOB_INFO_1W the buffer is read as below. The job has to exist
        // first, because the data file's name is derived from what the spooler reports about it.
        JobInfoBuffer job{{}, printer, id, 1};
        EXPECT_TRUE(LoadJobInfo(job));
        std::u16string folder;
        EXPECT_TRUE(GetTempFolderPath(folder));
        dataPath = folder + QvTest::JobDataFileName(*job.As<JOB_INFO_1W>());
        return id;
    }
    void WriteData(const std::u16string& path, const std::vector<BYTE>& bytes)
    {
        QvTest::WriteHostFile(path, std::string(bytes.begin(), bytes.end()));
    }
    // The current choice of a feature in the device model, which is where applied job data becomes
    // visible.
    std::string Option(const char* feature)
    {
        std::string value;
        (void)m_oem->GetDeviceModelMgr()->GetCurrentOptionString(feature, value);
        return value;
    }

    std::unique_ptr<QvTest::CRendplug> m_plugin;
    std::unique_ptr<QvTest::CTestDevice> m_device;
    COemPDEVUni* m_oem = nullptr;
    SURFOBJ m_surface{};
    std::vector<HANDLE> m_jobPrinters;
};

} // namespace

TEST_F(CEscapeSequenceTest, TheUserInterfacePluginsOrderByEscapeThenByFile)
{
    std::u16string firstPath, secondPath;
    const DWORD first = NewJob(firstPath);
    // A file for the first job is not read: its data is announced to come by escape.
    WriteData(firstPath, CJobDataWriter().Add(0x2003, BytesOf("by file")).Bytes());

    EXPECT_EQ(Ask(6), 0u) << "a new PDEV: StartDoc has not run";
    // The announcement has to come before StartDoc, which reads the state to choose between
    // waiting for the escape and reading the job's file.
    EXPECT_EQ(Escape(kEscapeQpdStart, Words({1, 0})), 1u);
    EXPECT_EQ(Ask(2), 2u) << "announced";
    ASSERT_TRUE(DocumentStartDoc(m_oem, u"Escapes", first, &m_surface));
    EXPECT_EQ(m_oem->EscapeDeliveryState(), EEscapeDelivery::Delivered);
    EXPECT_EQ(Ask(6), 1u);
    EXPECT_EQ(Ask(2), 0u);
    // The file written for this job holds a cover sheet record, so an empty side buffer proves
    // that it was not loaded.
    EXPECT_TRUE(m_oem->GetDocumentInfo()->jobInfo.SideBuffer(EJobInfoSide::FaxCoverSheet).empty());

    // The DEVMODE the device prints with: its size, then the image, whose last part is the
    // PDEV's copy of the private part.
    const ULONG size = Escape(kEscapeQpdMode, Words({3, 0}), 0, nullptr);
    // At least the public DEVMODE plus the private part; the comparison below counts back from the
    // end of the image and relies on this.
    ASSERT_GT(size, sizeof(DEVMODEW) + m_oem->OemDevmodeSize() - 1);
    std::vector<BYTE> image(size);
    EXPECT_EQ(Escape(kEscapeQpdMode, Words({3, 0}), size, image.data()), size);
    EXPECT_EQ(std::memcmp(image.data(), m_device->devobj.pPublicDM, sizeof(DEVMODEW)), 0);
    ASSERT_NE(m_oem->GetOemDevmode(), nullptr);
    EXPECT_EQ(std::memcmp(image.data() + size - m_oem->OemDevmodeSize(), m_oem->GetOemDevmode(),
                          m_oem->OemDevmodeSize()),
              0);

    const char pairs[] = "TonerSave\0Lighter\0";
    const std::vector<BYTE> owner(850, 0);
    // The sample must not start with the value the job data sets, or the check after the escape
    // would prove nothing.
    ASSERT_NE(Option("TonerSave"), "Lighter");
    EXPECT_EQ(Escape(kEscapeQpdJobData, CJobDataWriter()
                                            .Add(0x2001, {pairs, pairs + sizeof(pairs)})
                                            .Add(0x2009, owner)
                                            .Bytes()),
              1u);
    EXPECT_EQ(Option("TonerSave"), "Lighter");
    // Only record 0x2009 goes to the render device, as code 0x5033; the pairs are applied to the
    // device model instead.
    ASSERT_EQ(g_renderCalls.size(), 1u);
    EXPECT_EQ(g_renderCalls[0].code, 0x5033u);
    std::vector<BYTE> back(sizeof(pairs));
    EXPECT_EQ(Escape(kEscapeQpdMode, Words({5, 0}), sizeof(pairs), back.data()), sizeof(pairs));
    EXPECT_EQ(back, std::vector<BYTE>(pairs, pairs + sizeof(pairs)));
    ASSERT_TRUE(DocumentEndDoc(m_oem, 0));
    // The state outlives the document; the next StartDoc decides again.
    EXPECT_EQ(m_oem->EscapeDeliveryState(), EEscapeDelivery::Delivered);
    EXPECT_EQ(Ask(6), 1u);

    // The second document comes without an announcement: its job's file is applied and deleted,
    // the first job's file is left alone. The file's name holds the submission time to the
    // millisecond: the second job is submitted in a later one.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const DWORD second = NewJob(secondPath);
    ASSERT_NE(firstPath, secondPath);
    // A value different from the "Lighter" of the first document, so that finding it can only mean
    // that the file was applied.
    const char filePairs[] = "TonerSave\0Lightest\0";
    WriteData(secondPath,
              CJobDataWriter().Add(0x2001, {filePairs, filePairs + sizeof(filePairs)}).Bytes());
    ASSERT_TRUE(DocumentStartDoc(m_oem, u"By file", second, &m_surface));
    EXPECT_EQ(m_oem->EscapeDeliveryState(), EEscapeDelivery::LoadedAtStartDoc);
    EXPECT_EQ(Option("TonerSave"), "Lightest");
    EXPECT_EQ(GetFileAttributesW(secondPath.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesW(firstPath.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(Ask(6), 1u);
    ASSERT_TRUE(DocumentEndDoc(m_oem, 0));

    // A create-job document reads no file: it carries another job's data.
    std::u16string thirdPath;
    const DWORD third = NewJob(thirdPath);
    WriteData(thirdPath, CJobDataWriter().Add(0x2003, BytesOf("cover")).Bytes());
    // Set before StartDoc, which otherwise would apply and delete the file as it did for the
    // second job.
    m_oem->SetCreateJobMode(1);
    ASSERT_TRUE(DocumentStartDoc(m_oem, u"Carrier", third, &m_surface));
    // The file is still there and its cover sheet was not taken over, so it was neither used up
    // nor read into the document.
    EXPECT_NE(GetFileAttributesW(thirdPath.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(m_oem->GetDocumentInfo()->jobInfo.SideBuffer(EJobInfoSide::FaxCoverSheet).empty());
    (void)DocumentEndDoc(m_oem, 0);
}
