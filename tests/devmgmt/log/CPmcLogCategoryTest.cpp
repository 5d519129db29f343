// Lines of a category: their exact layout, the mask, the root's propagation.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "devmgmt/log/CPmcLogManager.h"
#include "platform/WinSystem.h"
#include "tests/devmgmt/log/LogTestSupport.h"

namespace {

using QvTest::CKeepingSink;

// Drives log categories through the manager and compares what their sinks receive, character for
// character where the layout matters. Most tests attach a CKeepingSink, set mask, flags, radix or
// indentation on a category, write, and then read the sink's collected lines. The root tests set
// the same things once on the root and expect them in other categories. The manager is one shared
// instance, so a setting belongs to the manager's state and not to the test body that made it.
class CPmcLogCategoryTest : public QvTest::CLogTest
{
protected:
    CPmcLogManager& m_manager = CPmcLogManager::instance();
};

// Right-aligns the id with spaces, so 4711 becomes "    4711", the form the id columns take with
// radix 10. The cast matches %d, and even the longest int, 11 characters, fits the buffer.
std::string Decimal8(DWORD id)
{
    char text[16];
    std::snprintf(text, sizeof text, "%8d", static_cast<int>(id));
    return text;
}

// Pads with zeros and uses upper-case digits, so 4711 becomes "00001267", the form for radix 16.
std::string Hex8(DWORD id)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(id));
    return text;
}

TEST_F(CPmcLogCategoryTest, LineHasTheExactLayout)
{
    // The expected stamp is a literal, so the clock has to be fixed before the first write.
    FixClock();
    const std::string pid10 = Decimal8(GetCurrentProcessId());
    const std::string tid10 = Decimal8(GetCurrentThreadId());
    const std::string pid16 = Hex8(GetCurrentProcessId());
    const std::string tid16 = Hex8(GetCurrentThreadId());
    const std::string stamp = "2026/03/04 05:06:07:089";
    // A column that is switched off is filled with blanks of its own width, 23 for the time and 8
    // for an id, so the later columns never shift.
    const std::string noStamp(23, ' ');
    const std::string noId(8, ' ');

    const struct
    {
        const char* category;
        // Flag bit 1 shows the time, 2 the process id and 4 the thread id; 7 shows all three. Each
        // indentation step puts four blanks before the message, so 2 gives eight on top of the one
        // after the comma.
        uint32_t flags, radix, indentation, level;
        const char* message;
        std::string expected;
    } cases[] = {
        {"PSW", 7, 10, 0, 1, "pGetData->init()",
         stamp + ", " + pid10 + ", " + tid10 + ", PSW             , Error, pGetData->init()"},
        {"PSW", 7, 16, 0, 2, "m",
         stamp + ", " + pid16 + ", " + tid16 + ", PSW             , Warn , m"},
        {"snmp", 0, 10, 0, 4, "m",
         noStamp + ", " + noId + ", " + noId + ", snmp            , Info , m"},
        {"snmp", 2, 10, 2, 8, "m",
         noStamp + ", " + pid10 + ", " + noId + ", snmp            , Debug,         m"},
        {"socket", 4, 10, 0, 16, "m",
         noStamp + ", " + noId + ", " + tid10 + ", socket          , Trace, m"},
        {"socket", 1, 10, 0, 31, "m",
         stamp + ", " + noId + ", " + noId + ", socket          , All  , m"},
        // A level outside the table writes no word.
        {"socket", 0, 10, 0, 3, "m", noStamp + ", " + noId + ", " + noId + ", socket          , m"},
        // Names are cut to 16 characters.
        {"a-very-long-category-name", 0, 10, 0, 1, "m",
         noStamp + ", " + noId + ", " + noId + ", a-very-long-cate, Error, m"},
        {"PSW", 0, 10, 0, 1, nullptr,
         noStamp + ", " + noId + ", " + noId +
             ", PSW             , Error, (client was about to output null message...)"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // The cases reuse category names with a new sink each time, so the manager is reset before
        // the next category is created.
        m_manager.reset();
        CKeepingSink sink("keep");
        IPmcLogCategory* category = m_manager.create_category(cases[i].category, &sink);
        ASSERT_EQ(category->set_level_mask(31), 0);
        ASSERT_EQ(category->set_format_flags(cases[i].flags), 0);
        ASSERT_EQ(category->set_radix(cases[i].radix), 0);
        ASSERT_EQ(category->set_indentation(cases[i].indentation), 0);
        const char* message = cases[i].message;
        // A null message is passed as a null format, which must yield the placeholder text and
        // still return 0.
        EXPECT_EQ(category->write(cases[i].level, message ? "%s" : nullptr, message), 0);
        ASSERT_EQ(sink.lines.size(), 1u);
        EXPECT_EQ(sink.lines[0], cases[i].expected);
    }
}

TEST_F(CPmcLogCategoryTest, LineIsCutAt1024Characters)
{
    CKeepingSink sink("keep");
    IPmcLogCategory* category = m_manager.create_category("PSW", &sink);
    category->set_level_mask(1);
    // At four blanks a step this asks for 4000, so the cut line ends inside the indentation and
    // holds no message text.
    category->set_indentation(1000); // the indentation alone would overrun the line
    category->write(1, "%s", std::string(2000, 'x').c_str());
    category->set_indentation(0);
    category->write(1, "%s", std::string(2000, 'x').c_str());
    ASSERT_EQ(sink.lines.size(), 2u);
    EXPECT_EQ(sink.lines[0].size(), 1024u);
    EXPECT_EQ(sink.lines[0].back(), ' ');
    // The columns before the message take 70 characters, which leaves room for 954 of the 2000
    // x's.
    EXPECT_EQ(sink.lines[1].size(), 1024u);
    EXPECT_EQ(sink.lines[1].back(), 'x');
}

TEST_F(CPmcLogCategoryTest, MaskSelectsLevels)
{
    CKeepingSink sink("keep");
    IPmcLogCategory* category = m_manager.create_category("PSW", &sink);
    category->write(kPmcLogError, "silent by default");
    EXPECT_TRUE(sink.lines.empty());
    category->set_level_mask(kPmcLogError);
    category->write(kPmcLogError, "one");
    category->write(kPmcLogTrace, "dropped");
    // One common bit is enough: 1 | 16 is 17, and 17 & 1 is not zero, although Trace alone is
    // masked out.
    category->write(kPmcLogError | kPmcLogTrace, "shares a bit");
    ASSERT_EQ(sink.lines.size(), 2u);
    EXPECT_NE(sink.lines[0].find("Error, one"), std::string::npos);
    EXPECT_NE(sink.lines[1].find("shares a bit"), std::string::npos);
}

TEST_F(CPmcLogCategoryTest, RadixIsTenOrSixteen)
{
    IPmcLogCategory* category = m_manager.create_category("PSW");
    EXPECT_EQ(category->get_radix(), 10u);
    EXPECT_EQ(category->set_radix(16), 0);
    // A refused radix returns -2 and leaves the earlier value, here 16, in force.
    EXPECT_EQ(category->set_radix(8), -2);
    EXPECT_EQ(category->get_radix(), 16u);
    EXPECT_EQ(m_manager.root()->set_radix(8), -2);
    EXPECT_EQ(m_manager.root()->get_radix(), 10u);
}

TEST_F(CPmcLogCategoryTest, SinkWithPresentDisplayNameIsNotAddedTwice)
{
    CKeepingSink first("same");
    CKeepingSink second("same");
    IPmcLogCategory* category = m_manager.create_category("PSW", &first);
    // A duplicate display name counts as success, yet the second sink gets no lines; only a null
    // sink is an error.
    EXPECT_EQ(category->add_sink(&second), 0);
    EXPECT_EQ(category->add_sink(nullptr), -2);
    category->set_level_mask(1);
    category->write(1, "x");
    EXPECT_EQ(first.lines.size(), 1u);
    EXPECT_TRUE(second.lines.empty());
}

TEST_F(CPmcLogCategoryTest, FailingSinkDoesNotStopTheOthers)
{
    CKeepingSink failing("failing", -10);
    CKeepingSink fine("fine");
    IPmcLogCategory* category = m_manager.create_category("PSW", &failing);
    // The working sink is added after the failing one, so its line shows that the write goes on
    // past the error, which is still returned to the caller.
    category->add_sink(&fine);
    category->set_level_mask(1);
    EXPECT_EQ(category->write(1, "x"), -10);
    EXPECT_EQ(fine.lines.size(), 1u);
}

TEST_F(CPmcLogCategoryTest, RootSettingsReachExistingAndLaterCategories)
{
    IPmcLogCategory* before = m_manager.create_category("PSW");
    CKeepingSink sink("keep");
    IPmcLogCategory* root = m_manager.root();
    EXPECT_STREQ(root->name(), "All");
    root->set_level_mask(31);
    root->add_sink(&sink);
    root->set_format_flags(0);
    root->set_indentation(1);
    root->set_radix(16);
    // Created after the root was set up, so it has to pick up the root's values and sink at
    // creation, while "before" got them as each setter ran.
    IPmcLogCategory* after = m_manager.create_category("snmp");
    for (IPmcLogCategory* category : {before, after}) {
        EXPECT_EQ(category->get_level_mask(), 31u);
        EXPECT_EQ(category->get_format_flags(), 0u);
        EXPECT_EQ(category->get_indentation(), 1u);
        EXPECT_EQ(category->get_radix(), 16u);
    }
    before->write(kPmcLogTrace, "a");
    after->write(kPmcLogDebug, "b");
    // One line per write: the root's sink receives each category's line once.
    ASSERT_EQ(sink.lines.size(), 2u);
    EXPECT_NE(sink.lines[0].find("PSW             , Trace,     a"), std::string::npos);
    EXPECT_NE(sink.lines[1].find("snmp            , Debug,     b"), std::string::npos);

    // A category's own setting stays its own.
    before->set_level_mask(0);
    EXPECT_EQ(after->get_level_mask(), 31u);
}

TEST_F(CPmcLogCategoryTest, StdoutSinkPrintsEachLine)
{
    IPmcLogCategory* root = m_manager.root();
    root->set_level_mask(31);
    root->set_format_flags(0);
    root->add_sink(m_manager.create_sink("stdout", "console"));
    testing::internal::CaptureStdout();
    // No category is created here, so the lines also depend on get_category delivering ones that
    // carry the root's mask, flags and sink.
    m_manager.get_category("PSW")->write(1, "first %d", 1);
    m_manager.get_category("snmp")->write(16, "second");
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string blank =
        std::string(23, ' ') + ", " + std::string(8, ' ') + ", " + std::string(8, ' ') + ", ";
    // The stdout sink ends each line with a newline, which the lines kept by CKeepingSink do not
    // contain.
    EXPECT_EQ(out, blank + "PSW             , Error, first 1\n" + blank +
                       "snmp            , Trace, second\n");
}

TEST_F(CPmcLogCategoryTest, WritesFromSeveralThreadsStayWholeLines)
{
    CKeepingSink sink("keep");
    IPmcLogCategory* category = m_manager.create_category("snmp", &sink);
    category->set_level_mask(31);
    category->set_format_flags(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it while the threads run.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i)
                m_manager.get_category("snmp")->write(kPmcLogDebug, "thread %d line %03d", t, i);
        });
    }
    // The sink's lines are read without a lock below, so all writers must have finished first.
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_EQ(sink.lines.size(), 800u);
    for (const std::string& line : sink.lines)
        ASSERT_EQ(line.size(), 70u + 17u) << line;
}

} // namespace
