// A document of the sample printer through both plug-ins: the document events hand the job data
// to rendplug.dll by escape, by the job's job-data file or by a side job, and the job-control
// header rendplug.dll prints then carries what they settled.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/util/FileHelpers.h"
#include "tests/support/SampleJob.h"
#include "tests/ui/docevent/DocEventTestSupport.h"
#include "ui/docevent/CDocEventPCLRDK.h"
#include "platform/WinDocEvent.h"
#include "platform/WinFile.h"
#include "platform/WinGdi.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuDocEvents.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuRender.h"
#include "platform/emu/EmuSystem.h"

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

// The job-data files in the temporary folder.
size_t JobDataFiles()
{
    std::u16string folder;
    EXPECT_TRUE(Qvpf::GetTempFolderPath(folder));
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder + u"*.fif").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    size_t count = 1;
    while (FindNextFileW(search, &found))
        ++count;
    FindClose(search);
    return count;
}

// The document's events from the print host, whose renderer has not started the document (the
// spooler renders it later): they hand the job data over for the spooler's job, by the route
// they answer.
std::string HandOverFromPrintHost(HANDLE printer, const std::vector<BYTE>& devmode)
{
    QvEmu::SetCommandLine(u"C:\\Windows\\splwow64.exe 8192");
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"Routed"), nullptr, nullptr};
    const DWORD job = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
    EXPECT_NE(job, 0u);
    QvTest::CScriptedEvent<Qvpf::CDocEventPCLRDK> event(printer);
    event.renderer.devmode = devmode;
    event.renderer.startedAnswer = 2;
    std::vector<BYTE> app = devmode;
    EXPECT_EQ(event.CreateDc(app), 1);
    EXPECT_EQ(event.StartDoc(u"Routed"), 1);
    EXPECT_EQ(event.StartDocPost(job), 1);
    (void)EndDocPrinter(printer);
    QvEmu::SetCommandLine(u"");
    return event.LastRoute();
}

TEST(DocEventJobTest, EachRoutesJobDataReachesTheJobControlHeader)
{
    // The sample has no fax unit: the events make the fax job an ordinary one and give it the
    // job client identifier, which rendplug alone has not.
    const struct
    {
        const char* route; // "none": rendplug alone
        bool printHost;
        bool despoolsOnServer;
        const char* mode;
        bool clientId;
    } cases[] = {
        {"none", false, false, "@PJL JOB MODE=DIRECTFAX\n", false},
        {"escape", false, false, "@PJL JOB MODE=PRINTER\n", true},
        {"file", true, false, "@PJL JOB MODE=PRINTER\n", true},
        {"side job", true, true, "@PJL JOB MODE=PRINTER\n", true},
    };
    // The clock stands still: the job rendplug prints has the spooler's key of the job the
    // events handed the data over for, as the spooler's later rendering of that job would.
    QvEmu::SetClock(134100000000000000ull);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.route);
        auto driver = QvTest::OpenDocEventPrinter(QvSample::ESampleCore::Unidrv, true);
        ASSERT_TRUE(driver);
        if (c.despoolsOnServer)
            QvTest::MakeSharedConnection(1);
        const std::vector<BYTE> devmode = QvTest::DevmodeWith(*driver, {{"JobType", "Fax"}});
        if (c.printHost) {
            EXPECT_EQ(HandOverFromPrintHost(driver->Printer(), devmode), c.route);
        }
        EXPECT_EQ(JobDataFiles(), c.printHost ? 1u : 0u);
        QvEmu::ClearRenderRecord();
        // Only the escape route's job has the events of uiplug.dll.
        if (std::string(c.route) != "escape") {
            QvTest::ReleaseEventCoreHelper();
            driver.reset();
        }
        const std::string header = JobHeader(
            QvTest::PrintOnePage(u"Routed", reinterpret_cast<const DEVMODEW*>(devmode.data())));
        EXPECT_NE(header.find(c.mode), std::string::npos) << header;
        EXPECT_EQ(header.find("@JCID=") != std::string::npos, c.clientId) << header;
        bool escaped = false;
        for (const QvEmu::CPluginCall& call : QvEmu::PluginCalls())
            escaped = escaped || (call.name == "DrvEscape" &&
                                  call.arguments.find("escape=0x5150446A") != std::string::npos);
        EXPECT_EQ(escaped, std::string(c.route) == "escape");
        EXPECT_EQ(JobDataFiles(), 0u) << "read at the job's StartDoc and deleted";
        QvTest::ReleaseEventCoreHelper();
    }
    QvEmu::SetClock(0);
}

} // namespace
