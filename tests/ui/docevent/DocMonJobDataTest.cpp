// The document monitor's job record: the job kind, the ids and entry 10, the delay to a delayed
// print, the record the client receives, and the announcement at the start of a document.
#include "ui/docevent/DocMonJobData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/jobcontrol/JobInfoBlock.h"
#include "tests/ui/outside/DocMonStandIn.h"
#include "tests/ui/docevent/DocEventTestSupport.h"
#include "ui/docevent/CDocEventPCLRDK.h"
#include "platform/WinTime.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuTime.h"

namespace {

using namespace Qvpf;
using QvpfTest::CDocMonStandIn;
using Settings = std::vector<std::pair<std::string, std::string>>;
using CEvent = QvTest::CScriptedEvent<CDocEventPCLRDK>;

// Unlike a checked read, this needs four bytes at the offset; the record test asserts the full
// length before it reads.
uint32_t U32(const std::vector<BYTE>& bytes, size_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// Stops at the first NUL or at the field's end, so a field filled completely is still read within
// its bounds, and bytes after the NUL are not compared.
std::string TextAt(const std::vector<BYTE>& bytes, size_t at, size_t size)
{
    const auto* start = reinterpret_cast<const char*>(bytes.data() + at);
    return std::string(start, strnlen(start, size));
}

// Lays a text out as the client would in its fixed field: zero-filled, and cut at the field's
// length, which leaves no NUL when the text fills it. The span points into `storage`, so the
// caller keeps a separate vector alive for each id.
std::span<const BYTE, kDocMonIdField> Field(const std::string& text, std::vector<BYTE>& storage)
{
    storage.assign(kDocMonIdField, 0);
    std::memcpy(storage.data(), text.data(), std::min(text.size(), kDocMonIdField));
    return std::span<const BYTE, kDocMonIdField>(storage.data(), kDocMonIdField);
}

// The marker counts for the Fax type alone: NormalPrint with it stays 0. For Fax it turns 1 into
// 6, but only when it begins a line, be it the first or a later one.
TEST(DocMonJobDataTest, JobKindFollowsTheJobTypeAndTheFaxMarker)
{
    // Left without its closing quote, so it matches as a prefix, whatever follows; the row ending
    // in "@DES" is one character short and must not match.
    const std::string marker = "@PJL SET JOBATTR=\"@DESE";
    const struct
    {
        const char* jobType;
        std::string fax;
        uint32_t kind;
    } cases[] = {
        {"SecurePrint", "", 3},
        {"SamplePrint", "", 4},
        {"DelayedPrint", "", 5},
        {"Form", "", 8},
        {"SaveToMailBox", "", 9},
        {"NormalPrint", marker, 0},
        {"Fax", "@PJL SET X=1\n" + marker + "=\"0123\"", 6},
        {"Fax", marker, 6},
        {"Fax", "@PJL SET X=1\n " + marker, 1}, // not at the line's start
        {"Fax", "@PJL SET JOBATTR=\"@DES", 1},
        {"Fax", "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.jobType) + " " + c.fax);
        EXPECT_EQ(DocMonJobKind(c.jobType, c.fax), c.kind);
    }
}

// The limit applies to the lengths after each id is cut to its field, and the dot is not counted.
// Ids of 62 and 100 give 62 + 64 = 126 and pass; 63 and 64 give 127 and yield an empty entry. One
// missing id keeps the dot, while two missing ids give no text at all.
TEST(DocMonJobDataTest, EntryTenOnlyWhenTheIdsTotalAtMost126AndEachIsReadWithinItsField)
{
    const struct
    {
        std::string client;
        std::string job;
        std::string entry;
    } cases[] = {
        // The field holds 64 bytes: a longer id the client wrote ends there.
        {std::string(60, 'c'), std::string(67, 'j'),
         std::string(60, 'c') + "." + std::string(64, 'j')},
        {std::string(60, 'c'), std::string(60, 'j'),
         std::string(60, 'c') + "." + std::string(60, 'j')},
        {"", "", ""},
        {"", "J1", ".J1"},
        {"C1", "", "C1."},
        // A field the client filled to its end has no NUL: it ends there; 126 together at most.
        {std::string(62, 'c'), std::string(100, 'j'),
         std::string(62, 'c') + "." + std::string(64, 'j')},
        {std::string(63, 'c'), std::string(64, 'j'), ""},
        {std::string(64, 'c'), std::string(64, 'j'), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.client.size()) + " + " + std::to_string(c.job.size()));
        std::vector<BYTE> client;
        std::vector<BYTE> job;
        EXPECT_EQ(DocMonJobClientId(Field(c.client, client), Field(c.job, job)), c.entry);
    }
}

// The print time packs the hour in the high byte and the minute in the low one, so 9 * 256 + 30 is
// 9:30. At 10:00 that time has passed for the day, leaving 23.5 hours, or 84600 seconds; at
// midnight it is 34200 seconds ahead.
TEST(DocMonJobDataTest, DelayRunsToTheNextDelayedPrintTime)
{
    const struct
    {
        WORD hour, minute, second;
        // Signed, because the delay goes below zero within the print minute itself: 9:30:20 gives
        // -20, and only from 9:31 does the next day count, with 86400 - 60 = 86340.
        int32_t delay;
    } cases[] = {
        {10, 0, 0, 23 * 3600 + 1800},
        {9, 0, 0, 1800},
        {9, 30, 20, -20}, // within the minute
        {9, 31, 0, 24 * 3600 - 60},
        {0, 0, 0, 9 * 3600 + 1800},
    };
    for (const auto& c : cases) {
        SYSTEMTIME now{};
        now.wHour = c.hour;
        now.wMinute = c.minute;
        now.wSecond = c.second;
        EXPECT_EQ(DocMonDelaySeconds(9 * 256 + 30, now), c.delay)
            << c.hour << ":" << c.minute << ":" << c.second;
    }
}

class DocMonJobDataEventTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The enlarged description is needed because the sample alone lacks features the document
        // events read.
        m_driver = QvTest::OpenDocEventPrinter(QvSample::ESampleCore::Unidrv, true);
        ASSERT_TRUE(m_driver);
    }
    // Runs before the fixture's members are destroyed, so the helper is released while m_driver
    // still exists.
    void TearDown() override { QvTest::ReleaseEventCoreHelper(); }

    // An event whose document has started, its DEVMODE with the settings.
    std::unique_ptr<CEvent> Started(const Settings& settings)
    {
        // The renderer gets its DEVMODE before the first event, since its answers to the events'
        // escapes come from it.
        auto event = std::make_unique<CEvent>(m_driver->Printer());
        event->renderer.devmode = QvTest::DevmodeWith(*m_driver, settings);
        // A separate copy plays the application's DEVMODE; CreateDc passes a writable pointer, and
        // the renderer's bytes must not change through it.
        std::vector<BYTE> app = event->renderer.devmode;
        EXPECT_EQ(event->CreateDc(app), 1);
        EXPECT_EQ(event->StartDoc(), 1);
        return event;
    }

    std::unique_ptr<QvEmu::CUiDriver> m_driver;
};

// Local 10:00:00 on 2026-03-02, the machine two hours west of UTC.
void SetMorningClock()
{
    // The bias is the minutes to add to local time to reach UTC, so 12:00 UTC less 120 minutes is
    // 10:00 local. The delays expected below count from that local hour.
    QvEmu::SetTimeZoneBias(120);
    SYSTEMTIME utc{};
    utc.wYear = 2026;
    utc.wMonth = 3;
    utc.wDay = 2;
    utc.wHour = 12;
    FILETIME time{};
    ASSERT_TRUE(SystemTimeToFileTime(&utc, &time));
    // Joins the two halves into the single 64-bit count of 100-nanosecond units that SetClock
    // takes.
    QvEmu::SetClock((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

TEST_F(DocMonJobDataEventTest, RecordCarriesTheJobInformationIdsAndSettingsPerJobType)
{
    SetMorningClock();
    const std::string marker = "@PJL SET JOBATTR=\"@DESE";
    // From 10:00 local, 9:30 means tomorrow (84600 seconds) and 10:30 means 1800 seconds. The
    // SecurePrint row sets a print time as well and still expects 0, as the delay belongs to
    // delayed prints. Staple1 and Staple2 both give 1: the field is a flag, not a count.
    const struct
    {
        const char* jobType;
        const char* staple;
        int32_t delayedTime;
        uint32_t kind;
        uint32_t stapled;
        int32_t delay;
    } cases[] = {
        {"DelayedPrint", "Staple1", 9 * 256 + 30, 5, 1, 23 * 3600 + 1800},
        {"DelayedPrint", "Off", 10 * 256 + 30, 5, 0, 1800},
        {"Fax", "Off", 0, 6, 0, 0},
        {"SecurePrint", "Staple2", 9 * 256 + 30, 3, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.jobType);
        CDocMonStandIn client;
        client.Script("HdmCreateJobId", 1, "JOB-17");
        client.Script("HdmCreateClientId", 1, "PC-3");
        client.Script("HdmSetHdmDataEx", 1);
        auto event = Started({});
        // Both options are set on the model after the document has started, so the record has to
        // read them from the model passed to Open.
        ASSERT_EQ(event->Model().SetCurrentOptionString("StapleInMenu", c.staple), S_OK);
        ASSERT_EQ(event->Model().SetCurrentOptionInt("DelayedPrintTime", c.delayedTime), S_OK);
        // Filled in after the start events, so these texts replace what those events may have
        // stored.
        JobInfoBlock& info = event->JobInfo();
        ASSERT_TRUE(info.SetText(JobInfoId::kJobType, c.jobType));
        ASSERT_TRUE(info.SetText(JobInfoId::kDocumentName, "Quarterly"));
        ASSERT_TRUE(info.SetText(JobInfoId::kUserName, "alice"));
        ASSERT_TRUE(info.SetText(JobInfoId::kPrinterName, "QV Vantor Color 7"));
        ASSERT_TRUE(info.SetText(JobInfoId::kPortName, "IP_10.0.0.7"));
        ASSERT_TRUE(info.SetText(11, "box 3"));
        // The marked fax lines are present in every row, yet only the Fax row expects kind 6.
        ASSERT_TRUE(info.SetText(JobInfoId::kFaxLines, "@PJL SET X=1\n" + marker + "=\"12\""));
        ASSERT_TRUE(info.SetText(23, "Sales"));
        // Longer than its 32-byte field on purpose: the record must hold 31 characters and a NUL.
        ASSERT_TRUE(info.SetText(24, std::string(40, 'N')));

        // The record is used in the order Open, Submit, Close: Open obtains the session and the
        // ids, and Submit sends the data while that session is open.
        DocMonJobData record;
        ASSERT_TRUE(record.Open(info, event->Model()));
        record.Submit();
        EXPECT_TRUE(record.Submitted());
        // Built from the two scripted ids, client first, then a dot and the job id.
        EXPECT_EQ(info.GetText(JobInfoId::kJobClientId), "PC-3.JOB-17");
        record.Close();
        EXPECT_EQ(record.Session(), nullptr);

        const std::vector<std::string> entries = client.Entries();
        // Indexes 3 and 4 fix the order: the data goes out after the three calls before it, and
        // the session ends last.
        ASSERT_EQ(entries.size(), 5u);
        EXPECT_EQ(entries[3], "HdmSetHdmDataEx");
        EXPECT_EQ(entries[4], "HdmUnInitializeDocMon");
        const std::vector<BYTE> sent = client.BytesOf(3);
        // The client receives two blocks in one piece, 608 + 812 = 1420 bytes, and each block
        // begins with its own size.
        ASSERT_EQ(sent.size(), 608u + 812);
        EXPECT_EQ(U32(sent, 0), 608u);
        EXPECT_EQ(U32(sent, 4), 1u);
        EXPECT_EQ(U32(sent, 8), 3u);
        EXPECT_EQ(U32(sent, 12), 11u);
        EXPECT_EQ(TextAt(sent, 16, 260), "IP_10.0.0.7");
        EXPECT_EQ(TextAt(sent, 276, 256), "QV Vantor Color 7");
        EXPECT_EQ(TextAt(sent, 532, 64), "alice");
        // Offset of the second block; adding it keeps the field positions below relative to that
        // block's start.
        const size_t d = 608;
        EXPECT_EQ(U32(sent, d), 812u);
        EXPECT_EQ(U32(sent, d + 4), c.kind);
        // Seconds since 1970 in UTC. Taking the local 10:00 for UTC would give 7200 less.
        EXPECT_EQ(U32(sent, d + 8), 1772452800u); // 2026-03-02 12:00 UTC
        EXPECT_EQ(TextAt(sent, d + 12, 260), "IP_10.0.0.7");
        EXPECT_EQ(TextAt(sent, d + 272, 64), "JOB-17");
        EXPECT_EQ(TextAt(sent, d + 336, 260), "Quarterly");
        // Entries 23 and 24 are set for every row but reach the record only for a fax, so the
        // other rows expect empty fields.
        const bool fax = std::string(c.jobType) == "Fax";
        EXPECT_EQ(TextAt(sent, d + 596, 32), fax ? "Sales" : "");
        EXPECT_EQ(TextAt(sent, d + 628, 32), fax ? std::string(31, 'N') : "");
        EXPECT_EQ(U32(sent, d + 660), c.stapled);
        EXPECT_EQ(static_cast<int32_t>(U32(sent, d + 664)), c.delay);
        EXPECT_EQ(TextAt(sent, d + 732, 80), "box 3");
    }
}

TEST_F(DocMonJobDataEventTest, RefusedIdsCloseTheSessionAndLeaveEntryTen)
{
    // One id is refused in each round while the other is accepted, so either refusal alone has to
    // make Open fail.
    for (const char* refused : {"HdmCreateJobId", "HdmCreateClientId"}) {
        SCOPED_TRACE(refused);
        CDocMonStandIn client;
        const bool jobIdRefused = std::string(refused) == "HdmCreateJobId";
        client.Script("HdmCreateJobId", jobIdRefused ? 0 : 1, "J");
        client.Script("HdmCreateClientId", jobIdRefused ? 1 : 0, "C");
        auto event = Started({});
        // Planted beforehand to show that a failed Open does not overwrite the entry with a
        // half-made id.
        ASSERT_TRUE(event->JobInfo().SetText(JobInfoId::kJobClientId, "kept"));
        DocMonJobData record;
        EXPECT_FALSE(record.Open(event->JobInfo(), event->Model()));
        EXPECT_EQ(record.Session(), nullptr);
        // No Close is called here: Open itself must give back the session it started, or the use
        // count would stay above zero.
        EXPECT_EQ(DocMonUseCount(), 0);
        EXPECT_EQ(event->JobInfo().GetText(JobInfoId::kJobClientId), "kept");
        EXPECT_EQ(client.Entries().back(), "HdmUnInitializeDocMon");
    }
}

// Every row begins with a session that is opened and closed at once. Only the first goes on to a
// second session, which creates the ids, sends the record and runs the monitor before closing.
TEST_F(DocMonJobDataEventTest, StartOfDocumentAnnouncesTheJobUnlessOffOrAPclForm)
{
    const struct
    {
        Settings settings;
        std::vector<std::string> entries;
    } cases[] = {
        {{{"UseDocumentMonitor", "On"}},
         {"HdmInitializeDocMon", "HdmUnInitializeDocMon", "HdmInitializeDocMon", "HdmCreateJobId",
          "HdmCreateClientId", "HdmSetHdmDataEx", "HdmExecDocMon", "HdmUnInitializeDocMon"}},
        {{{"UseDocumentMonitor", "Off"}}, {"HdmInitializeDocMon", "HdmUnInitializeDocMon"}},
        {{{"UseDocumentMonitor", "On"}, {"JobType", "Form"}},
         {"HdmInitializeDocMon", "HdmUnInitializeDocMon"}},
    };
    for (const auto& c : cases) {
        // The last setting's value tells the rows apart: On, Off and Form.
        SCOPED_TRACE(c.settings.back().second);
        // Set up before the event exists, so that client calls made by any of its events are
        // recorded.
        CDocMonStandIn client;
        client.Script("HdmCreateJobId", 1, "J");
        client.Script("HdmCreateClientId", 1, "C");
        client.Script("HdmSetHdmDataEx", 1);
        auto event = Started(c.settings);
        // The event reports success whether or not the job is announced, so the recorded calls are
        // what tells the rows apart.
        EXPECT_EQ(event->StartDocPost(12), 1);
        // Compares the whole list, so an extra, missing or reordered call fails the row.
        EXPECT_EQ(client.Entries(), c.entries);
        EXPECT_EQ(DocMonUseCount(), 0);
    }
}

} // namespace
