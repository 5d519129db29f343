// A document of the sample printer through both plug-ins: uiplug.dll's document events hand the
// job data to rendplug.dll, whose job-control header then prints the job type they settled.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TestFiles.h"
#include "tests/ui/docevent/DocEventTestSupport.h"
#include "platform/WinDocEvent.h"
#include "platform/WinGdi.h"
#include "platform/emu/EmuDocEvents.h"

namespace {

std::string PrintOnePage(const std::vector<BYTE>& devmode)
{
    HDC dc = CreateDCW(u"WINSPOOL", std::u16string(QvSample::kPrinterName).c_str(), nullptr,
                       reinterpret_cast<const DEVMODEW*>(devmode.data()));
    EXPECT_NE(dc, nullptr);
    if (dc == nullptr)
        return {};
    DOCINFOW info{sizeof(DOCINFOW), u"Typed", nullptr, nullptr, 0};
    const bool printed = StartDocW(dc, &info) > 0 && StartPage(dc) > 0 && EndPage(dc) > 0;
    EXPECT_TRUE(EndDoc(dc) > 0 && printed);
    DeleteDC(dc);
    return QvTest::ReadHostFile(QvSample::kJobFile);
}

std::string Header(const std::string& job)
{
    return job.substr(0, job.find(") HP-PCL XL"));
}

TEST(DocEventJobTest, TheJobTypeTheEventsSettleReachesTheJobControlHeader)
{
    auto driver = QvTest::OpenDocEventPrinter(QvSample::ESampleCore::Unidrv);
    ASSERT_TRUE(driver);
    // The sample has no fax unit: the document events make the fax job an ordinary one, and
    // rendplug, which prints a fax job of its own settings as MODE=DIRECTFAX, prints it so.
    QvEmu::ClearDocumentEventCalls();
    const std::string job = PrintOnePage(QvTest::DevmodeWith(*driver, {{"JobType", "Fax"}}));
    ASSERT_FALSE(job.empty());
    EXPECT_EQ(Header(job).find("MODE=DIRECTFAX"), std::string::npos) << Header(job);
    for (const QvEmu::CDocumentEventCall& call : QvEmu::DocumentEventCalls()) {
        SCOPED_TRACE(QvEmu::DocumentEventName(call.event));
        if (call.event != DOCUMENTEVENT_QUERYFILTER && call.event != DOCUMENTEVENT_ESCAPE) {
            EXPECT_EQ(call.result, DOCUMENTEVENT_SUCCESS);
        }
    }
    QvEmu::ClearDocumentEventCalls();
    QvTest::ReleaseEventCoreHelper();
}

} // namespace
