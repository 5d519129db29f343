// Jobs whose layout an application changed by escape before the first page, through the
// plug-in's own objects on the sample printer: the job-control header and the job-information
// lines follow the overrides, the interpreter prints the pages, and the printer's settings are
// back as they were once the job closes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

#include "render/base/COemPDEV.h"
#include "render/base/RmPdev.h"
#include "render/job/RmDocument.h"
#include "render/settings/RmSettings.h"
#include "render/shell/DocumentEntry.h"
#include "render/escape/PescEscapes.h"
#include "render/shell/RmModule.h"
#include "tests/render/RendplugHarness.h"
#include "tests/render/graphics/DirectBltRequest.h"
#include "tests/support/PclInterpreter.h"
#include "tests/support/TestFiles.h"
#include "tools/sample/SamplePrinter.h"
#include "platform/WinSpool.h"

namespace {

using namespace Qvpf;

// Each test gets its own enabled device. SetUp reaches through it to the render device, Escape
// changes the state kept there, and Print runs a whole job over it and hands back the bytes, so
// one test can compare jobs before and after an override.
class PescJobTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_plugin.Loaded());
        m_device = m_plugin.NewDevice();
        ASSERT_EQ(m_plugin.Enable(*m_device), S_OK);
        // Both pointers are borrowed from the device m_device owns and are valid only while it
        // stays enabled.
        m_oem = static_cast<COemPDEVUni*>(QvTest::CRendplug::OemPdev(*m_device));
        m_pdev = m_oem->RenderPdev();
        ASSERT_TRUE(IsValidRmPdev(m_pdev));
    }
    void TearDown() override
    {
        // gtest runs TearDown even when an assertion in SetUp fails, so the device may not have
        // been made yet.
        if (m_device) {
            EXPECT_EQ(m_plugin.Disable(*m_device), S_OK);
        }
    }

    // Sends the eight-byte form of an escape: 8 as a 32-bit count, then function and value as
    // 16-bit numbers, all low byte first. Function 0x1304 with value 4 goes out as 08 00 00 00 04
    // 13 04 00. The escape's own answer is returned: 1 when the tests expect it taken, 0 when
    // refused by the closed gate.
    ULONG Escape(ULONG code, uint16_t function, uint16_t value)
    {
        uint8_t in[8] = {8,
                         0,
                         0,
                         0,
                         static_cast<uint8_t>(function),
                         static_cast<uint8_t>(function >> 8),
                         static_cast<uint8_t>(value),
                         static_cast<uint8_t>(value >> 8)};
        return RmPescEscape(m_pdev, code, sizeof(in), in, 0, nullptr, false);
    }

    // Prints blank pages as the core drives a document; the job's bytes.
    std::string Print(int pages, const std::function<void()>& onPage = {})
    {
        DOC_INFO_1W info{const_cast<LPWSTR>(u"Escapes"), nullptr, const_cast<LPWSTR>(u"RAW")};
        const DWORD job = StartDocPrinterW(m_plugin.Printer(), 1, reinterpret_cast<LPBYTE>(&info));
        // EXPECT rather than ASSERT here and below: gtest's fatal assertions return without a
        // value, which a function returning a string cannot do.
        EXPECT_NE(job, 0u);
        EXPECT_TRUE(DocumentStartDoc(m_oem, u"Escapes", job));
        for (int i = 0; i < pages; ++i) {
            StartPagePrinter(m_plugin.Printer());
            EXPECT_TRUE(DocumentStartPage(m_oem, m_pdev));
            // The callback runs between the start of the page and its sending, so escapes made in
            // it act on the page being built.
            if (onPage)
                onPage();
            EXPECT_TRUE(RmSendPage(m_pdev));
            EndPagePrinter(m_plugin.Printer());
        }
        // The ends mirror the starts: the document is ended while the spooler's job is still open,
        // and only then is that job closed and its file read.
        EXPECT_TRUE(DocumentEndDoc(m_oem, 0));
        EXPECT_TRUE(EndDocPrinter(m_plugin.Printer()));
        return QvTest::ReadHostFile(QvSample::kJobFile);
    }

    // Declared before m_device so that it is destroyed after it; the device must not outlive the
    // plug-in that made it.
    QvTest::CRendplug m_plugin{QvTest::EPluginSource::InProcess};
    std::unique_ptr<QvTest::CTestDevice> m_device;
    COemPDEVUni* m_oem = nullptr;
    RmPdev* m_pdev = nullptr;
};

// The newline ties the match to the end of a line, so "PHYSICALPAGES=1" does not match
// "PHYSICALPAGES=16". The start is not tied: text before the match on the same line is accepted.
bool Has(const std::string& job, const std::string& line)
{
    return job.find(line + "\n") != std::string::npos;
}

TEST_F(PescJobTest, LayoutOverridesReachTheHeaderAndThePages)
{
    // A job without overrides gives the values to compare with: one page a sheet, so four pages
    // make four physical ones.
    const std::string plain = Print(4);
    EXPECT_TRUE(Has(plain, "@PJL SET DUPLEX=OFF"));
    EXPECT_TRUE(Has(plain, "@PJL SET JOBATTR=\"@NLPP=1\""));
    EXPECT_TRUE(Has(plain, "@PJL COMMENT QVJOBINFO PHYSICALPAGES=4"));

    EXPECT_EQ(Escape(kPescLayout, 0x1304, 4), 0u) << "the gate is closed";
    // Opening the gate once is enough for this device: the layout escapes after the second job are
    // taken without opening it again.
    ASSERT_EQ(Escape(kPescPrivateGate, 1, 0), 1u);
    // Judged by the header that follows, 0x1312 turns duplex on with long-edge binding, and 0x1314
    // further down turns it off again.
    ASSERT_EQ(Escape(kPescLayout, 0x1302, 0x1312), 1u);
    ASSERT_EQ(Escape(kPescLayout, 0x1304, 4), 1u);
    const std::string changed = Print(4);
    EXPECT_TRUE(Has(changed, "@PJL SET DUPLEX=ON"));
    EXPECT_TRUE(Has(changed, "@PJL SET BINDING=LONGEDGE"));
    EXPECT_TRUE(Has(changed, "@PJL SET JOBATTR=\"@NLPP=N4\""));
    EXPECT_TRUE(Has(changed, "@PJL COMMENT QVJOBINFO NUP=4"));
    // Four logical pages at four to a sheet fill one side: 4 / 4 = 1.
    EXPECT_TRUE(Has(changed, "@PJL COMMENT QVJOBINFO PHYSICALPAGES=1"));
    // The header is checked before the interpreter is asked, because GTEST_SKIP leaves the test at
    // once and those checks need no interpreter.
    const QvTest::PclRun run = QvTest::RenderPclJob(changed);
    if (run.result == QvTest::EPclResult::Unavailable)
        GTEST_SKIP() << "the PCL XL interpreter cannot run: " << run.report;
    EXPECT_EQ(run.result, QvTest::EPclResult::Rendered) << run.report;
    EXPECT_EQ(run.pages, 1) << run.report;

    // The printer's own settings are back once the job closed; the overrides stay for the next.
    EXPECT_EQ(GetRmSettingValue(m_pdev, kRmSettingMultipleUp, kRmTypeInt16), 1u);
    EXPECT_EQ(GetRmSettingValue(m_pdev, kRmSettingDuplex, kRmTypeInt16), 1u);
    // The stored override and the mark that it is applied are separate: after the job the 4 is
    // still stored while nothing is marked as applied.
    EXPECT_EQ(m_pdev->pesc.overrides.multipleUp, 4);
    EXPECT_EQ(m_pdev->pesc.overridesApplied, 0u);
    // A count of 0 withdraws the override instead of asking for zero pages a sheet; the third job
    // is back to "@NLPP=1".
    ASSERT_EQ(Escape(kPescLayout, 0x1304, 0), 1u);
    ASSERT_EQ(Escape(kPescLayout, 0x1302, 0x1314), 1u);
    const std::string again = Print(4);
    EXPECT_TRUE(Has(again, "@PJL SET DUPLEX=OFF"));
    EXPECT_TRUE(Has(again, "@PJL SET JOBATTR=\"@NLPP=1\""));
}

TEST_F(PescJobTest, OwnerAndAccountTextsReachTheHeader)
{
    ASSERT_EQ(Escape(kPescPrivateGate, 1, 0), 1u);
    const struct
    {
        ULONG code;
        std::string text;
    } texts[] = {
        {kPescJobOwner, "alice"},
        {kPescAccountId, "acct-7"},
        {kPescDocName, "Quarterly"},
        {kPescJobOwnerPassword, "hunter2"},
    };
    for (const auto& t : texts) {
        // The terminator is added by hand and counted in the size, so "alice" is sent as six
        // bytes.
        std::string in = t.text + '\0';
        EXPECT_EQ(RmPescEscape(m_pdev, t.code, static_cast<ULONG>(in.size()), in.data(), 0, nullptr,
                               false),
                  1u)
            << t.text;
    }
    const std::string job = Print(1);
    EXPECT_TRUE(Has(job, "@PJL SET JOBATTR=\"@JOAU=alice\"")) << job.substr(0, 1200);
    EXPECT_TRUE(Has(job, "@PJL SET JOBATTR=\"@DAID=acct-7\""));
    EXPECT_TRUE(Has(job, "@PJL SET JOBATTR=\"@ACNA=Quarterly\""));
    // The escape with the password was accepted above, so its absence is not due to a refusal. The
    // search covers the whole job, page data included.
    EXPECT_EQ(job.find("hunter2"), std::string::npos) << "no password in clear";
    const QvTest::PclRun run = QvTest::RenderPclJob(job);
    if (run.result == QvTest::EPclResult::Unavailable)
        GTEST_SKIP() << "the PCL XL interpreter cannot run: " << run.report;
    EXPECT_EQ(run.result, QvTest::EPclResult::Rendered) << run.report;
}

// A JPEG sent in two chunks on the first page starts that page; the job still prints.
TEST_F(PescJobTest, DirectBlocksStartThePage)
{
    ASSERT_EQ(Escape(kPescPrivateGate, 1, 0), 1u);
    const std::vector<uint8_t> jpeg = QvTest::MakeTestJpeg(3, 16, 8);
    const size_t half = jpeg.size() / 2;
    std::vector<ULONG> answers;
    // Each request carries the full image length, the offset of its slice and a sequence number.
    // Number 0 opens a new image; the answer is the number its later chunks must carry, here 1.
    auto chunk = [&](size_t from, size_t to, uint16_t sequence) {
        QvTest::CDirectBltRequest r(std::vector<uint8_t>(jpeg.begin() + from, jpeg.begin() + to),
                                    static_cast<uint32_t>(jpeg.size()),
                                    static_cast<uint32_t>(from), sequence);
        answers.push_back(RmPescEscape(m_pdev, kPescDirectBlt, static_cast<ULONG>(r.bytes.size()),
                                       r.bytes.data(), 0, nullptr, false));
    };
    const std::string job = Print(1, [&] {
        chunk(0, half, 0);
        chunk(half, jpeg.size(), 1);
        // Checked inside the callback, before Print sends the page.
        EXPECT_NE(m_pdev->pageFlags & kPageLogicalOpen, 0u);
    });
    EXPECT_EQ(answers, (std::vector<ULONG>{1, 1}));
    EXPECT_EQ(m_pdev->pesc.currentSequence, 0) << "the image is complete";
    const QvTest::PclRun run = QvTest::RenderPclJob(job);
    if (run.result == QvTest::EPclResult::Unavailable)
        GTEST_SKIP() << "the PCL XL interpreter cannot run: " << run.report;
    EXPECT_EQ(run.result, QvTest::EPclResult::Rendered) << run.report;
    EXPECT_EQ(run.pages, 1) << run.report;
}

// An image the application leaves unfinished (a first chunk announcing more, then no chunk or one
// of another sequence, another image or the page end) is padded to its length and ended before
// anything else goes out: every page still prints, spooled pages too, and the image takes no
// chunk once ended.
TEST_F(PescJobTest, AnUnfinishedImageIsEndedBeforeAnythingElse)
{
    ASSERT_EQ(Escape(kPescPrivateGate, 1, 0), 1u);
    const std::vector<uint8_t> jpeg = QvTest::MakeTestJpeg(3, 16, 8);
    const auto total = static_cast<uint32_t>(jpeg.size());
    // The first chunk ends inside the scan, where a JPEG cut short still decodes.
    const uint8_t startOfScan[] = {0xFF, 0xDA};
    const auto scan =
        std::search(jpeg.begin(), jpeg.end(), std::begin(startOfScan), std::end(startOfScan));
    ASSERT_NE(scan, jpeg.end());
    // The cut lies midway between the scan marker and the end of the file: a marker at 600 in an
    // image of 800 bytes would give 600 + 200 / 2 = 700.
    const auto half = static_cast<size_t>((scan - jpeg.begin()) + (jpeg.end() - scan) / 2);
    auto chunk = [&](size_t from, size_t to, uint16_t sequence) {
        QvTest::CDirectBltRequest r(std::vector<uint8_t>(jpeg.begin() + from, jpeg.begin() + to),
                                    total, static_cast<uint32_t>(from), sequence);
        return RmPescEscape(m_pdev, kPescDirectBlt, static_cast<ULONG>(r.bytes.size()),
                            r.bytes.data(), 0, nullptr, false);
    };
    // The callback plays the first page's escapes, nup is set as a layout override, and pages is
    // the number the interpreter must count for a job of three logical pages. At two to a sheet
    // that is 2, the second sheet being half filled.
    const struct
    {
        const char* name;
        uint16_t nup;
        std::function<void()> page; // on the first page
        int pages;
    } cases[] = {
        {"the first chunk alone", 1, [&] { EXPECT_EQ(chunk(0, half, 0), 1u); }, 3},
        {"a chunk of another sequence", 1,
         [&] {
             EXPECT_EQ(chunk(0, half, 0), 1u);
             // The first chunk was answered with 1, so 9 belongs to no open image and the chunk is
             // refused.
             EXPECT_EQ(chunk(half, jpeg.size(), 9), kPescMalformed);
         },
         3},
        {"another image, then the first one's chunk", 1,
         [&] {
             const ULONG first = chunk(0, half, 0);
             EXPECT_GT(first, 0u);
             EXPECT_LT(first, 0x4000u);
             // A complete image under number 0 opens a second image and ends the unfinished one,
             // so the first one's number is refused on the next line although its offset would
             // fit.
             EXPECT_GT(chunk(0, jpeg.size(), 0), 0u);
             EXPECT_EQ(chunk(half, jpeg.size(), static_cast<uint16_t>(first)), kPescMalformed);
         },
         3},
        {"spooled pages, 2-up", 2, [&] { EXPECT_EQ(chunk(0, half, 0), 1u); }, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one device. Restarting the numbering lets each case expect 1 for its
        // first chunk.
        m_pdev->pesc.lastSequence = 0;
        // An override outlives its job, so every case sets its own count, 1 included, and does not
        // inherit the previous one.
        ASSERT_EQ(Escape(kPescLayout, 0x1304, c.nup), 1u);
        bool first = true;
        const std::string job = Print(3, [&] {
            if (first)
                c.page();
            first = false;
        });
        const QvTest::PclRun run = QvTest::RenderPclJob(job);
        // The skip ends the whole test, not just this case.
        if (run.result == QvTest::EPclResult::Unavailable)
            GTEST_SKIP() << "the PCL XL interpreter cannot run: " << run.report;
        EXPECT_EQ(run.result, QvTest::EPclResult::Rendered) << run.report;
        EXPECT_EQ(run.pages, c.pages) << run.report;
    }
}

} // namespace
