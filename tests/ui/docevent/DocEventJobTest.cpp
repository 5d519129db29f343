// A document of the sample printer through both plug-ins: uiplug.dll's document events hand the
// job data to rendplug.dll, whose job-control header then prints the job type they settled.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/SampleJob.h"
#include "tests/ui/docevent/DocEventTestSupport.h"
#include "platform/WinDocEvent.h"
#include "platform/WinGdi.h"
#include "platform/emu/EmuDocEvents.h"

namespace {

using QvTest::JobHeader;

TEST(DocEventJobTest, TheJobTypeTheEventsSettleReachesTheJobControlHeader)
{
    auto driver = QvTest::OpenDocEventPrinter(QvSample::ESampleCore::Unidrv);
    ASSERT_TRUE(driver);
    // The sample has no fax unit: the document events make the fax job an ordinary one, and
    // rendplug, which prints a fax job of its own settings as MODE=DIRECTFAX, prints it so.
    QvEmu::ClearDocumentEventCalls();
    const std::vector<BYTE> devmode = QvTest::DevmodeWith(*driver, {{"JobType", "Fax"}});
    const std::string job =
        QvTest::PrintOnePage(u"Typed", reinterpret_cast<const DEVMODEW*>(devmode.data()));
    ASSERT_FALSE(job.empty());
    EXPECT_EQ(JobHeader(job).find("MODE=DIRECTFAX"), std::string::npos) << JobHeader(job);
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
