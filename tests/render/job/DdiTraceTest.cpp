// The call-trace log: its switches from the driver's .cfg, the call lines and their timing, the
// settings dumps with their masking, the debugger output, two threads, and a planted link.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/util/CHandleOwner.h"
#include "render/job/DdiTrace.h"
#include "render/base/RmPdev.h"
#include "render/shell/RmModule.h"
#include "tests/render/RendplugHarness.h"
#include "tests/support/TestFiles.h"
#include "platform/WinFile.h"
#include "platform/WinIni.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuSpooler.h"
#include "platform/emu/EmuSystem.h"
#include "tools/sample/SamplePrinter.h"

namespace {

using namespace Qvpf;

constexpr char16_t kLogPath[] = u"C:\\DEBUG_LOG\\WIN2000\\DDI_UM_TRACE_LOG.txt";

// getline drops the line ends and adds no element after the last one, so an empty log gives no
// lines, while a blank line at the end of the log gives an empty string.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class DdiTraceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Earlier tests' plug-ins on the test's own objects leave the process's trace state
        // behind; a loaded module starts without one.
        ResetTraceState();
        // The printer comes first: it has to exist before it is opened, and the .cfg path below
        // lies in the driver's folder.
        ASSERT_EQ(QvSample::InstallSamplePrinter(), DWORD{ERROR_SUCCESS});
        ASSERT_NE(QvTest::AttachInProcess(QvEmu::DriverFolder() + u"\\rmtest.dll"), nullptr);
        std::u16string name(QvSample::kPrinterName);
        ASSERT_TRUE(OpenPrinterW(name.data(), m_printer.Out(), nullptr));
        m_cfg = QvEmu::DriverFolder() + u"\\QVVantorC7.cfg";
        // The log grows from call to call, so lines of an earlier run would upset the line counts.
        DeleteFileW(kLogPath);
        QvEmu::ClearDebuggerOutput();
        // The PDEV is filled by hand rather than by enabling a device; both magic fields get the
        // same mark.
        m_pdev.magic = m_pdev.closingMagic = kRmPdevMagic;
        m_pdev.colorDeviceKind = 2;
    }
    void TearDown() override
    {
        // A null key removes the whole LOG section, so the next test does not inherit these
        // switches.
        WritePrivateProfileStringW(u"LOG", nullptr, nullptr, m_cfg.c_str());
        RmProcessDetach();
        DeleteFileW(kLogPath);
    }

    // Rewrites the LOG section and loads it. It does not reset the trace state, so a test that
    // needs a fresh start calls ResetTraceState first. A failed assertion here leaves only this
    // helper.
    void Configure(std::u16string_view log, std::vector<std::u16string_view> ids = {})
    {
        WritePrivateProfileStringW(u"LOG", nullptr, nullptr, m_cfg.c_str());
        // A section is a run of NUL-terminated lines closed by one more NUL. It is written whole
        // because LOGOUT.DDMID may appear many times, and writing key by key would replace the
        // earlier value.
        std::u16string section = u"Log=" + std::u16string(log) + u'\0';
        for (std::u16string_view id : ids)
            section += u"LOGOUT.DDMID=" + std::u16string(id) + u'\0';
        section += u'\0';
        ASSERT_TRUE(WritePrivateProfileSectionW(u"LOG", section.c_str(), m_cfg.c_str()));
        ASSERT_EQ(LoadTraceConfig(m_printer.Get()), 1);
    }

    // Plays one DDI call in the order in, out, time. With call lines on, it leaves four lines in
    // the log, as the time is followed by a blank one.
    static void OneCall(const char* name, const char* result)
    {
        TraceIn("%s", name);
        TraceOut("%s RetValue = %s", name, result);
        TraceCallTime(name);
    }

    Qvpf::CPrinterHandle m_printer;
    std::u16string m_cfg;
    RmPdev m_pdev;
};

TEST_F(DdiTraceTest, CallLinesWithTheirTime)
{
    Configure(u"3");
    EXPECT_TRUE(IsTraceOn());
    OneCall("DrvStartDoc", "1");
    const std::vector<std::string> lines = Lines(QvTest::ReadHostFile(kLogPath));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "IN <<DrvStartDoc");
    EXPECT_EQ(lines[1], "OUT>>DrvStartDoc RetValue = 1");
    // The measured time varies and may round to nothing, so either wording is accepted.
    const bool counted = lines[2].starts_with("OUT>>DrvStartDoc -> Calling Time is ") &&
                         lines[2].ends_with(" nanoseconds.");
    EXPECT_TRUE(counted ||
                lines[2] == "OUT>>DrvStartDoc -> Calling Time is less than 1 nanosecond.")
        << lines[2];
    EXPECT_EQ(lines[3], "");
    // A message of more than 508 characters writes nothing; a percent sign is kept as it is.
    TraceIn("%s", std::string(509, 'x').c_str());
    // The name is an argument, not a format; if it were formatted a second time, the %d would be
    // taken for a conversion.
    TraceIn("%s", "100%d");
    const std::vector<std::string> after = Lines(QvTest::ReadHostFile(kLogPath));
    // Four lines from the call and one from "100%d"; the 509-character message left none.
    ASSERT_EQ(after.size(), 5u);
    EXPECT_EQ(after[4], "IN <<100%d");
}

TEST_F(DdiTraceTest, SwitchesOfTheLogValue)
{
    // Bit 0 turns the trace on and bit 1 adds the call lines: 3 sets both, 5 has only the first of
    // them, and 2 lacks bit 0, so everything stays off. Hexadecimal is accepted, but the
    // 11-character value counts as off even though its low bits are those of 3.
    const struct
    {
        std::u16string_view log;
        bool on, calls;
    } cases[] = {
        {u"3", true, true},      {u"0x3", true, true},
        {u"5", true, false},     {u"0x100000003", false, false} /* 11 characters */,
        {u"", false, false},     {u"2", false, false},
        {u"junk", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.log.begin(), c.log.end()));
        // Needed in each round, since the first call would otherwise fix the call lines for all
        // the rows after it.
        ResetTraceState();
        DeleteFileW(kLogPath);
        Configure(c.log);
        EXPECT_EQ(IsTraceOn(), c.on);
        OneCall("DrvEndDoc", "1");
        EXPECT_EQ(QvTest::ReadHostFile(kLogPath).find("IN <<DrvEndDoc") != std::string::npos,
                  c.calls);
    }
}

// The first call decides the DDI lines: switched on later, they stay off.
TEST_F(DdiTraceTest, TheFirstCallDecidesTheDdiLines)
{
    // This call comes before any configuration and so settles that call lines are off; the 3
    // loaded next no longer changes that.
    OneCall("DrvEnableDriver", "1");
    Configure(u"3");
    OneCall("DrvStartDoc", "1");
    EXPECT_EQ(QvTest::ReadHostFile(kLogPath), "");
    // Without a .cfg among the driver's files the trace stays off.
    ResetTraceState();
    // The result is 1 here too, so it does not tell whether the trace is on; IsTraceOn does.
    EXPECT_EQ(LoadTraceConfig(nullptr), 1);
    EXPECT_FALSE(IsTraceOn());
}

TEST_F(DdiTraceTest, SettingsDumpsWithTheIdListAndMasking)
{
    // The list has a duplicate, which is dumped once, and decimal ids: 20 is 0x14 and 1858 is
    // 0x742. The last entry, 13 characters long, adds nothing. The ids come out in the order of
    // first appearance.
    Configure(u"0x10019", {u"0x101", u"0x101", u"20", u"1858", u"0x12345678901"});
    TraceSettingsDump(kTraceDumpStartDoc, "<INPUT  DEVMODE>", &m_pdev);
    EXPECT_EQ(QvTest::ReadHostFile(kLogPath), "") << "not this category";
    TraceSettingsDump(kTraceDumpEnablePdev, "<OUTPUT DEVMODE>", &m_pdev);
    const std::vector<std::string> lines = Lines(QvTest::ReadHostFile(kLogPath));
    const std::string dashes(69, '-');
    ASSERT_GE(lines.size(), 30u);
    EXPECT_EQ(lines[0], "<OUTPUT DEVMODE>");
    EXPECT_EQ(lines[1], dashes);
    // The title and dashes take two lines, so field n stands at line n + 1: 0x14 is 20 and is
    // found at 21.
    EXPECT_EQ(lines[2], "[0x0001] = [QV Vantor Color 7]");
    EXPECT_EQ(lines[3], "[0x0002] = [0x401]");
    EXPECT_EQ(lines[7], "[0x0006] = [0x781ff13]");
    EXPECT_EQ(lines[8], "[0x0007] = [1]");
    EXPECT_EQ(lines[21], "[0x0014] = [300]");
    EXPECT_EQ(lines[26], "[0x0019] = [0x0000]");
    EXPECT_EQ(lines[27], "");
    EXPECT_EQ(lines[28], "DEVMODE(dmFields)");
    EXPECT_EQ(lines[29], "dmOrientation = ON");
    EXPECT_EQ(lines[29 + 20], "dmPelsheight = OFF");
    EXPECT_EQ(lines[29 + 28], "dmDisplayFixedOutPut = OFF");
    // The listed ids close the dump, so the last four lines are the three ids and the dashes. The
    // value of 0x742 is masked.
    const std::vector<std::string> tail(lines.end() - 4, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"[0x0101] = [0x5230]", "[0x0014] = [300]",
                                              "[0x0742] = [********]", dashes}));
    // Without a render PDEV nothing is dumped.
    DeleteFileW(kLogPath);
    TraceSettingsDump(kTraceDumpEnablePdev, "<OUTPUT DEVMODE>", nullptr);
    EXPECT_EQ(QvTest::ReadHostFile(kLogPath), "");
}

// The id list is read with a trace that is on: a trace off writes no dump, and the next read
// that finds it on takes the list.
TEST_F(DdiTraceTest, TheIdListFollowsTheTraceSwitch)
{
    // 0x10018 is 0x10019 without bit 0: the dump's category is chosen, but the trace is off.
    Configure(u"0x10018", {u"0x101"});
    TraceSettingsDump(kTraceDumpEnablePdev, "<OUTPUT DEVMODE>", &m_pdev);
    EXPECT_EQ(QvTest::ReadHostFile(kLogPath), "");
    // The same list is loaded again without a reset in between, so an earlier read with the trace
    // off must not count as having read it.
    Configure(u"0x10019", {u"0x101"});
    TraceSettingsDump(kTraceDumpEnablePdev, "<OUTPUT DEVMODE>", &m_pdev);
    const std::vector<std::string> lines = Lines(QvTest::ReadHostFile(kLogPath));
    ASSERT_GE(lines.size(), 2u);
    // The last line is the closing dashes, so the listed id is the one before.
    EXPECT_EQ(lines[lines.size() - 2], "[0x0101] = [0x5230]");
}

TEST_F(DdiTraceTest, DebuggerOutputInsteadOfTheFile)
{
    // The top bit sends the lines to the debugger and the low 3 keeps the trace and its call lines
    // on.
    Configure(u"0x80000003");
    OneCall("DrvSendPage", "1");
    EXPECT_EQ(QvTest::ReadHostFile(kLogPath), "");
    // Only the start is compared, because the time that follows differs from run to run.
    EXPECT_TRUE(QvEmu::DebuggerOutput().starts_with(
        "IN <<DrvSendPage\nOUT>>DrvSendPage RetValue = 1\nOUT>>DrvSendPage -> Calling Time"));
}

TEST_F(DdiTraceTest, LinesOfTwoThreadsNeverMix)
{
    Configure(u"3");
    // The lambda captures nothing, which works because OneCall is static; the threads share no
    // fixture object.
    const auto work = [](const char* name) {
        for (int i = 0; i < 200; ++i)
            OneCall(name, "1");
    };
    std::thread a(work, "DrvBitBlt");
    std::thread b(work, "DrvTextOut");
    // Both threads must be finished before the log is read, or the count would be short.
    a.join();
    b.join();
    const std::vector<std::string> lines = Lines(QvTest::ReadHostFile(kLogPath));
    // 200 calls from each of 2 threads with 4 lines each make 1600. A lost line shows up here, a
    // torn one in the loop below.
    EXPECT_EQ(lines.size(), 200u * 2 * 4);
    for (const std::string& line : lines) {
        const bool whole = line.empty() || line == "IN <<DrvBitBlt" || line == "IN <<DrvTextOut" ||
                           line == "OUT>>DrvBitBlt RetValue = 1" ||
                           line == "OUT>>DrvTextOut RetValue = 1" ||
                           line.find(" -> Calling Time is ") != std::string::npos;
        ASSERT_TRUE(whole) << line;
    }
}

// Any user can make the log folder: a link planted for the log file is not followed.
TEST_F(DdiTraceTest, APlantedLinkGetsNoLog)
{
    // The link is made on the host's file system, so both emulated paths are turned into host
    // paths first.
    const std::filesystem::path log = QvTest::HostPath(kLogPath);
    const std::filesystem::path target = QvTest::HostPath(u"C:\\Windows\\System32\\victim.txt");
    QvTest::WriteHostFile(u"C:\\Windows\\System32\\victim.txt", "kept");
    std::filesystem::create_directories(log.parent_path());
    // create_symlink fails when the name is taken, so a log already there has to go.
    std::filesystem::remove(log);
    std::filesystem::create_symlink(target, log);
    Configure(u"3");
    OneCall("DrvStartPage", "1");
    // The content must be exactly as before, neither cut to nothing nor added to.
    EXPECT_EQ(QvTest::ReadHostFile(u"C:\\Windows\\System32\\victim.txt"), "kept");
    // Removes the link itself, not the file it points to.
    std::filesystem::remove(log);
}

// The ID list is read in one pass and looks at a bounded number of entries: repeated lines past
// the bound add nothing, and the log says the list was cut.
TEST_F(DdiTraceTest, TheIdListLooksAtABoundedNumberOfEntries)
{
    const std::string cut = "LOGOUT.DDMID: only the first 4096 entries of section LOG were read";
    // The limit counts id entries and not the Log line. With 4095 repeats, the 20 is entry 4096
    // and still read; with 4096 repeats it is entry 4097 and dropped, and the log reports the cut.
    // Repeats use up the limit although they are listed once.
    const struct
    {
        size_t repeats; // of 0x101, before one entry of 20
        std::vector<std::string> listed;
        bool cut;
    } cases[] = {
        {kTraceIdEntryMax - 1, {"[0x0101] = [0x5230]", "[0x0014] = [300]"}, false},
        {kTraceIdEntryMax, {"[0x0101] = [0x5230]"}, true},
        {20000, {"[0x0101] = [0x5230]"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.repeats);
        ResetTraceState();
        DeleteFileW(kLogPath);
        std::vector<std::u16string_view> ids(c.repeats, u"0x101");
        ids.push_back(u"20");
        // Log is 1, which turns the trace on without the bits for the numbered settings, so the
        // dump holds just the listed ids.
        Configure(u"1", ids);
        TraceSettingsDump(kTraceDumpEnablePdev, nullptr, &m_pdev);
        std::vector<std::string> lines = Lines(QvTest::ReadHostFile(kLogPath));
        ASSERT_GE(lines.size(), 2u);
        // The notice about the cut comes ahead of the dump. It is taken out below so that all rows
        // can be compared in the same way.
        EXPECT_EQ(lines.front() == cut, c.cut);
        if (c.cut)
            lines.erase(lines.begin());
        // Drops the first and last line, which frame the ids; the check for two lines above keeps
        // this range valid.
        const std::vector<std::string> listed(lines.begin() + 1, lines.end() - 1);
        EXPECT_EQ(listed, c.listed);
    }
}

} // namespace
