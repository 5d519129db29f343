// The render device's escapes as applications and the user-interface plug-in send them through
// ExtEscape to the sample printer: the support answers, sizes and states of each escape, the
// trace by name, and jobs written by escapes as the interpreter reads them.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "render/escape/RenderEscapes.h"
#include "tests/render/RendplugHarness.h"
#include "tests/support/PclInterpreter.h"
#include "tests/support/TestFiles.h"
#include "tools/sample/SamplePrinter.h"
#include "tools/testkit/XlReader.h"
#include "platform/WinGdi.h"
#include "platform/WinIni.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuSpooler.h"

namespace {

using namespace Qvpf;

std::vector<uint8_t> U32(uint32_t v)
{
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}
std::vector<uint8_t> U16(uint16_t v)
{
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
}
uint32_t ReadU32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

struct CEscapeAnswer
{
    int result = 0;
    std::vector<uint8_t> out;
};

class RmEscapeTest : public ::testing::Test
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

    CEscapeAnswer Escape(ULONG code, const std::vector<uint8_t>& in, size_t outSize) const
    {
        CEscapeAnswer a;
        a.out.assign(outSize, 0xCC);
        a.result = ExtEscape(m_dc, static_cast<int>(code), static_cast<int>(in.size()),
                             in.empty() ? nullptr : reinterpret_cast<LPCSTR>(in.data()),
                             static_cast<int>(outSize),
                             outSize == 0 ? nullptr : reinterpret_cast<LPSTR>(a.out.data()));
        return a;
    }
    int Query(uint32_t code) const { return Escape(QUERYESCSUPPORT, U32(code), 0).result; }

    void StartJob(const char16_t* name = u"Escapes")
    {
        DOCINFOW info{sizeof(DOCINFOW), name, nullptr, nullptr, 0};
        m_jobId = StartDocW(m_dc, &info);
        ASSERT_GT(m_jobId, 0);
        ASSERT_GT(StartPage(m_dc), 0);
    }
    std::string EndJob()
    {
        EXPECT_GT(EndPage(m_dc), 0);
        EXPECT_GT(EndDoc(m_dc), 0);
        return QvTest::ReadHostFile(QvSample::kJobFile);
    }

    HDC m_dc = nullptr;
    int m_jobId = 0;
};

TEST_F(RmEscapeTest, SupportIsAnsweredForTheLowHalfOfTheCode)
{
    const struct
    {
        uint32_t code;
        int answer;
    } cases[] = {
        {0x0014, 0x1071}, // GETTECHNOLOGY
        {0x0011, 999},    // SETCOPYCOUNT while the journal is kept
        {0x5001, 1},      {0x00015001, 1}, {0x5044, 1},
        {0x5043, 1},      {0x5034, 1},     {0x5002, 0}, // not an escape of the render device
        {0x0008, 0},                                    // the query itself
        {0x5150446F, 0}, // 'QPDo' is answered by the private escapes alone
        {0x0015, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(Query(c.code), c.answer);
    }
    EXPECT_EQ(Escape(QUERYESCSUPPORT, {}, 0).result, -1) << "nothing to look up";
    EXPECT_EQ(Escape(QUERYESCSUPPORT, {0x14}, 0).result, -1) << "half a code";
}

TEST_F(RmEscapeTest, TechnologyIsPcl6WhenTheOutputHoldsIt)
{
    const CEscapeAnswer five = Escape(kEscGetTechnology, {0}, 5);
    EXPECT_EQ(five.result, 1);
    EXPECT_EQ(std::string(five.out.begin(), five.out.end()), std::string("PCL6\0", 5));
    const CEscapeAnswer four = Escape(kEscGetTechnology, {0}, 4);
    EXPECT_EQ(four.result, 0);
    EXPECT_EQ(four.out, std::vector<uint8_t>(4, 0xCC)) << "nothing written";
    EXPECT_EQ(Escape(kEscGetTechnology, {}, 8).result, 0) << "no input";
}

// Each render-device escape by its sizes, outside a document.
TEST_F(RmEscapeTest, EscapesAnswerBySize)
{
    const struct
    {
        const char* what;
        ULONG code;
        std::vector<uint8_t> in;
        size_t outSize;
        int result;
    } cases[] = {
        {"page information, short output", kEscGetPageInfo, {}, 40, -1},
        {"page information outside a page", kEscGetPageInfo, {}, 44, 1},
        {"PESC status, short output", kEscGetPescStatus, {}, 11, -1},
        {"PESC status", kEscGetPescStatus, {}, 12, 1},
        {"PESC status set, short input", kEscSetPescStatus, std::vector<uint8_t>(11), 0, -1},
        {"PESC status set, long input", kEscSetPescStatus, std::vector<uint8_t>(13), 0, -1},
        {"form-file switch, short input", kEscDisableFormFile, {1, 0, 0}, 0, -1},
        {"form-file switch", kEscDisableFormFile, U32(1), 0, 1},
        {"owner record size", kEscGetJobOwnerInfo, U16(0), 4, 1},
        {"owner record, short output", kEscGetJobOwnerInfo, U16(1), 849, -1},
        {"owner record, unknown request", kEscGetJobOwnerInfo, U16(2), 850, -1},
        {"owner record, long input", kEscGetJobOwnerInfo, U32(1), 850, -1},
        {"owner record set, short input", kEscSetJobOwnerInfo, std::vector<uint8_t>(849), 0, -1},
        {"marking data size", kEscGetGmbData, U16(0), 4, 1},
        {"marking data without any", kEscGetGmbData, U16(1), 0, -1},
        {"marking data, no output", kEscGetGmbData, U16(0), 0, -1},
        {"header/footer before any record", kEscGetHeaderFooter, {}, 768, -1},
        {"header/footer record, short", kEscSetHeaderFooter, std::vector<uint8_t>(767), 0, -1},
        {"header/footer page number", kEscGetHeaderFooterPageNum, {}, 4, 1},
        {"header/footer page number, no output", kEscGetHeaderFooterPageNum, {}, 0, -1},
        {"job id", kEscGetJobId, {}, 4, 1},
        {"job id, short output", kEscGetJobId, {}, 2, -1},
        {"paper offset of half a pair", kEscSetPaperOffset, U32(100), 0, 1},
        {"start-page value", kEscGetSetCallStartPage, {}, 4, 1},
        {"stamp mode asked", kEscGetSetStampMode, {}, 4, 1},
        {"stamp mode outside a page", kEscGetSetStampMode, U32(1), 0, -1},
        {"an escape nobody answers", 0x5002, {}, 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Escape(c.code, c.in, c.outSize).result, c.result);
    }
    const CEscapeAnswer info = Escape(kEscGetPageInfo, {}, 44);
    EXPECT_EQ(info.out, std::vector<uint8_t>(44, 0)) << "eleven zeros outside a page";
    const CEscapeAnswer cleared = Escape(kEscGetHeaderFooter, {}, 768);
    for (size_t at : {0u, 16u, 144u, 210u, 734u, 756u})
        EXPECT_EQ(cleared.out[at] | cleared.out[at + 1], 0) << "field at " << at;
    EXPECT_EQ(cleared.out[4], 0xCC) << "item values are left";
    EXPECT_EQ(ReadU32(Escape(kEscGetJobOwnerInfo, U16(0), 4).out, 0), 850u);
}

// What one escape stores, the next one reads back; the start-page value is read before it is
// replaced.
TEST_F(RmEscapeTest, RecordsRoundTrip)
{
    const std::vector<uint8_t> status = {1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0xEE, 0xEE};
    EXPECT_EQ(Escape(kEscSetPescStatus, status, 0).result, 1);
    const CEscapeAnswer got = Escape(kEscGetPescStatus, {}, 12);
    EXPECT_EQ(std::vector<uint8_t>(got.out.begin(), got.out.begin() + 10),
              std::vector<uint8_t>(status.begin(), status.begin() + 10));
    EXPECT_EQ(got.out[10], 0xCC) << "the last two bytes are not written";

    std::vector<uint8_t> owner(850, 0);
    std::memcpy(owner.data() + 2, "Alice", 5);
    owner[0] = 0x01;
    EXPECT_EQ(Escape(kEscSetJobOwnerInfo, owner, 0).result, 1);
    EXPECT_EQ(Escape(kEscGetJobOwnerInfo, U16(1), 850).out, owner);

    EXPECT_EQ(Escape(kEscGetSetCallStartPage, U32(7), 0).result, 1);
    const CEscapeAnswer swapped = Escape(kEscGetSetCallStartPage, U32(9), 4);
    EXPECT_EQ(ReadU32(swapped.out, 0), 7u);
    EXPECT_EQ(ReadU32(Escape(kEscGetSetCallStartPage, {}, 4).out, 0), 9u);
    EXPECT_EQ(Escape(kEscGetSetCallStartPage, U32(0), 0).result, 1);
}

TEST_F(RmEscapeTest, TheJobIdIsTheDocumentsOwn)
{
    StartJob();
    EXPECT_EQ(ReadU32(Escape(kEscGetJobId, {}, 4).out, 0), static_cast<uint32_t>(m_jobId));
    (void)EndJob();
}

// A device reset between pages keeps what the escapes stored for the job.
TEST_F(RmEscapeTest, AResetKeepsTheHeaderFooterRecord)
{
    StartJob(u"Reset");
    std::vector<uint8_t> record(kHeaderFooterRecordBytes, 0);
    record[16] = 'T';
    EXPECT_EQ(Escape(kEscSetHeaderFooter, record, 0).result, 1);
    EXPECT_EQ(EndPage(m_dc), 1);
    DEVMODEW devmode{};
    devmode.dmSize = sizeof(DEVMODEW);
    devmode.dmFields = DM_ORIENTATION;
    devmode.dmOrientation = DMORIENT_PORTRAIT;
    EXPECT_EQ(ResetDCW(m_dc, &devmode), m_dc);
    EXPECT_GT(StartPage(m_dc), 0);
    // Without the store the record would be answered cleared, with 0xFFFFFFFF.
    EXPECT_EQ(Escape(kEscGetHeaderFooter, {}, kHeaderFooterRecordBytes).result, 1);
    (void)EndJob();
}

// With the call trace on, each escape leaves its name in the log; the owner record it carries
// does not.
TEST_F(RmEscapeTest, EscapesAreTracedByNameOnly)
{
    constexpr char16_t kLog[] = u"C:\\DEBUG_LOG\\WIN2000\\DDI_UM_TRACE_LOG.txt";
    const std::u16string cfg = QvEmu::DriverFolder() + u"\\QVVantorC7.cfg";
    ASSERT_TRUE(WritePrivateProfileSectionW(u"LOG", u"Log=3\0", cfg.c_str()));
    DeleteDC(m_dc);
    m_dc = CreateDCW(u"WINSPOOL", std::u16string(QvSample::kPrinterName).c_str(), nullptr, nullptr);
    ASSERT_NE(m_dc, nullptr);
    std::vector<uint8_t> owner(850, 0);
    owner[0] = 0x03;
    std::memcpy(owner.data() + 2, "Mallory", 7);
    std::memcpy(owner.data() + 67, "c2VjcmV0", 8);
    EXPECT_EQ(Escape(kEscSetJobOwnerInfo, owner, 0).result, 1);
    EXPECT_EQ(Escape(0x00015043, {}, 4).result, 1) << "taken as its low half";
    EXPECT_EQ(Escape(0x5002, {}, 0).result, 0);
    EXPECT_EQ(Query(0x5001), 1);
    DeleteDC(m_dc);
    m_dc = nullptr;
    WritePrivateProfileStringW(u"LOG", nullptr, nullptr, cfg.c_str());
    const std::string log = QvTest::ReadHostFile(kLog);
    EXPECT_NE(log.find("Escape != QUERYESCSUPPORT\nEscape = RDKESC_SET_JOBOWNERINFO\n"
                       "Escape != QUERYESCSUPPORT\nEscape = RDKESC_GET_JOBID\n"
                       "Escape != QUERYESCSUPPORT\nDrvEscape 0x5002 not supported.\n"
                       "Escape = QUERYESCSUPPORT\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Mallory"), std::string::npos);
    EXPECT_EQ(log.find("c2VjcmV0"), std::string::npos);
}

} // namespace

namespace {

// A black PCL square of 150 dots at (x, y) of the PCL page, in the pass-through escape's form.
std::vector<uint8_t> PclSquare(int x, int y)
{
    const std::string pcl =
        "\x1B*p" + std::to_string(x) + "x" + std::to_string(y) + "Y\x1B*c150a150b0P";
    std::vector<uint8_t> in = U16(static_cast<uint16_t>(pcl.size()));
    in.insert(in.end(), pcl.begin(), pcl.end());
    return in;
}

// The sample printer with pass-through bytes allowed (item 1358 on).
class RmEscapeJobTest : public RmEscapeTest
{
protected:
    void SetUp() override { Install(""); }

    // With `more` features added beside the pass-through switch.
    void Install(const std::string& more)
    {
        const std::string feature = "*Feature: pfsst_PassThrough\n{\n    *OEMDataType: TEMPORARY\n"
                                    "    *DataType: BYTE\n    *InputType: PickOne\n"
                                    "    *DdmMap: 1358\n    *DefaultOption: On\n"
                                    "    *Option: On\n    {\n        *Value: 1\n"
                                    "        *DdmMap: 1\n    }\n}\n";
        const std::string anchor = "*% Frames around the pages of an N-up sheet (item 1337).";
        const auto folder =
            QvTest::SampleVariant({{anchor, feature + more + anchor}}, "QVVantorC7_BlankJobs.dxdi");
        ASSERT_EQ(QvSample::InstallSamplePrinter(folder), 0u);
        m_dc = CreateDCW(u"WINSPOOL", std::u16string(QvSample::kPrinterName).c_str(), nullptr,
                         nullptr);
        ASSERT_NE(m_dc, nullptr);
    }

    static QvTest::CPclRendering Render(const std::string& job)
    {
        const auto path = QvEmu::MachineRoot() / "escape-job.prn";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << job;
        return QvTest::RenderPclPages(path, 100);
    }
};

// The last page origin written before the pass-through bytes, in dots.
std::pair<double, double> OriginBeforePassThrough(const std::string& job)
{
    const size_t from = job.find(") HP");
    const size_t to = job.find("\xBF\xFA", from);
    EXPECT_NE(to, std::string::npos) << "no PassThrough in the job";
    const QvTest::XlStream s = QvTest::ReadXlStream(job.substr(from, to - from));
    EXPECT_EQ(s.error, "");
    std::pair<double, double> origin{-1, -1};
    for (const QvTest::XlOperator& op : s.operators) {
        const QvTest::XlValue* v = op.Find(42); // PageOrigin
        if (v != nullptr && v->numbers.size() == 2)
            origin = {v->numbers[0], v->numbers[1]};
    }
    return origin;
}

TEST_F(RmEscapeJobTest, PassThroughBytesPrintInTheirPage)
{
    EXPECT_EQ(Query(kEscPassThrough), 1);
    StartJob();
    EXPECT_EQ(Escape(kEscPassThrough, {5, 0, 'a', 'b'}, 0).result, -1) << "count past the input";
    EXPECT_EQ(Escape(kEscPassThrough, {0, 0, 'a'}, 0).result, -1) << "count 0";
    EXPECT_EQ(Escape(kEscPassThrough, {1}, 0).result, -1) << "no count";
    const std::vector<uint8_t> square = PclSquare(300, 300);
    EXPECT_EQ(Escape(kEscPassThrough, square, 0).result, static_cast<int>(square.size() - 2));
    const std::string job = EndJob();
    const size_t at = job.find("\xBF\xFA");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(job.substr(at, 6 + square.size() - 2),
              std::string("\xBF\xFA\x18\x00\x00\x00", 6) +
                  std::string(square.begin() + 2, square.end()))
        << "PassThrough, its data length, the bytes";
    EXPECT_EQ(job.find("\xBF\xFA", at + 1), std::string::npos) << "refused bytes write nothing";
    QVPF_SKIP_WITHOUT_PCL_INTERPRETER();
    const QvTest::CPclRendering pages = Render(job);
    ASSERT_TRUE(pages.ok) << pages.report;
    ASSERT_EQ(pages.pages.size(), 1u);
    EXPECT_LT(pages.pages[0].At(80, 75) & 0xFF, 128) << "the square";
    EXPECT_GT(pages.pages[0].At(400, 500) & 0xFF, 128) << "the rest of the page";
}

// 20 mm across and 10 mm down at 600 dpi: the page's origin moves by 472 and 236 dots, and the
// job still prints.
TEST_F(RmEscapeJobTest, APaperOffsetMovesThePage)
{
    StartJob(u"Plain");
    ASSERT_GT(Escape(kEscPassThrough, PclSquare(300, 300), 0).result, 0);
    const auto plain = OriginBeforePassThrough(EndJob());

    StartJob(u"Offset");
    std::vector<uint8_t> offset = U32(200);
    for (uint8_t b : U32(100))
        offset.push_back(b);
    EXPECT_EQ(Escape(kEscSetPaperOffset, offset, 0).result, 1);
    ASSERT_GT(Escape(kEscPassThrough, PclSquare(300, 300), 0).result, 0);
    const std::string job = EndJob();
    const auto moved = OriginBeforePassThrough(job);
    EXPECT_EQ(moved.first - plain.first, 472);
    EXPECT_EQ(moved.second - plain.second, 236);
    QVPF_EXPECT_PCL_RENDERS(job);
}

// An offset far past the paper is held at what the layout can shift by: the page still prints.
TEST_F(RmEscapeJobTest, AFarPaperOffsetIsHeldInRange)
{
    StartJob(u"Far");
    std::vector<uint8_t> offset = U32(0x7FFFFFFF);
    for (uint8_t b : U32(0x80000000))
        offset.push_back(b);
    EXPECT_EQ(Escape(kEscSetPaperOffset, offset, 0).result, 1);
    ASSERT_GT(Escape(kEscPassThrough, PclSquare(300, 300), 0).result, 0);
    const std::string job = EndJob();
    const auto moved = OriginBeforePassThrough(job);
    EXPECT_LT(moved.first, 32768 * 600 / 254 + 100) << "at most 3.2 m across";
    QVPF_EXPECT_PCL_RENDERS(job);
}

// The user interface's conversation at the end of a page with a header/footer item on: the page
// information says the items are due and where the paper lies, the header layer is switched on
// and off around their drawing, and the page prints.
TEST_F(RmEscapeJobTest, HeaderFooterItemsAreDueAtThePageEnd)
{
    TearDown();
    Install("*Feature: pfsst_HeaderFooterOn\n{\n    *OEMDataType: TEMPORARY\n"
            "    *DataType: BYTE\n    *InputType: PickOne\n    *DdmMap: 1296\n"
            "    *DefaultOption: On\n    *Option: On\n    {\n        *Value: 1\n"
            "        *DdmMap: 1\n    }\n}\n");
    StartJob(u"Header");
    ASSERT_GT(Escape(kEscPassThrough, PclSquare(300, 300), 0).result, 0);
    const CEscapeAnswer info = Escape(kEscGetPageInfo, U32(0), 44);
    ASSERT_EQ(info.result, 1);
    EXPECT_EQ(ReadU32(info.out, 0), 0u) << "no sheet stamp";
    EXPECT_EQ(ReadU32(info.out, 4), 0u) << "no page stamp";
    EXPECT_EQ(ReadU32(info.out, 8), 1u) << "header/footer items due";
    // A4 at 600 dpi, 4.2 mm in from each edge: the document's paper, then the device's.
    const float edges[8] = {99, 99, 4861, 6916, 99, 99, 4861, 6916};
    for (int i = 0; i < 8; ++i) {
        float edge = 0;
        std::memcpy(&edge, info.out.data() + 12 + 4 * i, 4);
        EXPECT_EQ(edge, edges[i]) << "edge " << i;
    }
    EXPECT_EQ(ReadU32(Escape(kEscGetSetHeaderMode, U32(1), 4).out, 0), 0u) << "off before";
    EXPECT_EQ(ReadU32(Escape(kEscGetSetHeaderMode, U32(0), 4).out, 0), 1u) << "on while drawn";
    EXPECT_EQ(ReadU32(Escape(kEscGetSetStampMode, {}, 4).out, 0), 0u);
    QVPF_EXPECT_PCL_RENDERS(EndJob());
}

// What an application asks while it draws: the header/footer record and the page number name
// the sheet being drawn, a feature query answers for the stream the job is written in (PCL XL
// 2.1 by item 8205, whatever item 1332 says of the job information), and a direct blit claiming
// more than it hands over is refused as not allowed.
TEST_F(RmEscapeJobTest, EscapesAskedWhileDrawingAnswerForThePageAndTheStream)
{
    TearDown();
    Install("*Feature: XlStreamVersion\n{\n    *OEMDataType: TEMPORARY\n    *DataType: DWORD\n"
            "    *InputType: Integer\n    *DdmMap: 8205\n    *MinValue: 0\n"
            "    *MaxValue: 2147483647\n    *DefaultOption: 33619968\n}\n");
    StartJob(u"Asked");
    std::vector<uint8_t> record(kHeaderFooterRecordBytes, 0);
    ASSERT_EQ(Escape(kEscSetHeaderFooter, record, 0).result, 1);
    for (uint32_t page = 1; page <= 2; ++page) {
        SCOPED_TRACE(page);
        if (page > 1) {
            ASSERT_GT(EndPage(m_dc), 0);
            ASSERT_GT(StartPage(m_dc), 0);
        }
        EXPECT_TRUE(PatBlt(m_dc, 100, 100, 200, 200, BLACKNESS));
        const CEscapeAnswer got = Escape(kEscGetHeaderFooter, {}, kHeaderFooterRecordBytes);
        EXPECT_EQ(got.result, 1);
        EXPECT_EQ(got.out[732] | got.out[733] << 8, static_cast<int>(page));
        EXPECT_EQ(ReadU32(Escape(kEscGetHeaderFooterPageNum, {}, 4).out, 0), page);
    }

    // {u32 size; u16 function; u16 value}: open the gate, then ask for the direct blit's row.
    const auto gate = [](uint16_t function, uint16_t value) {
        std::vector<uint8_t> in = U32(8);
        for (const uint16_t v : {function, value})
            in.insert(in.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
        return in;
    };
    constexpr ULONG kPrivateGate = 0x1071;
    ASSERT_EQ(Escape(kPrivateGate, gate(1, 0), 0).result, 1);
    const CEscapeAnswer row = Escape(kPrivateGate, gate(3, 0x1102), 18);
    EXPECT_EQ(row.result, 1);
    EXPECT_EQ(row.out[4] | row.out[5] << 8, 0x1072);
    EXPECT_EQ(ReadU32(row.out, 6), 16u) << "the row of PCL XL 2.1";

    // A request whose size field is one byte more than its 40 bytes.
    std::vector<uint8_t> blit(40, 0);
    blit[0] = 41;
    EXPECT_EQ(Escape(0x1072, blit, 0).result, -5);
    (void)EndJob();
}

} // namespace
