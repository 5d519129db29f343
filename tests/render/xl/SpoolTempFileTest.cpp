// The page spool: spooled pages with their record chains replayed record by record, the growing
// page tables, the retry dialog after a failed write, and the bounds of reads and seeks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "render/xl/SpoolTempFile.h"
#include "render/base/RmTempFileRecords.h"
#include "render/xl/XlOutputSink.h"
#include "tests/render/xl/XlTestFrame.h"
#include "tests/support/TestFiles.h"
#include "platform/WinFile.h"
#include "platform/WinReg.h"
#include "platform/WinUser.h"
#include "platform/emu/EmuFile.h"
#include "platform/emu/EmuUser.h"

namespace {

using namespace Qvpf;
using QvTest::CXlTestFrame;

// What a page's replay yields: "data:<bytes>" for stream data (read in pieces of at most 1024
// bytes, as the job stream reads it) and "<kind>:<body>" for each record, then "end".
std::vector<std::string> Replay(XlOutputSink* sink, uint16_t page)
{
    std::vector<std::string> out;
    // Opening the page sets the cursor that the loop follows; a page that was never spooled or a
    // cursor still in use ends here.
    if (OpenSpoolPageForReplay(sink, page) != 0)
        return {"cannot open"};
    for (;;) {
        SpoolCursor& c = sink->cursor;
        std::string data;
        // Bytes between readPosition and nextRecord are stream data. They must be used up before
        // the next header is asked for, because ReadSpoolRecordHeader answers -1 while some are
        // unread.
        while (c.readPosition < c.nextRecord) {
            char piece[1024];
            const uint32_t n = std::min<uint32_t>(c.nextRecord - c.readPosition, sizeof(piece));
            // The loop goes by the cursor's position and not the file's, so it seeks before each
            // piece.
            if (SeekSpoolTempFile(&sink->spoolFile, c.readPosition) < 0 ||
                ReadSpoolTempFile(&sink->spoolFile, piece, n) != n)
                return {"read failed"};
            data.append(piece, n);
            // Reading the file does not move the cursor here, so the loop does it; otherwise the
            // same piece would be read for ever.
            c.readPosition += n;
        }
        // Records that follow each other directly give no empty entry, and blocks written one
        // after the other come back as one.
        if (!data.empty())
            out.push_back("data:" + data);
        SpoolRecordHeader header;
        const int result = ReadSpoolRecordHeader(sink, &header);
        if (result == kSpoolPageEnd) {
            out.push_back("end");
            return out;
        }
        if (result != 0)
            return {"header failed"};
        // An empty body leaves an empty string, so such a record shows as its kind and a colon, as
        // in "1:".
        std::string body(header.bodyLength, '\0');
        if (ReadSpoolRecordBody(sink, header.bodyLength, body.data()) != 0)
            return {"body failed"};
        out.push_back(std::to_string(header.kind) + ":" + body);
    }
}

// The registry holds the file's record.
bool IsRecorded(const std::u16string& path)
{
    // A backslash separates keys in a registry path, so a copy goes through SlashPath before it
    // serves as a single key name. The caller's string stays as it was.
    std::u16string name = path;
    SlashPath(name.data());
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, (GetTempFileBasePath() + u"TempFile\\" + name).c_str(),
                      0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    (void)RegCloseKey(key);
    return true;
}

// One write to a page being spooled. The test casts the size to 16 bits, so bytes must stay below
// 65,536.
struct SpoolStep
{
    int kind; // 0 stream data, else a record of that kind
    std::string bytes;
};

// Spools five pages, then replays them all and looks at the stored chain itself. Spooling ends
// before any replay begins, so the tables have reached their full size by then.
TEST(SpoolTempFileTest, SpooledPagesReplayRecordByRecord)
{
    CXlTestFrame frame;
    XlOutputSink* sink = frame.Sink();
    ASSERT_EQ(CloseSinkFile(sink), 0);
    // The first page is 3 and the tables grow by 2 records. Pages 3 to 7 need five records, so the
    // tables go from 2 to 4 to 6.
    ASSERT_EQ(BeginSinkSpool(sink, 3, kSpoolSheetRecordBytes, 2), 0);
    EXPECT_TRUE(IsRecorded(sink->spoolFile.name));
    const std::string big(3000, 'B'); // passes the buffer: written directly
    // Each page pairs its writes with the replay they must give: data alone, records back to back,
    // a record first, nothing at all, and a record last.
    const struct
    {
        std::vector<SpoolStep> steps;
        std::vector<std::string> replay;
    } pages[] = {
        {{{0, "plain page"}}, {"data:plain page", "end"}},
        {{{0, "before"}, {1, ""}, {2, "body"}, {0, "after"}},
         {"data:before", "1:", "2:body", "data:after", "end"}},
        {{{7, "first"}, {0, big}, {0, "tail"}}, {"7:first", "data:" + big + "tail", "end"}},
        {{}, {"end"}},
        {{{0, "x"}, {9, "last"}}, {"data:x", "9:last", "end"}},
    };
    // Numbers must start at the first page given to BeginSinkSpool and rise by one, since
    // BeginSpoolPage refuses any other.
    uint16_t page = 3;
    for (const auto& p : pages) {
        SCOPED_TRACE(page);
        ASSERT_EQ(BeginSpoolPage(sink, page), 0);
        EXPECT_EQ(sink->mode, kSinkSpool);
        for (const SpoolStep& s : p.steps) {
            const auto size = static_cast<uint16_t>(s.bytes.size());
            // The two writers report differently: WriteSinkBlock gives the byte count,
            // WriteSpoolRecord gives 0 for success. Both are brought to the size or -1, so that an
            // empty record is still told from a failure.
            const int64_t written =
                s.kind == 0 ? WriteSinkBlock(sink, size, s.bytes.data())
                : WriteSpoolRecord(sink, static_cast<uint16_t>(s.kind), size, s.bytes.data()) == 0
                    ? size
                    : -1;
            ASSERT_EQ(written, size);
        }
        ASSERT_EQ(EndSpoolPage(sink), 0);
        EXPECT_EQ(sink->mode, kSinkPrinter);
        uint8_t sheet[kSpoolSheetRecordBytes];
        // The whole record is filled with its page number, so a record lost or swapped while the
        // table grows shows in its first or last byte.
        std::memset(sheet, page, sizeof(sheet));
        ASSERT_EQ(StoreSpoolPageInfo(sink, page, sheet), 0);
        ++page;
    }
    EXPECT_EQ(sink->spooledPageCount, 5);
    EXPECT_EQ(sink->sheets.count, 6) << "grown by its step twice";
    // Page 7 was the last, so only 8 could follow.
    EXPECT_EQ(BeginSpoolPage(sink, 10), -1) << "not the next page";

    page = 3;
    for (const auto& p : pages) {
        SCOPED_TRACE(page);
        // Replay reads up to the page end, which leaves the cursor free for the next page to open.
        EXPECT_EQ(Replay(sink, page), p.replay);
        uint8_t sheet[kSpoolSheetRecordBytes] = {};
        ASSERT_EQ(LoadSpoolPageInfo(sink, page, sheet), 0);
        EXPECT_EQ(sheet[0], page) << "sheet records survive the growth";
        EXPECT_EQ(sheet[kSpoolSheetRecordBytes - 1], page);
        ++page;
    }
    // The chain as stored: a page without records has none; an empty body is 8 bytes; the last
    // record links nowhere.
    SpoolPageExtent extents[5];
    // Index 0 is page 3, the first one spooled, so index 3 is page 6, the page without any writes.
    std::memcpy(extents, sink->extents.storage, sizeof(extents));
    EXPECT_EQ(extents[0].firstRecord, -1);
    EXPECT_EQ(extents[3].firstRecord, -1);
    ASSERT_EQ(OpenSpoolPageForReplay(sink, 4), 0);
    SpoolRecordHeader header;
    EXPECT_EQ(ReadSpoolRecordHeader(sink, &header), -1) << "the stream data is not read yet";
    // Moving the cursor past "before" stands for reading it, and the header may then be read.
    sink->cursor.readPosition = sink->cursor.nextRecord;
    ASSERT_EQ(ReadSpoolRecordHeader(sink, &header), 0);
    EXPECT_EQ(header.kind, 1);
    EXPECT_EQ(header.bodyLength, 0);
    // The link counts from the start of this record: 8 bytes of header and no body put the next
    // record 8 bytes on.
    EXPECT_EQ(header.next, 8u);
    ASSERT_EQ(ReadSpoolRecordHeader(sink, &header), 0);
    EXPECT_EQ(header.next, 0u);
    // With no further record, nextRecord becomes the page end, so the trailing "after" is still
    // read as stream data.
    EXPECT_EQ(sink->cursor.nextRecord, sink->cursor.end) << "the page end";
    EXPECT_EQ(OpenSpoolPageForReplay(sink, 5), -1) << "the cursor is busy";
    // This page was not replayed to its end, so the cursor is freed by hand. Otherwise the next
    // two calls would fail for being busy and not for their page numbers.
    sink->cursor.state = kSpoolIdle;
    EXPECT_EQ(OpenSpoolPageForReplay(sink, 8), -1) << "never spooled";
    EXPECT_EQ(OpenSpoolPageForReplay(sink, 2), -1);

    // The name is copied first, because ending the spool removes both the file and its registry
    // record.
    const std::u16string name = sink->spoolFile.name;
    ASSERT_EQ(EndSinkSpool(sink), 0);
    EXPECT_FALSE(IsRecorded(name));
    EXPECT_EQ(GetFileAttributesW(name.c_str()), INVALID_FILE_ATTRIBUTES);
}

// The same pages written with a failure that the user retries give the same file; stopping makes
// every later write fail at once.
TEST(SpoolTempFileTest, ARetriedWriteGivesTheSameFile)
{
    // Runs one fixed series of writes, with or without faults, and returns the file's bytes. The
    // file is read while the frame still lives.
    auto spool = [](bool fail) {
        CXlTestFrame frame(true);
        XlOutputSink* sink = frame.Sink();
        EXPECT_EQ(CloseSinkFile(sink), 0);
        EXPECT_EQ(BeginSinkSpool(sink, 1, kSpoolSheetRecordBytes, 4), 0);
        EXPECT_EQ(BeginSpoolPage(sink, 1), 0);
        // 5,000 bytes pass the buffer, so this block goes to the file at once and meets the fault
        // inside WriteSinkBlock.
        const std::string data(5000, 'd');
        if (fail) {
            // The disk is full until the user has seen the dialog.
            QvEmu::FailFileWrites(QvEmu::EWriteFault::Fail, 0);
            // The hook runs when the dialog is shown and lifts the fault, so the retry that
            // follows succeeds.
            QvEmu::SetBoxHook([](const QvEmu::ShownBox&) { QvEmu::ClearFileWriteFaults(); });
        }
        EXPECT_EQ(WriteSinkBlock(sink, 5000, data.data()), 5000);
        EXPECT_EQ(WriteSpoolRecord(sink, 3, 2, "rr"), 0);
        if (fail) {
            // This fault cuts a write short instead of failing it. The rest must still reach the
            // file, or the comparison below finds missing bytes.
            QvEmu::FailFileWrites(QvEmu::EWriteFault::Short, 0, 1, 3);
        }
        EXPECT_EQ(WriteSinkBlock(sink, 10, "0123456789"), 10);
        EXPECT_EQ(EndSpoolPage(sink), 0);
        return QvTest::ReadHostFile(sink->spoolFile.name);
    };
    // The undisturbed run comes first, because the list of shown boxes keeps growing through the
    // test and must still be empty here.
    const std::string undisturbed = spool(false);
    EXPECT_TRUE(QvEmu::ShownBoxes().empty());
    EXPECT_EQ(spool(true), undisturbed);
    const auto boxes = QvEmu::ShownBoxes();
    ASSERT_EQ(boxes.size(), 1u) << "the short write needs no dialog";
    EXPECT_EQ(boxes[0].caption, u"Printing Error");
    EXPECT_TRUE(boxes[0].text.starts_with(u"The spool file on drive C cannot be written."))
        << std::string(boxes[0].text.begin(), boxes[0].text.end());
    EXPECT_EQ(boxes[0].style, MB_OKCANCEL | MB_ICONINFORMATION | MB_SETFOREGROUND);

    CXlTestFrame frame;
    SpoolTempFile file;
    ASSERT_EQ(InitSpoolTempFile(&file, 1, nullptr), 0);
    ASSERT_EQ(CreateSpoolTempFile(&file), 0);
    // The hook left by the faulty run would lift the next fault, so it is taken out before the
    // user's Cancel is tested.
    QvEmu::SetBoxHook(nullptr);
    QvEmu::FailFileWrites(QvEmu::EWriteFault::Fail, 0, 1);
    QvEmu::ScriptBoxAnswers({{IDCANCEL}});
    EXPECT_EQ(WriteSpoolTempFile(&file, "abc", 3), -1);
    // Cancel clears valid, and that is what makes the next write fail without trying the disk.
    EXPECT_EQ(file.valid, 0u);
    EXPECT_EQ(WriteSpoolTempFile(&file, "abc", 3), -1) << "at once, without a dialog";
    // One box comes from the retried run and one from the Cancel; the second refused write adds
    // none.
    EXPECT_EQ(QvEmu::ShownBoxes().size(), 2u);
    EXPECT_EQ(QvEmu::ShownBoxes().back().caption, u"") << "no module: no caption";
    EXPECT_TRUE(QvEmu::ShownBoxes().back().text.starts_with(
        u"Unable to write to print file. \nCheck that you have sufficient disk space on C drive."));
    EXPECT_EQ(DeleteSpoolTempFile(&file), 0);
}

TEST(SpoolTempFileTest, DialogLetterReadsAndSeeksStayInTheFile)
{
    CXlTestFrame frame;
    SpoolTempFile file;
    ASSERT_EQ(InitSpoolTempFile(&file, 0, nullptr), 0);
    EXPECT_EQ(WriteSpoolTempFile(&file, "a", 1), -1) << "no file yet";
    EXPECT_EQ(AskRetrySpoolWrite(nullptr), kSpoolStop);
    // The dialog's drive letter is taken from the file name, in upper case. A share path or an
    // empty name has no letter and gives a space.
    const struct
    {
        std::u16string name;
        char16_t letter;
    } names[] = {{u"d:\\spool\\x.tmp", u'D'}, {u"\\\\server\\share\\x.tmp", u' '}, {u"", u' '}};
    for (const auto& n : names) {
        std::copy(n.name.begin(), n.name.end(), file.name);
        // The copy brings no terminator, and without this one the tail of the longer name before
        // it would remain.
        file.name[n.name.size()] = 0;
        QvEmu::ScriptBoxAnswers({{IDOK}});
        EXPECT_EQ(AskRetrySpoolWrite(&file), kSpoolRetry);
        const std::u16string expected = std::u16string(u"space on ") + n.letter + u" drive.";
        EXPECT_NE(QvEmu::ShownBoxes().back().text.find(expected), std::u16string::npos);
    }
    QvEmu::ScriptBoxAnswers({{IDCANCEL}});
    EXPECT_EQ(AskRetrySpoolWrite(&file), kSpoolStop);

    ASSERT_EQ(CreateSpoolTempFile(&file), 0);
    // Each digit equals its offset, so what is read back shows where the read began.
    ASSERT_EQ(WriteSpoolTempFile(&file, "0123456789", 10), 10);
    EXPECT_EQ(GetSpoolTempFileSize(&file), 10);
    char buffer[16];
    ASSERT_EQ(SeekSpoolTempFile(&file, 4), 4);
    // From 4, seven bytes would end at 11 in a file of 10. The read is refused whole, not
    // shortened; six bytes end exactly at the size and pass.
    EXPECT_EQ(ReadSpoolTempFile(&file, buffer, 7), -1) << "one byte past the size";
    EXPECT_EQ(file.position, 4u) << "not moved";
    EXPECT_EQ(ReadSpoolTempFile(&file, buffer, 6), 6);
    EXPECT_EQ(std::string(buffer, 6), "456789");
    EXPECT_EQ(SeekSpoolTempFile(&file, 11), -1);
    EXPECT_EQ(SeekSpoolTempFile(&file, -1), -1);
    // The size itself is a valid position, as appending needs it; 11 and -1 lie just outside.
    EXPECT_EQ(SeekSpoolTempFile(&file, 10), 10);
    ASSERT_EQ(SeekSpoolTempFile(&file, 2), 2);
    ASSERT_EQ(WriteSpoolTempFile(&file, "ab", 2), 2);
    EXPECT_EQ(GetSpoolTempFileSize(&file), 10) << "an overwrite keeps the size";
    EXPECT_EQ(SeekSpoolTempFileEnd(&file), 10);
    // Creating again gives the structure another name, so the old one is kept to check that its
    // file is gone.
    const std::u16string name = file.name;
    EXPECT_EQ(CreateSpoolTempFile(&file), 0) << "a new file replaces the old";
    EXPECT_EQ(GetFileAttributesW(name.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(DeleteSpoolTempFile(&file), 0);
    EXPECT_EQ(file.handle, INVALID_HANDLE_VALUE);
}

// The 16-bit count of a table: growing past 65,535 records fails and keeps the table, so an
// over-long spool fails its page instead of overrunning the table.
TEST(SpoolTempFileTest, TablesGrowByTheirStepWithinSixteenBits)
{
    GrowArray array;
    // A table with a step of 0 could never grow, so it is refused.
    EXPECT_EQ(InitGrowArray(&array, 12, 0), -1);
    ASSERT_EQ(InitGrowArray(&array, 12, 30000), 0);
    // Marks the last record before the growth, the one that a copy too short would lose.
    GrowArrayRecord(&array, 29999)[0] = 0x5A;
    ASSERT_EQ(ExtendGrowArray(&array), 0);
    EXPECT_EQ(array.count, 60000);
    EXPECT_EQ(GrowArrayRecord(&array, 29999)[0], 0x5A);
    EXPECT_EQ(GrowArrayRecord(&array, 59999)[11], 0) << "zero-filled";
    EXPECT_EQ(GrowArrayRecord(&array, 60000), nullptr);
    // 60,000 + 30,000 is 90,000, which would wrap to 24,464 in 16 bits and leave a count smaller
    // than the table in use.
    EXPECT_EQ(ExtendGrowArray(&array), -1);
    EXPECT_EQ(array.count, 60000) << "unchanged";
    FreeGrowArray(&array);
    EXPECT_EQ(array.storage, nullptr);
    EXPECT_EQ(array.count, 0);

    CXlTestFrame frame;
    XlOutputSink* sink = frame.Sink();
    ASSERT_EQ(CloseSinkFile(sink), 0);
    ASSERT_EQ(BeginSinkSpool(sink, 0, kSpoolSheetRecordBytes, 40000), 0);
    // Page 40,000 is now the next in order, so it is refused for want of room and not for its
    // number: the table holds 0 to 39,999, and growing to 80,000 passes 16 bits.
    sink->spooledPageCount = 40000; // as after 40,000 pages
    EXPECT_EQ(BeginSpoolPage(sink, 40000), -1) << "the page fails";
    EXPECT_EQ(sink->sheets.count, 40000);
}

} // namespace
