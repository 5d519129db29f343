// The file sink: appending, the size limit and the rotation to ".bak".
#include <gtest/gtest.h>

#include <string>

#include "devmgmt/log/CPmcLogManager.h"
#include "tests/devmgmt/log/LogTestSupport.h"
#include "tests/support/TestFiles.h"

namespace {

// Writes lines through a file sink and reads the resulting host files back. MakeSink goes through
// the manager's factory, then queries for the file interface, because the size limit is set there
// and not on the general sink. The path also serves as the display name, so the base fixture's
// reset between tests is what keeps one test from being handed another's sink.
class CPmcLogFileSinkTest : public QvTest::CLogTest
{
protected:
    IPmcLogSink* MakeSink(const char* path, uint64_t maxSize)
    {
        QvTest::CPropertyMap properties;
        properties.values["ExtentionName"] = path;
        IPmcLogSink* sink = CPmcLogManager::instance().create_sink("file", path, &properties);
        IPmcLogFileSink* file = nullptr;
        EXPECT_EQ(sink->query_interface(kPmcLogFileSinkIid, reinterpret_cast<void**>(&file)), 0);
        EXPECT_EQ(file->set_max_file_size(maxSize), 0);
        return sink;
    }
};

TEST_F(CPmcLogFileSinkTest, RotatesToBackupBeforeOverflowing)
{
    IPmcLogSink* sink = MakeSink("C:\\logs\\psw.log", 100);
    QvTest::WriteHostFile(u"C:\\logs\\psw.log.bak", "old backup\r\n");
    // Refused instead of rotated for, since such a line would not fit even an empty file.
    EXPECT_EQ(sink->write(std::string(99, 'z').c_str()), -7); // costs 101
    const std::string a(40, 'a'), b(40, 'b'), c(40, 'c');
    EXPECT_EQ(sink->write(a.c_str()), 0);
    EXPECT_EQ(sink->write(b.c_str()), 0);
    EXPECT_EQ(QvTest::ReadHostFile(u"C:\\logs\\psw.log"), a + "\r\n" + b + "\r\n");
    // The two stored lines take 42 bytes each, 84 of the 100. A third would make 126, so the whole
    // file first becomes the backup, replacing "old backup", and this line starts a new file.
    EXPECT_EQ(sink->write(c.c_str()), 0);
    EXPECT_EQ(QvTest::ReadHostFile(u"C:\\logs\\psw.log.bak"), a + "\r\n" + b + "\r\n");
    EXPECT_EQ(QvTest::ReadHostFile(u"C:\\logs\\psw.log"), c + "\r\n");
}

TEST_F(CPmcLogFileSinkTest, AppendsToAnExistingFileAndCountsIt)
{
    QvTest::WriteHostFile(u"C:\\logs\\psw.log", std::string(50, 'o'));
    IPmcLogSink* sink = MakeSink("C:\\logs\\psw.log", 100);
    EXPECT_EQ(sink->write(std::string(40, 'a').c_str()), 0); // 50 + 42 fits
    EXPECT_EQ(sink->write(std::string(10, 'b').c_str()), 0); // 92 + 12 does not
    // The rotation shows that the 50 bytes already on disk were counted; the sink's own lines, 42
    // + 12 = 54, would have fitted.
    EXPECT_EQ(QvTest::ReadHostFile(u"C:\\logs\\psw.log.bak"),
              std::string(50, 'o') + std::string(40, 'a') + "\r\n");
    EXPECT_EQ(QvTest::ReadHostFile(u"C:\\logs\\psw.log"), std::string(10, 'b') + "\r\n");
}

TEST_F(CPmcLogFileSinkTest, UnopenableFileFails)
{
    IPmcLogSink* sink = MakeSink("C:\\missing-folder\\psw.log", 100);
    // The bad folder shows up only here: creating the sink and setting its limit both succeeded.
    EXPECT_EQ(sink->write("x"), -10);
    // Without a path at all.
    IPmcLogSink* bare = CPmcLogManager::instance().create_sink("file", "bare");
    EXPECT_EQ(bare->write("x"), -10);
}

TEST_F(CPmcLogFileSinkTest, CategoryWritesItsLinesToTheFile)
{
    IPmcLogSink* sink = MakeSink("C:\\psw.log", 4194304);
    IPmcLogCategory* root = CPmcLogManager::instance().root();
    root->set_level_mask(31);
    root->set_format_flags(0);
    root->add_sink(sink);
    CPmcLogManager::instance().get_category("PSW")->write(1, "hello");
    // With the format flags at 0 the three leading columns stay blank but keep their widths.
    const std::string blank =
        std::string(23, ' ') + ", " + std::string(8, ' ') + ", " + std::string(8, ' ') + ", ";
    EXPECT_EQ(QvTest::ReadHostFile(u"C:\\psw.log"), blank + "PSW             , Error, hello\r\n");
}

} // namespace
