// The core's file object: open modes, byte reads, end and size queries, closed-object answers.
#include "core/util/CQvFile.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/TestFiles.h"

using namespace Qvpf;

namespace {

// Runs CQvFile against files on the test's host: WriteHostFile prepares the content, the object
// under test opens it, and ReadHostFile or a second object shows what happened. The tests rely on
// scope for closing, so an object still in scope keeps its file open and decides whether another
// open succeeds. One test replaces Read with an override to show how ReadByte gets its byte.
constexpr char16_t kPath[] = u"C:\\Data\\file.bin";

// The result only views the text, which must outlive it. The size comes from the view, so zero
// bytes inside count.
std::span<const std::byte> AsBytes(std::string_view text)
{
    return std::as_bytes(std::span(text.data(), text.size()));
}

} // namespace

TEST(CQvFileTest, ClosedObjectAnswersAsEmpty)
{
    CQvFile file;
    // The failed open leaves the object closed, which the queries below depend on.
    EXPECT_FALSE(file.Open(u"C:\\missing.txt", CQvFile::kModeRead));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.ReadByte(), -1);
    EXPECT_TRUE(file.IsEof());
    EXPECT_EQ(file.GetSize(), 0u);
    std::byte buffer[4];
    EXPECT_EQ(file.Read(buffer), 0u);
    EXPECT_EQ(file.Write(AsBytes("abc")), 0u);
    file.Close(); // no effect
}

TEST(CQvFileTest, WritesThenReadsBackByteByByte)
{
    QvTest::WriteHostFile(kPath, "old content that is longer");
    {
        CQvFile file;
        ASSERT_TRUE(file.Open(kPath, CQvFile::kModeWrite));
        EXPECT_EQ(file.Write(AsBytes(std::string("a\0\xFF", 3))), 3u);
    }                                                                  // the destructor closes
    EXPECT_EQ(QvTest::ReadHostFile(kPath), std::string("a\0\xFF", 3)); // truncated

    CQvFile file;
    ASSERT_TRUE(file.Open(kPath, 7)); // any mode but write reads
    EXPECT_EQ(file.GetSize(), 3u);
    EXPECT_FALSE(file.IsEof());
    EXPECT_EQ(file.ReadByte(), 'a');
    EXPECT_EQ(file.GetSize(), 3u); // the size query keeps the position
    EXPECT_EQ(file.ReadByte(), 0);
    // Two of three bytes are read; the zero just returned does not count as the end.
    EXPECT_FALSE(file.IsEof());
    // The byte 0xFF comes back as 255, distinct from the -1 that marks the end.
    EXPECT_EQ(file.ReadByte(), 0xFF);
    EXPECT_TRUE(file.IsEof());
    EXPECT_EQ(file.ReadByte(), -1);
}

TEST(CQvFileTest, ReadingFileSharesForReadingOnly)
{
    QvTest::WriteHostFile(kPath, "xyz");
    CQvFile reader;
    ASSERT_TRUE(reader.Open(kPath, CQvFile::kModeRead));
    CQvFile second;
    EXPECT_TRUE(second.Open(kPath, CQvFile::kModeRead));
    CQvFile writer;
    // Both readers are still open and share for reading only, so opening to write is refused.
    EXPECT_FALSE(writer.Open(kPath, CQvFile::kModeWrite));
}

TEST(CQvFileTest, OpenClosesTheFileOpenBefore)
{
    QvTest::WriteHostFile(u"C:\\a.txt", "A");
    QvTest::WriteHostFile(u"C:\\b.txt", "B");
    CQvFile file;
    ASSERT_TRUE(file.Open(u"C:\\a.txt", CQvFile::kModeRead));
    ASSERT_TRUE(file.Open(u"C:\\b.txt", CQvFile::kModeRead));
    EXPECT_EQ(file.ReadByte(), 'B');
    // a.txt is closed again: it can be rewritten.
    CQvFile writer;
    EXPECT_TRUE(writer.Open(u"C:\\a.txt", CQvFile::kModeWrite));
}

TEST(CQvFileTest, ReadByteGoesThroughTheVirtualRead)
{
    // The file is never opened, so the 'q' can only come from this override.
    class CCountingFile : public CQvFile
    {
    public:
        uint32_t Read(std::span<std::byte> buffer) override
        {
            ++calls;
            if (buffer.empty())
                return 0;
            buffer[0] = std::byte{'q'};
            return 1;
        }
        int calls = 0;
    };
    CCountingFile file;
    EXPECT_EQ(file.ReadByte(), 'q');
    EXPECT_EQ(file.calls, 1);
}
