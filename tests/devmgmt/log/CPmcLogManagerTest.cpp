// The log manager: categories, sinks, factories, interface queries, reset, the free write.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "devmgmt/log/CPmcLogCategoryHandle.h"
#include "devmgmt/log/CPmcLogManager.h"
#include "devmgmt/log/CPmcLogTracer.h"
#include "devmgmt/log/PmcLog.h"
#include "tests/devmgmt/log/LogTestSupport.h"

namespace {

using QvTest::CKeepingSink;

// Drives the one shared manager through its factories, lookups and writes, with CKeepingSink
// standing at the end to show which lines arrive. Lookups differ in how they fail: some give a
// null object that can still be called, others a null pointer, so the tests check both the result
// and the status. All state lives in the singleton, which is why the base fixture resets it before
// and after each test. Levels and sinks set on the root take effect for the categories below it.
class CPmcLogManagerTest : public QvTest::CLogTest
{
protected:
    CPmcLogManager& m_manager = CPmcLogManager::instance();
};

TEST_F(CPmcLogManagerTest, CategoriesAreMadeOnceByName)
{
    // Starts at 1 so that a 0 afterwards proves the call wrote it.
    int32_t status = 1;
    IPmcLogCategory* first = m_manager.create_category("PSW", nullptr, &status);
    EXPECT_EQ(status, 0);
    EXPECT_STREQ(first->name(), "PSW");
    EXPECT_EQ(m_manager.create_category("PSW"), first);
    EXPECT_EQ(m_manager.get_category("PSW"), first);
    // Names are compared with case, and get_category makes a category that is missing, so "psw"
    // becomes a second one.
    EXPECT_NE(m_manager.get_category("psw"), first);

    EXPECT_EQ(m_manager.find_category("PSW", &status), first);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(m_manager.find_category("All"), m_manager.root());
    // Unlike get_category, find_category creates nothing: an unknown name gives nullptr and -6,
    // while a null name below gives the null category and -2.
    EXPECT_EQ(m_manager.find_category("socket", &status), nullptr);
    EXPECT_EQ(status, -6);

    // A null name still yields a usable object, so a caller may write to the result without
    // testing it; only the status tells of the bad name.
    IPmcLogCategory* null = m_manager.create_category(nullptr, nullptr, &status);
    EXPECT_EQ(status, -2);
    EXPECT_STREQ(null->name(), "null_session");
    EXPECT_EQ(m_manager.find_category(nullptr, &status), null);
    EXPECT_EQ(status, -2);
    // The null category accepts everything and keeps nothing.
    EXPECT_EQ(null->set_level_mask(31), 0);
    // The mask just set to 31 reads back as 0 although the setter reported success.
    EXPECT_EQ(null->get_level_mask(), 0u);
    EXPECT_EQ(null->get_radix(), 10u);
}

TEST_F(CPmcLogManagerTest, CategoryCreatedWithSinkWritesToIt)
{
    // The sink lives on the stack and is passed by address, so the category borrows it and must
    // not delete it.
    CKeepingSink sink("keep");
    // The mask is set on the root alone; it is what lets level 1 through in the category created
    // next.
    m_manager.root()->set_level_mask(1);
    m_manager.create_category("PSW", &sink)->write(1, "x");
    EXPECT_EQ(sink.lines.size(), 1u);
}

TEST_F(CPmcLogManagerTest, SinksByKindAndDisplayName)
{
    IPmcLogSink* console = m_manager.create_sink("stdout", "console");
    EXPECT_STREQ(console->kind_name(), "stdout");
    EXPECT_STREQ(console->display_name(), "console");
    // Kind and display name both match, so the present sink comes back instead of a second one.
    EXPECT_EQ(m_manager.create_sink("stdout", "console"), console);

    // Another kind under a present display name gives that kind's null sink.
    IPmcLogSink* clash = m_manager.create_sink("file", "console");
    EXPECT_STREQ(clash->kind_name(), "null_file");
    EXPECT_STREQ(clash->display_name(), "null_file");

    // A missing display name gives the null sink of the kind asked for; a missing kind falls back
    // to the standard one.
    EXPECT_STREQ(m_manager.create_sink("stdout", nullptr)->kind_name(), "null_standard");
    EXPECT_STREQ(m_manager.create_sink("file", nullptr)->kind_name(), "null_file");
    EXPECT_STREQ(m_manager.create_sink(nullptr, "x")->kind_name(), "null_standard");
    // An unknown kind is the one case here with no null sink to fall back on, so the caller must
    // test for nullptr.
    EXPECT_EQ(m_manager.create_sink("syslog", "x"), nullptr);

    int32_t status = 1;
    EXPECT_EQ(m_manager.find_sink("console", &status), console);
    EXPECT_EQ(status, 0);
    // An unknown display name still reports status 0, so a caller that needs to know whether the
    // sink exists must look at kind_name. Only a null name changes the status.
    EXPECT_STREQ(m_manager.find_sink("nothing", &status)->kind_name(), "null_standard");
    EXPECT_EQ(status, 0);
    EXPECT_STREQ(m_manager.find_sink(nullptr, &status)->kind_name(), "null_standard");
    EXPECT_EQ(status, -2);
}

TEST_F(CPmcLogManagerTest, FileFactoryNeedsThePathProperty)
{
    // A property set that lacks the path key counts as no path, and the factory answers with its
    // null sink.
    QvTest::CPropertyMap noPath;
    noPath.values["Other"] = "C:\\x.log";
    EXPECT_STREQ(m_manager.create_sink("file", "a", &noPath)->kind_name(), "null_file");

    QvTest::CPropertyMap withPath;
    // The key must be spelled exactly like this, since the property set looks names up by exact
    // match.
    withPath.values["ExtentionName"] = "C:\\x.log";
    IPmcLogSink* sink = m_manager.create_sink("file", "b", &withPath);
    EXPECT_STREQ(sink->kind_name(), "file");
    EXPECT_STREQ(sink->display_name(), "b");
}

TEST_F(CPmcLogManagerTest, AddedFactoryMakesItsKind)
{
    // Static so that the lambda without captures below can name it, and so that its address stays
    // valid after the test body.
    static CKeepingSink nullSink("null_keeping");
    const CPmcLogSinkFactory factory{
        "keeping",
        [](const char* name, const IPmcLogPropertySet*) -> std::unique_ptr<IPmcLogSink> {
            // Makes nothing for a null name; create_sink answers that case with the null sink from
            // the factory's third member.
            return name ? std::make_unique<CKeepingSink>(name) : nullptr;
        },
        []() -> IPmcLogSink* { return &nullSink; }};
    EXPECT_EQ(m_manager.add_sink_factory(factory), 0);
    IPmcLogSink* sink = m_manager.create_sink("keeping", "k");
    EXPECT_STREQ(sink->display_name(), "k");
    EXPECT_EQ(m_manager.create_sink("keeping", nullptr), &nullSink);
}

TEST_F(CPmcLogManagerTest, InterfaceQueriesByIdentifier)
{
    IPmcLogCategory* category = m_manager.create_category("PSW");
    IPmcLogCategory* root = m_manager.root();
    IPmcLogCategory* null = m_manager.create_category(nullptr);
    IPmcLogSink* console = m_manager.create_sink("stdout", "console");
    IPmcLogSink* file = m_manager.create_sink("file", "log");
    IPmcLogSink* nullFile = m_manager.create_sink("file", nullptr);
    IPmcLogSink* nullStandard = m_manager.create_sink("stdout", nullptr);

    // The order matters: position j here belongs to letter j of each answered string below.
    const char* all[] = {kPmcLogObjectIid,   kPmcLogCategoryIid, kPmcLogCategoryOwnerIid,
                         kPmcLogWriterIid,   kPmcLogRootIid,     kPmcLogSinkIid,
                         kPmcLogFileSinkIid, "not-an-identifier"};
    // For example, "yyynnnnn" means that a plain category answers as object, category and category
    // owner. The root answers as writer and root instead of owner, and the null category as writer
    // but not root. Both file sinks, real and null, answer the file interface, so a caller can set
    // a size limit on either.
    const struct
    {
        IPmcLogObject* object;
        const char* answered; // one letter per identifier above: y answers, n does not
    } cases[] = {
        {category, "yyynnnnn"},     {root, "yynyynnn"}, {null, "yynynnnn"},
        {console, "ynnnnynn"},      {file, "ynnnnyyn"}, {nullFile, "ynnnnyyn"},
        {nullStandard, "ynnnnynn"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        for (size_t j = 0; j < std::size(all); ++j) {
            SCOPED_TRACE(testing::Message() << i << " " << all[j]);
            // Holds its own address, hence not null, so that a refused query is seen to clear the
            // pointer.
            void* out = &out;
            const int32_t status = cases[i].object->query_interface(all[j], &out);
            if (cases[i].answered[j] == 'y') {
                EXPECT_EQ(status, 0);
                EXPECT_NE(out, nullptr);
            } else {
                EXPECT_EQ(status, -4);
                EXPECT_EQ(out, nullptr);
            }
        }
        void* out = nullptr;
        // A null identifier or a null result pointer is a bad argument, -2, and is kept apart from
        // the -4 for an unsupported interface.
        EXPECT_EQ(cases[i].object->query_interface(nullptr, &out), -2);
        EXPECT_EQ(cases[i].object->query_interface(kPmcLogObjectIid, nullptr), -2);
    }
}

TEST_F(CPmcLogManagerTest, ResetReturnsToDefaults)
{
    CKeepingSink sink("keep");
    m_manager.root()->set_level_mask(31);
    m_manager.root()->add_sink(&sink);
    m_manager.create_sink("stdout", "console");
    m_manager.create_category("PSW");
    m_manager.reset();
    // Looked up with find_category, because get_category would create the category again and hide
    // whether the reset removed it.
    EXPECT_EQ(m_manager.find_category("PSW"), nullptr);
    EXPECT_EQ(m_manager.root()->get_level_mask(), 0u);
    EXPECT_STREQ(m_manager.find_sink("console")->kind_name(), "null_standard");
    // This makes a new "PSW" under a root with mask 0 and without the sink, so the line goes
    // nowhere.
    m_manager.get_category("PSW")->write(1, "x");
    EXPECT_TRUE(sink.lines.empty());
}

TEST_F(CPmcLogManagerTest, FreeWriteGoesThroughTheNamedCategory)
{
    CKeepingSink sink("keep");
    // After a reset the mask is 0, so the line is dropped, yet the status is 0: a filtered line is
    // no failure.
    EXPECT_EQ(pmc_log_write("PSW", 1, "silent"), 0);
    m_manager.root()->set_level_mask(31);
    m_manager.root()->add_sink(&sink);
    EXPECT_EQ(pmc_log_write("PSW", 1, "value=%d", 7), 0);
    EXPECT_EQ(pmc_log_write(nullptr, 1, "x"), -2);
    // One line out of three calls: the first was filtered and the third had no category name.
    ASSERT_EQ(sink.lines.size(), 1u);
    // Searches inside the line, as the columns before the name are not fixed while the format
    // flags keep their default.
    EXPECT_NE(sink.lines[0].find("PSW             , Error, value=7"), std::string::npos);
}

TEST_F(CPmcLogManagerTest, HandleFetchesAgainAfterReset)
{
    CPmcLogCategoryHandle& handle = CPmcLogCategoryHandle::snmp();
    IPmcLogCategory* first = handle.get();
    EXPECT_STREQ(first->name(), "snmp");
    // A second call without a reset between gives the same category.
    EXPECT_EQ(handle.get(), first);
    EXPECT_EQ(m_manager.find_category("snmp"), first);
    // From here the pointer in first is stale; code that outlives a reset must go through the
    // handle again.
    m_manager.reset();
    CKeepingSink sink("keep");
    m_manager.root()->set_level_mask(31);
    m_manager.root()->add_sink(&sink);
    // The line can reach the new sink only if the handle fetched a category belonging to the
    // manager as it is after the reset.
    handle.get()->write(1, "after reset");
    EXPECT_EQ(sink.lines.size(), 1u);
    EXPECT_STREQ(CPmcLogCategoryHandle::socket().get()->name(), "socket");
}

TEST_F(CPmcLogManagerTest, TracerWritesEnterAndExit)
{
    CKeepingSink sink("keep");
    IPmcLogCategory* category = m_manager.create_category("socket", &sink);
    category->set_level_mask(kPmcLogTrace);
    // Blanks the changing columns so that whole lines can be compared.
    category->set_format_flags(0);
    {
        // The constructor writes the enter line and the destructor the exit line, so the inner
        // braces decide when the exit is logged. It must be a named object: a temporary would log
        // its exit before "inside".
        CPmcLogTracer trace(category, "NPmcSocketAPI::set_api");
        category->write(kPmcLogTrace, "inside");
    }
    ASSERT_EQ(sink.lines.size(), 3u);
    // The category name is padded to 16 characters, here "socket" and ten blanks.
    const std::string prefix = std::string(23, ' ') + ", " + std::string(8, ' ') + ", " +
                               std::string(8, ' ') + ", socket          , Trace, ";
    EXPECT_EQ(sink.lines[0], prefix + "[NPmcSocketAPI::set_api] enter.");
    EXPECT_EQ(sink.lines[2], prefix + "[NPmcSocketAPI::set_api] exit.");
}

} // namespace
