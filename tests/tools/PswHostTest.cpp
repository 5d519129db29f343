// pswhost as a user runs it: against snmpsim serving the printer data sets on loopback, and its
// exit codes for the failures it names; its text tables.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/devmgmt/snmp/AgentProcessSupport.h"
#include "tests/support/TestProcess.h"
#include "tools/pswhost/TextTable.h"

namespace {

using CRun = QvTest::CCommandRun;

// The single quotes keep a program path with spaces one word. The arguments are appended as
// written, so a caller must quote whatever the shell would otherwise split or expand.
CRun RunHost(const std::string& arguments)
{
    return QvTest::RunCommand(std::string("'") + QVPF_PSWHOST + "' " + arguments);
}

// The cells of a table line: runs of two or more spaces part them (empty cells vanish).
std::vector<std::string> Cells(const std::string& line)
{
    // A single space stays inside a cell, so "0  Tray 1  4" gives "0", "Tray 1" and "4".
    std::vector<std::string> cells;
    size_t at = line.find_first_not_of(' ');
    while (at != std::string::npos) {
        const size_t gap = line.find("  ", at);
        // On the last cell gap is npos, so the count is far too large and substr stops at the end
        // of the line.
        cells.push_back(line.substr(at, gap - at));
        // The whole run of spaces is skipped, however long. An empty cell therefore only widens
        // the gap, and the cells after it move one place forward in the result.
        at = gap == std::string::npos ? gap : line.find_first_not_of(' ', gap);
    }
    return cells;
}

// The lines that follow the title line up to the blank line that ends its table.
std::vector<std::string> TableAfter(const std::string& output, const std::string& title)
{
    std::vector<std::string> lines;
    std::istringstream in(output);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        // The three steps depend on their order: the blank line ends the table before it can be
        // stored, and the title is matched last, so it is not stored itself. Blank lines before
        // the title are passed over.
        if (inside && line.empty())
            break;
        if (inside)
            lines.push_back(line);
        // The whole line must equal the title. A count in the title is thus checked too: with 19
        // trays "Input trays: 20" is not found, and the result is empty.
        inside = inside || line == title;
    }
    return lines;
}

using Cells_t = std::vector<std::string>;

// snmpsim over tests/devmgmt/data, shared by the suite; pswhost reaches it through --agent-port.
class PswHostTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // One agent serves the whole suite. The ready flag goes back to false with it, so that a
        // repeated run of the suite waits for its new agent.
        s_agent = std::make_unique<NPmsTest::CSnmpSim>(QVPF_SOURCE_DIR "/tests/devmgmt/data");
        s_ready = false;
    }
    static void TearDownTestSuite() { s_agent.reset(); }
    void SetUp() override
    {
        // The skip must come before the probing, which would otherwise use up all its attempts on
        // an agent that never started.
        if (!s_agent->started())
            GTEST_SKIP() << "snmpsim is not installed";
        // The agent indexes its data sets before it answers.
        for (int i = 0; i < 60 && !s_ready; ++i)
            s_ready = Host("--community fullcolour --timeout 300 discover 127.0.0.1").code == 0;
        // Once a probe succeeds, s_ready stays true and later tests pass straight through the
        // loop. A failure here is fatal in SetUp, so the test body does not run.
        ASSERT_TRUE(s_ready) << "snmpsim does not answer";
    }

    // Puts the agent's port ahead of the other options and the command. It dereferences s_agent,
    // so it can be called only between suite setup and teardown.
    static CRun Host(const std::string& arguments)
    {
        return RunHost("--agent-port " + std::to_string(s_agent->port()) + " " + arguments);
    }

    static inline std::unique_ptr<NPmsTest::CSnmpSim> s_agent;
    static inline bool s_ready = false;
};

} // namespace

TEST_F(PswHostTest, ShowPrintsTheDevicesTables)
{
    const CRun run = Host("--community fullcolour show 127.0.0.1");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "Device 127.0.0.1 (community \"fullcolour\")");

    const std::vector<std::string> options = TableAfter(run.out, "Options");
    ASSERT_GE(options.size(), 2u);
    EXPECT_EQ(Cells(options[0]), (Cells_t{"Option", "Type", "Value"}));
    EXPECT_EQ(Cells(options[2]), (Cells_t{"SysName", "text", "selvane-fullcolour"}));

    const std::vector<std::string> inputs = TableAfter(run.out, "Input trays: 20");
    // The header line and 20 trays.
    ASSERT_EQ(inputs.size(), 21u);
    // Cells drops empty cells, so a count of 17 also shows that no column of this row is blank.
    EXPECT_EQ(Cells(inputs[1]).size(), 17u) << "every column of the row given";
    EXPECT_EQ(Cells(inputs[1]),
              (Cells_t{"0", "Tray 1", "4", "0", "4", "297000", "210000", "297000", "210000", "8",
                       "500", "250", "iso-a4-white", "stationery", "white", "2", "Paper tray 1"}));
    // Right-aligned numbers end where their header ends.
    const size_t privateEnd = inputs[0].find("PrivateTray") + std::string("PrivateTray").size();
    for (size_t row = 1; row < inputs.size(); ++row) {
        SCOPED_TRACE(row);
        // Must be fatal: a shorter row would make the index and the substr below run past its end.
        ASSERT_GT(inputs[row].size(), privateEnd);
        EXPECT_NE(inputs[row][privateEnd - 1], ' ');
        EXPECT_EQ(inputs[row].substr(privateEnd, 2), "  ");
    }

    const std::vector<std::string> jobs = TableAfter(run.out, "Jobs: 100");
    // The header line and 100 jobs.
    ASSERT_EQ(jobs.size(), 101u);
    EXPECT_EQ(Cells(jobs[0]), (Cells_t{"#", "JobId", "Type", "KindValue", "Value10", "Value16.5",
                                       "Value16.6", "Text6.3", "Text6.5", "Text6.6", "Text10.7",
                                       "DateTime1", "DateTime2", "DateTime3"}));
    EXPECT_EQ(Cells(jobs[1]),
              (Cells_t{"0", "JB260001", "1", "2", "1", "3", "2", "Document 001 from host ws-01",
                       "user01", "Quarterly report 001.pdf", "Waiting", "2026-12-15 08:07:13",
                       "2026-12-15 08:08:01", "0000-00-00 00:00:00"}));
}

TEST_F(PswHostTest, ShowGoesOnWithTheTablesWhenTheOptionsFail)
{
    // The "public" printer's controller description is of another form.
    const CRun run = Host("--community public show 127.0.0.1");
    // Exit code 1 reports the failed options although the other tables are still printed, so the
    // code alone does not mean empty output.
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("the options of 127.0.0.1 cannot be read: status -1"), std::string::npos)
        << run.err;
    EXPECT_TRUE(TableAfter(run.out, "Options").empty()) << "no cleared values shown as read";
    EXPECT_EQ(TableAfter(run.out, "Input trays: 4").size(), 5u) << run.out;
}

TEST_F(PswHostTest, DiscoverListsTheAnsweringDevice)
{
    const CRun run = Host("--community fullcolour --timeout 300 discover 127.0.0.1");
    ASSERT_EQ(run.code, 0) << run.err;
    // The count is part of the title, so a second answering device would already leave this result
    // empty.
    const std::vector<std::string> found =
        TableAfter(run.out, "Devices found at 127.0.0.1 (community \"fullcolour\"): 1");
    ASSERT_EQ(found.size(), 2u) << run.out;
    EXPECT_EQ(Cells(found[0]), (Cells_t{"Address", "Model", "Name", "Object ID"}));
    EXPECT_EQ(Cells(found[1]), (Cells_t{"127.0.0.1", "Selvane M2210 LX", "selvane-fullcolour",
                                        "1.3.6.1.4.1.32473.2.1.11.93.1.41.1.2.5.2"}));
}

TEST_F(PswHostTest, FailuresHaveTheirExitCodeAndMessage)
{
    const struct
    {
        const char* arguments;
        int code;
        const char* message;
    } cases[] = {
        {"--community othermodel show 127.0.0.1", 3, "is not a model of the family"},
        // snmpsim ignores a community without a data set.
        {"--community nobody --timeout 200 show 127.0.0.1", 4, "no answer from 127.0.0.1"},
        {"--community nobody --timeout 200 discover 127.0.0.1-127.0.0.2", 4,
         "no device of the family answered"},
        {"show 127.0.0.256", 2, "bad address \"127.0.0.256\""},
        // Never resolved: a name server would be asked.
        {"show printer.invalid", 2, "bad address"},
        {"show 1::2::3", 2, "bad address"},
        {"discover 10.0.0.1-10.0.0.2", 2, "inside 127.0.0.0/8"},
        {"discover 127.0.0.9-127.0.0.1", 2, "inside 127.0.0.0/8"},
        {"discover 127.0.0.0-127.0.1.0", 2, "at most 256 addresses"},
        {"--timeout 0 show 127.0.0.1", 2, "bad option --timeout"},
        {"list 127.0.0.1", 2, "usage:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const CRun run = Host(c.arguments);
        EXPECT_EQ(run.code, c.code) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // Errors go to the error stream alone, so a script reading the output gets no partial
        // table.
        EXPECT_EQ(run.out, "");
    }
}

TEST(PswHostTextTest, PrintableKeepsTextAndMasksControls)
{
    // Each rejected byte gets its own question mark: the cut sequence E2 82 gives two, the
    // surrogate ED A0 80 three. The literal before "31m" is split because a hex escape takes in
    // all hex digits that follow it.
    const struct
    {
        // These are std::string and not char pointers because one case has a zero byte in the
        // middle, where a C string would end.
        std::string text, printable;
    } cases[] = {
        {"Tray 1", "Tray 1"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"\x1B[2Jgone", "?[2Jgone"},
        {"a\tb\nc\x7F", "a?b?c?"},
        {"\xC2\x9B"
         "31m",
         "??31m"},               // C1 control introducer
        {"\xC0\xAF", "??"},      // overlong
        {"\xED\xA0\x80", "???"}, // surrogate
        {"\xE2\x82", "??"},      // cut sequence
        {std::string("a\0b", 3), "a?b"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(QvPswHost::Printable(cases[i].text), cases[i].printable);
    }
}

TEST(PswHostTextTest, TableAlignsByCodePointsAndCutsLongCells)
{
    using QvPswHost::EAlign;
    // Name and Note give no alignment and are expected on the left.
    QvPswHost::CTextTable table("Title", {{"#", EAlign::Right}, {"Name"}, {"Note"}});
    table.AddRow({"7", "caf\xC3\xA9", ""});
    // The row has no Note cell, which is allowed. The 41 letters are cut to 37 plus three dots, 40
    // in all, and that sets the width of the Name column.
    table.AddRow({"12", std::string(41, 'x')});
    // The accented letter takes two bytes but counts as one place. Rows end at their last filled
    // cell, without trailing spaces.
    EXPECT_EQ(table.Render(), "Title\n"
                              " #  Name                                      Note\n"
                              " 7  caf\xC3\xA9\n"
                              "12  " +
                                  std::string(37, 'x') + "...\n");
}
