// The fax cover-sheet job: the framed page of each page description, the cases that give an
// empty page, the PCL XL page read by the interpreter, and a fax document whose library chose a
// cover sheet handing it over as its cover-sheet item.
#include "ui/fax/CFaxCoverSheetJobGenerator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/jobcontrol/CRenderSendData.h"
#include "tests/support/ByteDiff.h"
#include "tests/support/PclInterpreter.h"
#include "tests/ui/fax/FaxTestSupport.h"
#include "ui/docevent/PrintTimeChecks.h"

namespace {

using namespace Qvpf;
using QvSample::ESampleCore;

FaxCoverSheetData Record(uint8_t paper, const char16_t* comment = u"Two pages follow.")
{
    BYTE record[kFaxAddressRecordSize] = {1, 0, 0, 0, paper, kFaxDestinationText, 0};
    const char16_t* destination = u"0311";
    std::memcpy(record + kFaxDestinationTextAt, &destination, sizeof(destination));
    std::memcpy(record + kFaxCommentAt, &comment, sizeof(comment));
    FaxCoverSheetData copy;
    EXPECT_TRUE(CopyFaxAddressRecord(record, copy));
    return copy;
}

std::string Text(const PdlBuffer& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.Data().data()), buffer.Length());
}

class FaxCoverSheetJobTest : public ::testing::Test
{
protected:
    void Open(ESampleCore core)
    {
        m_driver = QvTest::OpenFaxPrinter(core);
        ASSERT_TRUE(m_driver);
        if (core == ESampleCore::PostScript)
            m_event = QvTest::StartedFaxEvent<QvTest::CScriptedEvent<CDocEventPS>>(*m_driver, {});
        else
            m_event = QvTest::StartedFaxEvent(*m_driver, {});
        m_context = std::make_unique<CPrintTimeMessageContext>(*m_event);
    }
    void TearDown() override
    {
        m_context.reset();
        m_event.reset();
        QvTest::ReleaseEventCoreHelper();
    }
    PdlBuffer Generate(const FaxCoverSheetData& record, bool withDevmode = true)
    {
        CFaxCoverSheetJobGenerator<CDeviceModelMgr> generator;
        PdlBuffer page =
            generator.Generate(m_context->Data(), m_event->Printer(), record,
                               withDevmode ? m_event->DevmodeCopy() : nullptr, &m_drawn);
        m_fills = generator.Fills().size();
        return page;
    }

    std::unique_ptr<QvEmu::CUiDriver> m_driver;
    std::unique_ptr<CDocEvent> m_event;
    std::unique_ptr<CPrintTimeMessageContext> m_context;
    std::vector<CoverTextDrawn> m_drawn;
    size_t m_fills = 0;
};

TEST_F(FaxCoverSheetJobTest, PclXlPageHoldsItsFrameAndTheInterpreterReadsIt)
{
    Open(ESampleCore::Unidrv);
    const PdlBuffer page = Generate(Record(kFaxPaperA4));
    const std::vector<uint8_t> frame = {
        0xC0, 0x00, 0xF8, 0x28, // Orientation portrait
        0xC0, 0x02, 0xF8, 0x25, // MediaSize A4
        0xC0, 0x01, 0xF8, 0x26, // MediaSource 1
        0x43, 0x61,             // BeginPage, PushGS
        0x60, 0x44,             // PopGS, EndPage: nothing drawn between them yet
    };
    EXPECT_TRUE(QvTest::SameBytes(frame, page.Data()));
    // Every text was still laid out and its fill recorded.
    EXPECT_EQ(m_drawn.size(), 4u);
    EXPECT_EQ(m_fills, 4u);
    // The item is the whole record: at least 1,036 bytes.
    EXPECT_EQ(page.Record().size(), 1036u);

    // The page inside a session of the interpreter's own.
    std::string job = QvTest::BlankPclXlSession();
    const size_t open = job.find('\x48') + 1; // after OpenDataSource
    ASSERT_NE(open, 0u);
    job = job.substr(0, open) +
          std::string(reinterpret_cast<const char*>(page.Data().data()), page.Length()) +
          "\x49\x42"; // CloseDataSource, EndSession
    const QvTest::PclRun run = QvTest::RenderPclJob(job);
    if (run.result == QvTest::EPclResult::Unavailable)
        GTEST_SKIP() << run.report;
    EXPECT_EQ(run.result, QvTest::EPclResult::Rendered) << run.report;
    EXPECT_EQ(run.pages, 1);
}

TEST_F(FaxCoverSheetJobTest, PostScriptLetterPageIs612By792Points)
{
    Open(ESampleCore::PostScript);
    // This printer gives no DC here: the page is drawn on one of the screen.
    const int16_t quality = m_event->DevmodeCopy()->dmPrintQuality;
    ASSERT_GT(quality, 0);
    char scale[64];
    std::snprintf(scale, sizeof(scale), "%.2f %.2f scale\r\n", 72.0 / quality, 72.0 / quality);
    EXPECT_EQ(Text(Generate(Record(kFaxPaperLetter))),
              std::string("%%DFax Cover Sheet\r\nsave\r\n<</PageSize [612 792]>>setpagedevice\r\n"
                          "0 792 translate\r\n1.00 -1.00 scale\r\n") +
                  scale + "showpage\r\nrestore\r\n");
    // A4 from the description's dimension.
    EXPECT_NE(Text(Generate(Record(kFaxPaperA4))).find("<</PageSize [595 842]>>"),
              std::string::npos);
}

TEST_F(FaxCoverSheetJobTest, NoPageWithoutItsInputs)
{
    Open(ESampleCore::Unidrv);
    const FaxCoverSheetData record = Record(kFaxPaperA4);
    EXPECT_EQ(Generate(record, false).Length(), 0u); // no DEVMODE
    CFaxCoverSheetJobGenerator<CDeviceModelMgr> generator;
    EXPECT_EQ(
        generator.Generate(m_context->Data(), nullptr, record, m_event->DevmodeCopy()).Length(),
        0u); // no printer
    // A page description other than PostScript or PCL XL has no frame: no page.
    ASSERT_EQ(m_event->Model().SetCurrentOptionString("PDLKind", "RDK"), S_OK);
    const PdlBuffer none = Generate(record);
    EXPECT_EQ(none.Length(), 0u);
    EXPECT_EQ(none.Record().size(), 1036u);
    EXPECT_TRUE(m_drawn.empty());
    // A paper the library does not name: a PCL XL page of its orientation alone, still closed.
    ASSERT_EQ(m_event->Model().SetCurrentOptionString("PDLKind", "PCL"), S_OK);
    EXPECT_TRUE(QvTest::SameBytes(std::vector<uint8_t>{0xC0, 0x00, 0xF8, 0x28, 0x60, 0x44},
                                  Generate(Record(9)).Data()));
}

TEST_F(FaxCoverSheetJobTest, AFaxDocumentHandsOverTheCoverItTookFromTheLibrary)
{
    m_driver = QvTest::OpenFaxPrinter(ESampleCore::Unidrv);
    ASSERT_TRUE(m_driver);
    QvTest::CFaxStandIn fax;
    ASSERT_TRUE(fax.Loaded());
    const unsigned char head[7] = {1, 0, 0, 0, kFaxPaperLetter, kFaxDestinationList, 0};
    const char* texts[8] = {"0311|0322", nullptr, "Two pages", nullptr,
                            nullptr,     nullptr, nullptr,     nullptr};
    fax.ScriptRecord(head, texts);
    // The printer has the document monitor: the text's first two lines are the monitor's.
    fax.Script("StartDocFaxEx3", 1, "0311, 0322\nAnn Berg\n@PJL SET JOBATTR=\"@FXNO=0311\"\n");
    QvTest::FaxEvent event(m_driver->Printer());
    event.renderer.devmode =
        QvTest::DevmodeWith(*m_driver, {{"JobType", "Fax"}, {"FaxModule", "True"}});
    std::vector<BYTE> app = m_driver->Devmode();
    ASSERT_EQ(event.CreateDc(app), 1);
    ASSERT_EQ(event.StartDoc(), 1);
    EXPECT_EQ(event.JobInfo().GetText(JobInfoId::kFaxLines), "@PJL SET JOBATTR=\"@FXNO=0311\"\n");
    EXPECT_EQ(event.FaxCoverSheet().CoverWanted(), 1u);
    ASSERT_EQ(event.StartDocPost(7), 1);
    const auto inputs = event.renderer.Inputs(kEscapeQpdJobData);
    ASSERT_FALSE(inputs.empty());
    std::vector<BYTE> cover;
    for (const auto& [tag, data] : QvTest::ContainerItems(inputs.back()))
        if (tag == JobDataTag::kFaxCoverSheet)
            cover = data;
    // The record whole: length, capacity, the Letter frame, its NUL and the spare bytes.
    ASSERT_EQ(cover.size(), 1036u);
    uint32_t length = 0, capacity = 0;
    std::memcpy(&length, cover.data(), 4);
    std::memcpy(&capacity, cover.data() + 4, 4);
    EXPECT_EQ(length, 16u);
    EXPECT_EQ(capacity, 1024u);
    EXPECT_EQ(cover[8 + 5], 0x00); // MediaSize Letter
    EXPECT_EQ(cover[8 + 16], 0);

    // The next document of the same printer handle, no fax, carries no cover sheet of it.
    event.renderer.devmode = QvTest::DevmodeWith(*m_driver, {});
    event.renderer.sent.clear();
    ASSERT_EQ(event.StartDoc(), 1);
    EXPECT_TRUE(event.FaxCoverSheet().Empty());
    ASSERT_EQ(event.StartDocPost(9), 1);
    for (const auto& [tag, data] :
         QvTest::ContainerItems(event.renderer.Inputs(kEscapeQpdJobData).back()))
        EXPECT_NE(tag, JobDataTag::kFaxCoverSheet);

    // A fax without a cover sheet adds no item.
    fax.ScriptRecord(nullptr, nullptr);
    QvTest::FaxEvent plain(m_driver->Printer());
    plain.renderer.devmode = event.renderer.devmode;
    ASSERT_EQ(plain.CreateDc(app), 1);
    ASSERT_EQ(plain.StartDoc(), 1);
    EXPECT_EQ(plain.FaxCoverSheet().CoverWanted(), 0u);
    ASSERT_EQ(plain.StartDocPost(8), 1);
    for (const auto& [tag, data] :
         QvTest::ContainerItems(plain.renderer.Inputs(kEscapeQpdJobData).back()))
        EXPECT_NE(tag, JobDataTag::kFaxCoverSheet);
}

} // namespace
