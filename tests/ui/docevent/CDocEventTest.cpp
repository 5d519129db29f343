// A document followed through its events against a scripted renderer: the DEVMODEs taken, the
// handshake in its order, the job type, the job data's items and the route they take, the page
// extras of the Unidrv core and the PostScript core's injections.
#include "ui/docevent/CDocEvent.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/jobcontrol/CJobInfoFileName.h"
#include "core/jobcontrol/JobInfoBlock.h"
#include "core/util/FileHelpers.h"
#include "core/util/SpoolerInfo.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/docevent/DocEventTestSupport.h"
#include "tests/ui/fax/FaxTestSupport.h"
#include "ui/docevent/CDocEventPCLRDK.h"
#include "ui/docevent/CDocEventPS.h"
#include "ui/docevent/SideJob.h"
#include "platform/WinFile.h"
#include "platform/WinGdi.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuSystem.h"

namespace {

using namespace Qvpf;
using QvSample::ESampleCore;
using QvTest::CScriptedEvent;
using Names = std::vector<std::string>;
using Settings = std::vector<std::pair<std::string, std::string>>;

// Keeps the items' order and any repeated tags, so comparing the result with a list checks both
// which items a job data block holds and how they are arranged.
std::vector<uint32_t> Tags(const std::vector<BYTE>& block)
{
    std::vector<uint32_t> tags;
    for (const auto& item : QvTest::ContainerItems(block))
        tags.push_back(item.first);
    return tags;
}

// EnumJobsW is called twice: once without a buffer to learn the size, then with one. The tests
// compare counts taken before and after a call, so a job left behind shows up as a difference. At
// most 64 jobs are counted, and a failed second call counts as an empty queue.
DWORD QueuedJobs(HANDLE printer)
{
    DWORD needed = 0;
    DWORD count = 0;
    EnumJobsW(printer, 0, 64, 1, nullptr, 0, &needed, &count);
    // The extra byte keeps the buffer pointer valid when the queue is empty and the size needed is
    // 0.
    std::vector<BYTE> jobs(needed + 1);
    if (!EnumJobsW(printer, 0, 64, 1, jobs.data(), needed, &needed, &count))
        return 0;
    return count;
}

class DocEventTest : public ::testing::Test
{
protected:
    // Replaces the fixture's driver with one of the given core. The ASSERT leaves this helper
    // alone and not the test that called it, so a caller that goes on to use the printer has to
    // look at HasFatalFailure itself, as Route does.
    void Open(ESampleCore core, bool more = false)
    {
        // A driver update must not replace the files of a plug-in still loaded.
        QvTest::ReleaseEventCoreHelper();
        // The old driver is destroyed before the new one is opened; a plain assignment would have
        // both alive while the new one is set up.
        m_driver.reset();
        m_driver = QvTest::OpenDocEventPrinter(core, more);
        ASSERT_TRUE(m_driver);
        m_app = m_driver->Devmode();
    }
    void SetUp() override { Open(ESampleCore::Unidrv); }
    void TearDown() override
    {
        // The command line is what makes the process look like the print host, and it outlives the
        // fixture. Left set, it would change the route taken by the tests that run afterwards.
        QvEmu::SetCommandLine(u"");
        QvTest::ReleaseEventCoreHelper();
    }

    HANDLE Printer() const { return m_driver->Printer(); }
    std::vector<BYTE> Devmode(const Settings& settings = {}) const
    {
        return QvTest::DevmodeWith(*m_driver, settings);
    }
    // A job of the printer's queue, as the spooler has it at STARTDOCPOST.
    DWORD SpoolerJob()
    {
        // The structure wants writable strings, hence the cast. StartDocPrinterW returns the new
        // job's ID, with 0 for failure. The document is not ended here, so the job's record can
        // still be looked up by that ID later in the test.
        DOC_INFO_1W doc{const_cast<LPWSTR>(u"Report"), nullptr, nullptr};
        const DWORD job = StartDocPrinterW(Printer(), 1, reinterpret_cast<LPBYTE>(&doc));
        EXPECT_NE(job, 0u);
        return job;
    }
    // Takes the most recent job data escape, or an empty block when none was sent. An empty block
    // yields no usable items, so callers assert on the tags before they index into the items.
    static std::vector<BYTE> LastJobData(const QvTest::CScriptRenderer& renderer)
    {
        const auto inputs = renderer.Inputs(kEscapeQpdJobData);
        return inputs.empty() ? std::vector<BYTE>() : inputs.back();
    }

    // Owns the opened printer whose handle the events and requests borrow, so an event must not
    // outlive a call to Open.
    std::unique_ptr<QvEmu::CUiDriver> m_driver;
    // The driver's own DEVMODE, handed to CreateDc as the one an application would pass. Open
    // refreshes it, because its size and private part depend on the core chosen.
    std::vector<BYTE> m_app;
};

// Two properties are checked for each answer: whether its bytes replace the held copy, and whether
// the private part can then be found in the copy held. They are independent, since an answer of
// the right size can be taken even though its private part is not recognised.
TEST_F(DocEventTest, CreateDcCopiesTheDevmodeAndTheRenderersAnswersReplaceItOnlyWhenWhole)
{
    CScriptedEvent<CDocEventPCLRDK> event(Printer());
    ASSERT_EQ(event.CreateDc(m_app), 1);
    EXPECT_EQ(event.Devmode(), m_app);
    EXPECT_EQ(event.PrivatePart(), nullptr); // located only once the renderer answers

    // Without driver-extra bytes nothing is copied.
    CScriptedEvent<CDocEventPCLRDK> bare(Printer());
    // Cuts the DEVMODE down to its 220 public bytes; the extra size is then cleared so that the
    // header agrees with the bytes present.
    std::vector<BYTE> plain(m_app.begin(), m_app.begin() + 220);
    reinterpret_cast<DEVMODEW*>(plain.data())->dmDriverExtra = 0;
    EXPECT_EQ(bare.CreateDc(plain), 1);
    EXPECT_TRUE(bare.Devmode().empty());

    const std::vector<BYTE> good = Devmode({{"wmName", "Draft"}});
    const auto& dm = *reinterpret_cast<const DEVMODEW*>(good.data());
    std::vector<BYTE> badSignature = good;
    // The bracketed difference is the length of the core's part, which lies between the public
    // part and the private one. The index therefore lands on the fifth byte of the private part,
    // and flipping all its bits guarantees a value other than the right one.
    badSignature[dm.dmSize + (good.size() - dm.dmSize - m_driver->PrivateSize()) + 4] ^= 0xFF;
    std::vector<BYTE> coreTooLarge = good;
    // Sets the low 16 bits of a size in the core's part to 65535, far more than the copy holds.
    // The total length is untouched, so the answer is still taken, but the search for the private
    // part must stop instead of running past the end.
    coreTooLarge[dm.dmSize + 8] = 0xFF;
    coreTooLarge[dm.dmSize + 9] = 0xFF;
    const struct
    {
        const char* name;
        // What the renderer hands back; taken says whether the event then holds these bytes, and
        // located whether PrivatePart is non-null.
        std::vector<BYTE> answer;
        bool taken;
        bool located;
    } cases[] = {
        {"whole", good, true, true},
        // A refused answer keeps the copy held, whose own part is then found.
        {"219 bytes", std::vector<BYTE>(good.begin(), good.begin() + 219), false, true},
        {"shorter than its sizes", std::vector<BYTE>(good.begin(), good.end() - 1), false, true},
        {"no signature", badSignature, true, false},
        {"core part past the copy", coreTooLarge, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new event for each case starts again from m_app, so a refused answer is seen to leave
        // that copy and not one taken in an earlier case.
        CScriptedEvent<CDocEventPCLRDK> fetched(Printer());
        ASSERT_EQ(fetched.CreateDc(m_app), 1);
        fetched.renderer.devmode = c.answer;
        fetched.FetchRendererDevmode(false);
        EXPECT_EQ(fetched.Devmode(), c.taken ? c.answer : m_app);
        EXPECT_EQ(fetched.PrivatePart() != nullptr, c.located);
    }
}

// However the renderer refuses its DEVMODE, the document's job data carries the feature pairs of
// the DEVMODE the device context was made with, as when the renderer hands that one back.
TEST_F(DocEventTest, ARefusedFetchKeepsTheFeaturePairsOfTheCreationsDevmode)
{
    std::vector<BYTE> app = Devmode();
    std::vector<BYTE> claimsMore = app;
    // The header now promises 100 bytes more than the vector holds, while the vector itself stays
    // as long as before.
    reinterpret_cast<DEVMODEW*>(claimsMore.data())->dmDriverExtra += 100;
    // Runs a whole document start with the given answer and returns the data of item 0x2001, or an
    // empty vector if that item is missing. The held DEVMODE must equal app in all runs: a refused
    // answer leaves it alone, and the accepted one has the same bytes.
    const auto pairsOf = [&](const std::vector<BYTE>& answer, int shortBy) {
        CScriptedEvent<CDocEventPCLRDK> event(Printer());
        event.renderer.devmode = answer;
        event.renderer.devmodeShortBy = shortBy;
        EXPECT_EQ(event.CreateDc(app), 1);
        EXPECT_EQ(event.StartDoc(), 1);
        EXPECT_EQ(event.StartDocPost(9), 1);
        EXPECT_EQ(event.Devmode(), app);
        for (const auto& [tag, data] : QvTest::ContainerItems(LastJobData(event.renderer)))
            if (tag == 0x2001)
                return data;
        return std::vector<BYTE>();
    };
    const std::vector<BYTE> handedBack = pairsOf(app, 0);
    // Without this check, the comparisons below could pass with the pairs missing on both sides.
    ASSERT_GT(handedBack.size(), 1u);
    const struct
    {
        const char* name;
        std::vector<BYTE> answer;
        int shortBy;
    } cases[] = {
        {"a size of 219", std::vector<BYTE>(app.begin(), app.begin() + 219), 0},
        {"a data answer one short", app, 1},
        {"driver-extra bytes beyond the answer", claimsMore, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pairsOf(c.answer, c.shortBy), handedBack);
    }
}

// With true, FetchRendererDevmode takes the public part of the answer and leaves the driver-extra
// bytes as they were. The two answers differ in both places, so the test can tell which part came
// from which: copies from the second, watermark name from the first.
TEST_F(DocEventTest, AFetchThatKeepsHoldsOnToThePrivateBytesAlreadyHeld)
{
    CScriptedEvent<CDocEventPCLRDK> event(Printer());
    ASSERT_EQ(event.CreateDc(m_app), 1);
    const std::vector<BYTE> first = Devmode({{"wmName", "Draft"}});
    event.renderer.devmode = first;
    event.FetchRendererDevmode(false);
    std::vector<BYTE> second = Devmode({{"wmName", "Final"}});
    // Marks the public part of the second answer; the value 3 turning up in the held copy proves
    // that the fetch did take something.
    reinterpret_cast<DEVMODEW*>(second.data())->dmCopies = 3;
    event.renderer.devmode = second;
    event.FetchRendererDevmode(true);
    const auto& dm = *reinterpret_cast<const DEVMODEW*>(event.Devmode().data());
    EXPECT_EQ(dm.dmCopies, 3);
    // Compares from dmSize to the end, which covers the core's part as well as the private one.
    EXPECT_TRUE(std::equal(event.Devmode().begin() + dm.dmSize, event.Devmode().end(),
                           first.begin() + dm.dmSize));
    EXPECT_NE(event.PrivatePart(), nullptr);
}

// Follows one document from creation to its pages. The list of sent escapes is cleared between the
// steps, so each comparison shows exactly what that step asked and in which order. The hand-over
// mode moves from notified after StartDoc to direct after StartDocPost, and with direct the job
// data goes by escape.
TEST_F(DocEventTest, AUnidrvDocumentShakesHandsAndSendsItsJobDataByEscape)
{
    CScriptedEvent<CDocEventPCLRDK> event(Printer());
    event.renderer.devmode = Devmode();
    event.renderer.status = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // The test makes this DC and deletes it at the end; the event just draws on it.
    event.dc = CreateCompatibleDC(nullptr);
    ASSERT_EQ(event.CreateDc(m_app), 1);
    EXPECT_EQ(event.StartDoc(), 1);
    EXPECT_EQ(event.renderer.Names(), (Names{"QPDl", "QPDm 3 size", "QPDm 3", "0x5028"}));
    EXPECT_EQ(event.HandOverMode(), CDocEvent::kHandOverNotified);
    EXPECT_EQ(event.Context()->documentName, u"Report");
    EXPECT_EQ(event.JobInfo().GetText(JobInfoId::kJobType), "NormalPrint");

    event.renderer.sent.clear();
    EXPECT_EQ(event.StartDocPost(7), 1);
    // No marking data (size 0): one question each, no second escape.
    EXPECT_EQ(event.renderer.Names(), (Names{"0x502E", "0x5034", "QPDm 2", "QPDj"}));
    EXPECT_EQ(event.HandOverMode(), CDocEvent::kHandOverDirect);
    EXPECT_EQ(event.LastRoute(), "escape");
    const std::vector<BYTE> block = LastJobData(event.renderer);
    // The indexes used below rest on this order: 0 is the packet, 2 the 768-byte item and 3 the
    // renderer's status. It is an ASSERT because a shorter list would make them run out of range.
    ASSERT_EQ(Tags(block), (std::vector<uint32_t>{0x1002, 0x2001, 0x2004, 0x2008}));
    const auto items = QvTest::ContainerItems(block);
    EXPECT_EQ(items[2].second, std::vector<BYTE>(768, 0));
    EXPECT_EQ(items[3].second, event.renderer.status);
    JobInfoBlock packet;
    ASSERT_TRUE(packet.LoadPacket(items[0].second));
    // The ID is the one given to StartDocPost, so the packet has to be completed after the spooler
    // has assigned the job and cannot be finished in StartDoc.
    EXPECT_EQ(packet.GetNumber(JobInfoId::kJobId), 7u);
    EXPECT_EQ(packet.GetText(JobInfoId::kJobType), "NormalPrint");

    // Pages take the renderer's settings once; a page without page information draws nothing.
    event.renderer.sent.clear();
    EXPECT_EQ(event.Event(DOCUMENTEVENT_ENDPAGE), 1);
    EXPECT_EQ(event.Event(DOCUMENTEVENT_ENDPAGE), 1);
    // Neither page asks for QPDm 3 again: the DEVMODE taken in StartDoc is still current. A reset
    // changes that, as the test of resets shows.
    EXPECT_EQ(event.renderer.Names(), (Names{"QPDm 5 size", "0x5001", "QPDm 5 size", "0x5001"}));
    DeleteDC(event.dc);
}

// No status is scripted here, yet its item still arrives as 12 zero bytes, so a reader can count
// on it being present. The owner's item follows as the fifth one because the renderer has three
// bytes to give; in the test before, with no owner data, the block ends at 0x2008.
TEST_F(DocEventTest, TheJobOwnerItemComesOnlyWithDataAndTheStatusItemAlways)
{
    CScriptedEvent<CDocEventPCLRDK> event(Printer());
    event.renderer.devmode = Devmode();
    event.renderer.jobOwner = {'o', 'w', 'n'};
    ASSERT_EQ(event.CreateDc(m_app), 1);
    ASSERT_EQ(event.StartDoc(), 1);
    ASSERT_EQ(event.StartDocPost(8), 1);
    const std::vector<BYTE> block = LastJobData(event.renderer);
    ASSERT_EQ(Tags(block), (std::vector<uint32_t>{0x1002, 0x2001, 0x2004, 0x2008, 0x2009}));
    EXPECT_EQ(QvTest::ContainerItems(block)[3].second, std::vector<BYTE>(12, 0));
    EXPECT_EQ(QvTest::ContainerItems(block)[4].second, event.renderer.jobOwner);
}

// The same event has two effects. Before the document it fetches the DEVMODE at once; during the
// document it only marks the held one as stale and leaves the fetch to the next page.
TEST_F(DocEventTest, ResetsBeforeAndDuringADocument)
{
    CScriptedEvent<CDocEventPCLRDK> event(Printer());
    event.renderer.devmode = Devmode();
    // Lets the renderer report a running document, which is what the reset asks for first with
    // QPDm 6 before it fetches.
    event.renderer.runningAnswer = 1;
    event.dc = CreateCompatibleDC(nullptr);
    ASSERT_EQ(event.CreateDc(m_app), 1);
    // Before the document: the renderer's document runs, its DEVMODE is taken whole.
    EXPECT_EQ(event.Event(DOCUMENTEVENT_RESETDCPOST), 1);
    EXPECT_EQ(event.renderer.Names(), (Names{"QPDm 6", "QPDm 3 size", "QPDm 3"}));
    EXPECT_EQ(event.HandOverMode(), CDocEvent::kHandOverDeferred);
    EXPECT_NE(event.PrivatePart(), nullptr);

    // During a document in hand-over mode 3: the DEVMODE goes stale and the header and footer go
    // again. The sample cannot say whether the document is a side job, so the reset fails.
    event.renderer.startedAnswer = 2;
    ASSERT_EQ(event.StartDoc(), 1);
    ASSERT_EQ(event.StartDocPost(9), 1);
    event.renderer.sent.clear();
    // Although the reset reports failure, its effects stay: the header and footer escape has gone
    // out and the DEVMODE is marked stale. A caller must not take -1 to mean that nothing
    // happened.
    EXPECT_EQ(event.Event(DOCUMENTEVENT_RESETDCPOST), -1);
    EXPECT_EQ(event.renderer.Names(), (Names{"0x5007"}));
    EXPECT_TRUE(event.DevmodeStale());
    event.renderer.sent.clear();
    EXPECT_EQ(event.Event(DOCUMENTEVENT_ENDPAGE), 1);
    // The stale mark puts the two QPDm 3 calls in front of the usual page questions, so the page
    // already works with the new settings. The fetch then clears the mark, and later pages do not
    // repeat it.
    EXPECT_EQ(event.renderer.Names(), (Names{"QPDm 3 size", "QPDm 3", "QPDm 5 size", "0x5001"}));
    EXPECT_FALSE(event.DevmodeStale());
    DeleteDC(event.dc);
}

TEST_F(DocEventTest, AShortJobIdInputLeavesTheJobIdAlone)
{
    CScriptedEvent<CDocEventPCLRDK> event(Printer());
    event.renderer.devmode = Devmode();
    ASSERT_EQ(event.CreateDc(m_app), 1);
    ASSERT_EQ(event.StartDoc(), 1);
    const DWORD job = 11;
    // Three bytes are one short of a DWORD. The event still succeeds, but the ID stays 0 and does
    // not become 11, so no partial value is ever read from the input.
    EXPECT_EQ(event.Event(DOCUMENTEVENT_STARTDOCPOST, 3, const_cast<DWORD*>(&job)), 1);
    EXPECT_EQ(event.JobId(), 0);
}

// Finds out which way the job data travels: by escape, by file or by side job. Route runs a
// document up to StartDocPost and leaves what it saw in the members, where the test and
// JobDataFile pick it up after the event is gone.
class DocEventRouteTest : public DocEventTest
{
protected:
    // Opens nothing up front, because Route or the test itself opens the driver with the core it
    // needs. Until then m_driver is null and Printer must not be called.
    void SetUp() override {}

    // The choice depends on four things set here: the core, the document's settings, the
    // renderer's answer on whether its document has started, and whether the process is the print
    // host. A test may call this several times; the driver and command line are set anew on each
    // call.
    std::string Route(ESampleCore core, const Settings& settings, uint32_t startedAnswer,
                      bool printHost, bool more = false)
    {
        Open(core, more);
        // An ASSERT that failed inside Open has returned from Open alone, so without this check
        // the code below would use a null driver.
        if (HasFatalFailure())
            return {};
        // Left unset, the printer stays local. Otherwise the value says whether the server behind
        // the connection despools, and the printer must be changed before the event looks at it.
        if (m_despooling)
            QvTest::MakeSharedConnection(*m_despooling);
        QvEmu::SetCommandLine(printHost ? u"C:\\Windows\\splwow64.exe 8192" : u"");
        // Generic because the two cores use different event classes. The real spooler job is made
        // between StartDoc and StartDocPost, as in a real print, and the results are copied out
        // before the event goes out of scope.
        auto run = [&](auto& event) {
            event.renderer.devmode = Devmode(settings);
            event.renderer.startedAnswer = startedAnswer;
            EXPECT_EQ(event.CreateDc(m_app), 1);
            EXPECT_EQ(event.StartDoc(), 1);
            m_job = SpoolerJob();
            EXPECT_EQ(event.StartDocPost(m_job), 1);
            m_file = event.JobDataFilePath();
            m_escaped = !event.renderer.Inputs(kEscapeQpdJobData).empty();
            return event.LastRoute();
        };
        if (core == ESampleCore::PostScript) {
            CScriptedEvent<CDocEventPS> event(Printer());
            return run(event);
        }
        CScriptedEvent<CDocEventPCLRDK> event(Printer());
        return run(event);
    }

    // The job's job-data file, by whoever wrote it; empty when there is none.
    std::vector<BYTE> JobDataFile() const
    {
        // Works out the file's name from the job's spooler record instead of using m_file, so a
        // file written by the plug-in is found too. This needs m_job to be still in the queue; if
        // the record, folder, name or file cannot be had, the result is empty.
        JobInfoBuffer record;
        record.printer = Printer();
        record.jobId = m_job;
        record.level = 1;
        std::u16string folder;
        std::u16string name;
        CJobInfoFileName key;
        if (!LoadJobInfo(record) || !GetTempFolderPath(folder))
            return {};
        (void)key.SetFromJob(*record.As<JOB_INFO_1W>());
        if (key.GetFileName(name) != 0)
            return {};
        HANDLE file = CreateFileW((folder + name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return {};
        // Reads at most 65536 bytes in one go, ample for the containers here; a longer file would
        // come back cut short.
        std::vector<BYTE> bytes(1 << 16);
        DWORD read = 0;
        (void)ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
        CloseHandle(file);
        bytes.resize(read);
        return bytes;
    }

    // The path the event reports for a file it wrote itself; empty when the data went another way,
    // even if a side job caused a file to be written.
    std::u16string m_file;
    // Taken from the escapes really sent, as a check on LastRoute that does not depend on what the
    // event says of itself.
    bool m_escaped = false;
    DWORD m_job = 0;
    // Three states: no value for a local printer, 1 for a shared one whose server despools, 0 for
    // a shared one whose server does not.
    std::optional<DWORD> m_despooling;
};

TEST_F(DocEventRouteTest, ThePrintHostWritesALocalPrintersJobDataFile)
{
    // The renderer's document has not started yet (hand-over mode 3).
    EXPECT_EQ(Route(ESampleCore::Unidrv, {}, 2, true), "file");
    EXPECT_FALSE(m_escaped);
    std::u16string folder;
    ASSERT_TRUE(GetTempFolderPath(folder));
    // Only the folder is compared, since the name after it depends on the job.
    EXPECT_EQ(m_file.substr(0, folder.size()), folder);
    EXPECT_EQ(Tags(JobDataFile()), (std::vector<uint32_t>{0x1002, 0x2001, 0x2004, 0x2008}));
    // Outside the print host the same answer still sends the data by escape.
    EXPECT_EQ(Route(ESampleCore::Unidrv, {}, 2, false), "escape");
    EXPECT_TRUE(m_escaped);
}

TEST_F(DocEventRouteTest, PostScriptPageOrdersTheRendererCannotFollowByEscapeTakeTheFile)
{
    // All rows run outside the print host with the renderer answering 0, where a Unidrv document
    // would use the escape. A change of route can therefore come from the page order settings
    // alone.
    const struct
    {
        Settings settings;
        const char* route;
    } cases[] = {
        {{}, "escape"},
        {{{"PageOrderEx", "BackToFront"}}, "file"},
        {{{"ImageOrderEx", "Reverse_Horz"}}, "file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.route);
        EXPECT_EQ(Route(ESampleCore::PostScript, c.settings, 0, false, true), c.route);
        EXPECT_EQ(m_escaped, std::string(c.route) == "escape");
    }
}

TEST_F(DocEventRouteTest, AConnectionThatDespoolsOnTheServerGetsTheSideJob)
{
    // The print host, the renderer's document not started: a shared network printer whose
    // server despools its metafiles takes the data by side job; the print host writes no file.
    m_despooling = 1;
    EXPECT_EQ(Route(ESampleCore::Unidrv, {}, 2, true, true), "side job");
    EXPECT_FALSE(m_escaped);
    EXPECT_TRUE(m_file.empty());
    // rendplug.dll, in create-job mode, wrote the main job's file with the container.
    const std::vector<BYTE> file = JobDataFile();
    EXPECT_EQ(Tags(file), (std::vector<uint32_t>{0x1002, 0x2001, 0x2004, 0x2008}));
    JobInfoBlock packet;
    ASSERT_FALSE(QvTest::ContainerItems(file).empty());
    ASSERT_TRUE(packet.LoadPacket(QvTest::ContainerItems(file)[0].second));
    // The packet must name the main job. The side job has an ID of its own in the same queue, and
    // using that one would tie the data to the carrier.
    EXPECT_EQ(packet.GetNumber(JobInfoId::kJobId), m_job);
    // Without server despooling the print host writes the file itself.
    m_despooling = 0;
    EXPECT_EQ(Route(ESampleCore::Unidrv, {}, 2, true, true), "file");
    EXPECT_FALSE(m_file.empty());
}

// A container of one 3-byte item, as a side job's document carries it to rendplug.dll.
std::vector<BYTE> SideJobBlock(BYTE item = 'a')
{
    // The item byte is the one part that varies, so that a test sending two blocks can tell from
    // the file which of them arrived.
    return {0xFE, 0xFF, 0xFF, 0xFF, 12,   0,    0,    0,    0, 0, 1, 0, 1, 0,
            0,    0,    12,   0,    0,    0,    0x01, 0x20, 0, 0, 3, 0, 0, 0,
            item, 0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
}

TEST_F(DocEventRouteTest, ASideJobHasRendplugWriteTheMainJobsJobDataFile)
{
    // The larger sample has the DocEventCreateJobType feature, which marks the side job's DEVMODE
    // copy; without it no side job is started and the call returns E_FAIL.
    Open(ESampleCore::Unidrv, true);
    m_job = SpoolerJob();
    const std::vector<BYTE> block = SideJobBlock();
    // Names the main job whose file is to be written, not the side job, which does not exist yet.
    // The DEVMODE is borrowed from m_app, so the driver must not be reopened while the request is
    // in use.
    SideJobRequest request{Printer(), CDocEvent::kKindUnidrv, static_cast<int32_t>(m_job),
                           reinterpret_cast<const DEVMODEW*>(m_app.data())};
    EXPECT_EQ(SendJobDataBySideJob(request, static_cast<uint32_t>(block.size()), block.data()),
              S_OK);
    EXPECT_EQ(JobDataFile(), block);
}

// CreateSideJobDC returns a DC whose document and page are already started, which is why the job
// is in the queue at once and why the caller has to end the page, then the document, and then
// delete the DC.
TEST_F(DocEventRouteTest, ASideJobIsAnEmfJobOfTheHighestPriorityNamedAfterThePrinter)
{
    Open(ESampleCore::Unidrv, true);
    m_job = SpoolerJob();
    HDC dc = CreateSideJobDC(Printer(), reinterpret_cast<const DEVMODEW*>(m_app.data()),
                             CDocEvent::kKindUnidrv);
    ASSERT_NE(dc, nullptr);
    DWORD needed = 0;
    DWORD count = 0;
    EnumJobsW(Printer(), 0, 64, 1, nullptr, 0, &needed, &count);
    std::vector<BYTE> jobs(needed);
    ASSERT_TRUE(EnumJobsW(Printer(), 0, 64, 1, jobs.data(), needed, &needed, &count));
    // The main job and the side job. No order between them is assumed: the side job is whichever
    // entry does not have m_job as its ID.
    ASSERT_EQ(count, 2u);
    const auto* queue = reinterpret_cast<const JOB_INFO_1W*>(jobs.data());
    const JOB_INFO_1W& side = queue[0].JobId != m_job ? queue[0] : queue[1];
    EXPECT_EQ(std::u16string(side.pDocument), GetPrinterName(Printer()));
    EXPECT_EQ(std::u16string(side.pDatatype), u"NT EMF 1.008");
    EXPECT_EQ(side.Priority, 99u);
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
}

// The carrier exists to bring the data to the plug-in. The first round leaves its page blank and
// the second draws a block, a line and text on it; both must give an empty printer output and a
// correct job data file.
TEST_F(DocEventRouteTest, ACarrierPrintsNothingWhateverItDraws)
{
    Open(ESampleCore::Unidrv, true);
    m_job = SpoolerJob();
    for (const bool draws : {false, true}) {
        SCOPED_TRACE(draws);
        HDC dc = CreateSideJobDC(Printer(), reinterpret_cast<const DEVMODEW*>(m_app.data()),
                                 CDocEvent::kKindUnidrv);
        ASSERT_NE(dc, nullptr);
        if (draws) {
            EXPECT_TRUE(PatBlt(dc, 100, 100, 400, 300, BLACKNESS));
            EXPECT_TRUE(MoveToEx(dc, 100, 500, nullptr) && LineTo(dc, 600, 500));
            EXPECT_TRUE(TextOutW(dc, 100, 700, u"Carrier", 7));
        }
        // The second round sends other bytes than the first. Both write for the same main job, so
        // with equal blocks a file left from the first round would let the second pass.
        const std::vector<BYTE> block = SideJobBlock(draws ? 'b' : 'a');
        EXPECT_EQ(SendSideJobData(Printer(), dc, static_cast<int32_t>(m_job),
                                  static_cast<uint32_t>(block.size()), block.data()),
                  S_OK);
        EXPECT_GT(EndPage(dc), 0);
        EXPECT_GT(EndDoc(dc), 0);
        DeleteDC(dc);
        // Checked after the document has ended and the DC is gone, when the carrier has been
        // through the whole print path.
        EXPECT_EQ(QvTest::ReadHostFile(QvSample::kJobFile), "");
        EXPECT_EQ(JobDataFile(), block);
    }
}

// The DEVMODE's DocEventCreateJobType setting of 1 makes the event treat the document as a
// carrier. If it handed over job data like any other document, a side job could start a further
// side job. It still counts as started, so the later events find a consistent state.
TEST_F(DocEventTest, ASideJobsOwnDocumentNeitherTypesNorHandsOverAnything)
{
    Open(ESampleCore::Unidrv, true);
    CScriptedEvent<CDocEventPCLRDK> event(Printer());
    event.renderer.devmode = Devmode({{"DocEventCreateJobType", "1"}, {"JobType", "Fax"}});
    ASSERT_EQ(event.CreateDc(m_app), 1);
    EXPECT_EQ(event.StartDoc(), 1);
    EXPECT_TRUE(event.JobInfo().GetText(JobInfoId::kJobType).empty());
    event.renderer.sent.clear();
    EXPECT_EQ(event.StartDocPost(5), 1);
    // The same questions as for a normal document, except that the closing QPDj, which carries the
    // job data, is missing.
    EXPECT_EQ(event.renderer.Names(), (Names{"0x502E", "0x5034", "QPDm 2"}));
    EXPECT_TRUE(event.LastRoute().empty());
    EXPECT_TRUE(event.JobStarted());
}

TEST_F(DocEventTest, JobTypesKeepToTheUnitsInstalled)
{
    Open(ESampleCore::Unidrv, true);
    // The type settles before the start's checks run; a stored job without its user ID and a fax
    // without destinations (the fax library refuses both) are then refused, their type still
    // settled.
    QvTest::CFaxStandIn fax;
    ASSERT_TRUE(fax.Loaded());
    // Scripted twice because two rows below settle as Fax and go on to start the fax; the third
    // fax row falls back to NormalPrint first.
    fax.Script("StartDocFaxEx3", 2);
    fax.Script("StartDocFaxEx3", 2);
    // A job type stays as asked when a unit it needs is installed and otherwise becomes
    // NormalPrint. For example, SecurePrint is kept with a RAM disk, but SaveToMailBox is not and
    // needs the hard disk. Form is kept with no unit at all. The last column is what StartDoc
    // returns.
    const struct
    {
        const char* jobType;
        Settings units;
        const char* settled;
        int32_t started;
    } cases[] = {
        {"NormalPrint", {}, "NormalPrint", 1},
        {"SecurePrint", {{"RamDisk", "True"}}, "SecurePrint", -1},
        {"SecurePrint", {}, "NormalPrint", 1},
        {"SamplePrint", {{"HardDisk", "True"}}, "SamplePrint", -1},
        {"DelayedPrint", {}, "NormalPrint", 1},
        {"SaveToMailBox", {{"RamDisk", "True"}}, "NormalPrint", 1},
        {"SaveToMailBox", {{"HardDisk", "True"}}, "SaveToMailBox", 1},
        {"Fax", {{"FaxKit2", "True"}}, "Fax", -1},
        {"Fax", {{"FaxModule", "True"}}, "Fax", -1},
        {"Fax", {{"HardDisk", "True"}}, "NormalPrint", 1},
        {"Form", {}, "Form", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.jobType) + " -> " + c.settled);
        Settings settings = c.units;
        // The type comes after the units, and both end up in the one DEVMODE that the renderer
        // hands back.
        settings.emplace_back("JobType", c.jobType);
        CScriptedEvent<CDocEventPCLRDK> event(Printer());
        event.renderer.devmode = Devmode(settings);
        ASSERT_EQ(event.CreateDc(m_app), 1);
        EXPECT_EQ(event.StartDoc(), c.started);
        EXPECT_EQ(event.JobInfo().GetText(JobInfoId::kJobType), c.settled);
        EXPECT_FALSE(event.JobTypeFixed());
    }
}

// The refusal takes three things together: the print host, a watermark, and a renderer whose
// answer 0 lets it render directly. The second and third rows each drop one of the last two, and
// StartDocPost succeeds again.
TEST_F(DocEventTest, ThePrintHostRefusesPageExtrasOnceTheRendererRendersDirectly)
{
    Open(ESampleCore::Unidrv, true);
    // One real job serves all rows, since the file route needs a spooler record to name its file
    // from.
    const DWORD job = SpoolerJob();
    QvEmu::SetCommandLine(u"C:\\Windows\\splwow64.exe 8192");
    const struct
    {
        Settings settings;
        uint32_t startedAnswer;
        int32_t result;
    } cases[] = {
        {{{"wmName", "Draft"}}, 0, -1},
        {{}, 0, 1},
        // The renderer's document has not started: it still sees the extras.
        {{{"wmName", "Draft"}}, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.settings.size() << " " << c.startedAnswer);
        CScriptedEvent<CDocEventPCLRDK> event(Printer());
        event.renderer.devmode = Devmode(c.settings);
        event.renderer.startedAnswer = c.startedAnswer;
        ASSERT_EQ(event.CreateDc(m_app), 1);
        ASSERT_EQ(event.StartDoc(), 1);
        EXPECT_EQ(event.StartDocPost(job), c.result);
        // The job data went before the refusal; a refused document leaves no file behind.
        EXPECT_FALSE(event.LastRoute().empty());
        // The first row sends its data and only then fails, so the route is set in spite of the
        // -1. Code that handles the failure cannot assume that the renderer has received nothing.
        if (c.result == -1) {
            EXPECT_EQ(event.LastRoute(), "escape");
            EXPECT_TRUE(event.JobDataFilePath().empty());
        }
    }
}

// Goes through the end of a document three times: before anything was fetched, with extras to
// draw, and with a renderer that refuses to stamp. What matters is that the extra page is closed
// whenever it was opened.
TEST_F(DocEventTest, TheEndOfTheDocumentDrawsItsExtrasOnOneExtraPage)
{
    Open(ESampleCore::Unidrv, true);
    CScriptedEvent<CDocEventPCLRDK> event(Printer());
    event.dc = CreateCompatibleDC(nullptr);
    // Before any document the renderer's DEVMODE was never taken: nothing is asked.
    ASSERT_EQ(event.CreateDc(m_app), 1);
    EXPECT_EQ(event.Event(DOCUMENTEVENT_ENDDOC), 1);
    EXPECT_TRUE(event.renderer.sent.empty());

    event.renderer.devmode = Devmode({{"wmName", "Draft"}});
    // Page information: a watermark on an extra page (value 0) and a header and footer (2).
    event.renderer.pageInfo.assign(kPageInfoSize, 0);
    event.renderer.pageInfo[0] = 1;
    event.renderer.pageInfo[8] = 1;
    ASSERT_EQ(event.StartDoc(), 1);
    ASSERT_EQ(event.StartDocPost(3), 1);
    event.renderer.sent.clear();
    EXPECT_EQ(event.Event(DOCUMENTEVENT_ENDDOC), 1);
    EXPECT_EQ(event.renderer.Names(), (Names{"0x5001", "0x5044", "0x5003", "0x5003", "0x5044"}));
    // Reads the first four bytes of an escape's input as a number. A shorter input leaves the
    // remaining bytes at 0 instead of being read past its end.
    const auto word = [](const std::vector<BYTE>& input) {
        uint32_t value = 0;
        std::memcpy(&value, input.data(), std::min<size_t>(input.size(), 4));
        return value;
    };
    EXPECT_EQ(word(event.renderer.Inputs(kRdkEscGetPageInfo).at(0)), 1u);
    const auto page = event.renderer.Inputs(kRdkEscGetSetCallStartPage);
    // The page escape comes as a pair, 1 to open the extra page and 0 to close it. Without the
    // second call the renderer would be left with the page open.
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(word(page[0]), 1u);
    EXPECT_EQ(word(page[1]), 0u);

    // A renderer that will not begin the stamp fails the drawing, and the extra page still closes.
    event.renderer.results[kRdkEscGetSetStampMode] = 0;
    event.renderer.sent.clear();
    EXPECT_EQ(event.Event(DOCUMENTEVENT_ENDDOC), 1); // the header and footer drew last
    EXPECT_EQ(event.renderer.Names(), (Names{"0x5001", "0x5044", "0x5003", "0x5003", "0x5044"}));
    DeleteDC(event.dc);
}

// Page 0 gets the points 102, 17 and 105, page 1 just 102 and 105: point 17 carries the setup,
// which the document needs once. The page index counts from 0 and moves on with each STARTPAGE, so
// it stands at 2 after two pages.
TEST_F(DocEventTest, APostScriptWatermarkGoesToItsThreePointsTheSetupOnlyWithTheFirstPage)
{
    Open(ESampleCore::PostScript, true);
    CScriptedEvent<CDocEventPS> event(Printer());
    event.renderer.devmode = Devmode({{"wmName", "Draft"}});
    ASSERT_EQ(event.CreateDc(m_app), 1);
    ASSERT_EQ(event.StartDoc(), 1);
    ASSERT_EQ(event.StartDocPost(4), 1);
    EXPECT_EQ(event.Event(DOCUMENTEVENT_STARTPAGE), 1);
    EXPECT_EQ(event.Event(DOCUMENTEVENT_STARTPAGE), 1);
    std::vector<std::pair<uint16_t, uint16_t>> points; // point, page index
    for (const std::vector<BYTE>& in : event.renderer.Inputs(kEscapeQpdPsInject)) {
        uint16_t point = 0;
        uint16_t page = 0;
        // The input's header holds the point at offset 8 and the page index at offset 10, two
        // bytes each. They are copied out because a byte buffer promises no alignment for wider
        // reads.
        std::memcpy(&point, &in[8], 2);
        std::memcpy(&page, &in[10], 2);
        points.emplace_back(point, page);
    }
    EXPECT_EQ(points, (std::vector<std::pair<uint16_t, uint16_t>>{
                          {102, 0}, {17, 0}, {105, 0}, {102, 1}, {105, 1}}));
    EXPECT_EQ(event.PageIndex(), 2);

    // Without a watermark nothing is injected.
    CScriptedEvent<CDocEventPS> plain(Printer());
    plain.renderer.devmode = Devmode();
    ASSERT_EQ(plain.CreateDc(m_app), 1);
    ASSERT_EQ(plain.StartDoc(), 1);
    EXPECT_EQ(plain.Event(DOCUMENTEVENT_STARTPAGE), 1);
    EXPECT_TRUE(plain.renderer.Inputs(kEscapeQpdPsInject).empty());
}

// An input always has the full 65548 bytes: a header of 12, then room for 65535 characters and a
// closing zero. The flag is 0 for the first chunk and 1 for a following one. A text of 65536 bytes
// thus goes as 65535 and 1, while 131070 fills two chunks exactly and gets no empty third. An
// empty text still sends one input.
TEST_F(DocEventTest, PostScriptTextsGoInChunksOfAtMost65535Bytes)
{
    const struct
    {
        size_t length;
        std::vector<uint32_t> flags;
        std::vector<size_t> chunks;
    } cases[] = {
        {0, {0}, {0}},
        {65535, {0}, {65535}},
        {65536, {0, 1}, {65535, 1}},
        {131070, {0, 1}, {65535, 65535}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        CScriptedEvent<CDocEventPS> event(Printer());
        // The last character differs from the rest, so a chunk that lost or shifted the end of the
        // text is noticed even when the lengths add up.
        std::string text(c.length, 'w');
        if (!text.empty())
            text.back() = 'z';
        event.SendPSInjection(kPsInjectShowPage, text, 4);
        const auto inputs = event.renderer.Inputs(kEscapeQpdPsInject);
        ASSERT_EQ(inputs.size(), c.flags.size());
        size_t total = 0;
        for (size_t i = 0; i < inputs.size(); ++i) {
            const std::vector<BYTE>& in = inputs[i];
            ASSERT_EQ(in.size(), 65548u);
            uint32_t flag = 0;
            uint32_t version = 0;
            uint16_t point = 0;
            uint16_t page = 0;
            std::memcpy(&flag, &in[0], 4);
            std::memcpy(&version, &in[4], 4);
            std::memcpy(&point, &in[8], 2);
            std::memcpy(&page, &in[10], 2);
            EXPECT_EQ(flag, c.flags[i]);
            EXPECT_EQ(version, 0x10000u);
            EXPECT_EQ(point, kPsInjectShowPage);
            EXPECT_EQ(page, 4);
            // The limit of 65536 is just what remains after the header, so the search cannot leave
            // the buffer even if the closing zero were missing.
            const size_t chunk = strnlen(reinterpret_cast<const char*>(&in[12]), 65536);
            EXPECT_EQ(chunk, c.chunks[i]);
            total += chunk;
        }
        EXPECT_EQ(total, c.length);
        if (c.length > 0) {
            // The last character sits at the end of the final chunk: for 65536 bytes the index is
            // 12 + 1 - 1 = 12, for 131070 it is 12 + 65535 - 1 = 65546.
            EXPECT_EQ(inputs.back()[12 + c.chunks.back() - 1], 'z');
        }
    }
}

} // namespace

namespace {

// An unmarked carrier would be taken for an ordinary document and hand over job data of its own,
// so failing early is the safer result. Missing data and a null DC are refused in the same way.
TEST_F(DocEventTest, NoSideJobStartsWhenItsDevmodeCannotBeMarked)
{
    // The sample has no DocEventCreateJobType to set in the side job's copy.
    const std::vector<BYTE> block = {0xFE, 0xFF, 0xFF, 0xFF};
    // Counted first because the test is about the difference: a refused call must not leave a
    // half-started job in the queue.
    const DWORD before = QueuedJobs(Printer());
    SideJobRequest request{Printer(), CDocEvent::kKindUnidrv, 5,
                           reinterpret_cast<const DEVMODEW*>(m_app.data())};
    EXPECT_EQ(SendJobDataBySideJob(request, static_cast<uint32_t>(block.size()), block.data()),
              E_FAIL);
    EXPECT_EQ(SendJobDataBySideJob(request, 4, nullptr), E_FAIL);
    EXPECT_EQ(SendSideJobData(Printer(), nullptr, 5, 4, block.data()), E_FAIL);
    EXPECT_EQ(QueuedJobs(Printer()), before);
}

} // namespace
