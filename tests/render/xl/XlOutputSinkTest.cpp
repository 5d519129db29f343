// The output sink against the job file and the spooler's record (buffering, direct blocks,
// failed flushes, file mode and a full disk).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "render/xl/XlEncoders.h"
#include "render/xl/XlOutputSink.h"
#include "tests/render/xl/XlTestFrame.h"
#include "tests/support/TestFiles.h"
#include "tools/testkit/XlReader.h"
#include "platform/WinUser.h"
#include "platform/emu/EmuFile.h"
#include "platform/emu/EmuSpooler.h"
#include "platform/emu/EmuUser.h"

namespace {

using namespace Qvpf;
using QvTest::CXlTestFrame;
using QvTest::XlBytes;

std::vector<DWORD> PrinterWriteSizes()
{
    std::vector<DWORD> sizes;
    for (const auto& w : QvEmu::PrinterWrites())
        sizes.push_back(w.requested);
    return sizes;
}

TEST(XlOutputSinkTest, BuffersWhatFitsAndSendsTheRestDirectly)
{
    CXlTestFrame frame;
    ASSERT_TRUE(frame.AttachPrinter());
    XlOutputSink* sink = frame.Sink();
    const std::string a(2047, 'a');
    const std::string big(3000, 'c');
    ASSERT_EQ(WriteSinkBlock(sink, 2047, a.data()), 2047);
    ASSERT_EQ(WriteSinkBlock(sink, 1, "b"), 1);
    EXPECT_EQ(sink->length, 2048u) << "a block that exactly fills the buffer is buffered";
    EXPECT_TRUE(PrinterWriteSizes().empty());
    ASSERT_EQ(WriteSinkBlock(sink, 1, "d"), 1);
    EXPECT_EQ(PrinterWriteSizes(), (std::vector<DWORD>{2048})) << "flush, then the byte held";
    EXPECT_EQ(sink->length, 1u);
    ASSERT_EQ(WriteSinkBlock(sink, 3000, big.data()), 3000);
    EXPECT_EQ(PrinterWriteSizes(), (std::vector<DWORD>{2048, 1, 3000}))
        << "a block larger than the buffer goes out alone after a flush";
    EXPECT_EQ(WriteSinkBlock(sink, 0, nullptr), 0);
    EXPECT_EQ(WriteSinkBlock(sink, 5, nullptr), -1);
    EXPECT_EQ(frame.FinishJob(), a + "b" + "d" + big) << "order kept";
    EXPECT_EQ(sink->mode, kSinkClosed);
    EXPECT_EQ(sink->printer, nullptr);
    EXPECT_EQ(WriteSinkBlock(sink, 1, "x"), -1) << "closed";
    EXPECT_EQ(FlushOutputSink(sink), -1);
    EXPECT_EQ(WriteXlByte(frame.Pdev(), 0x41), -1);
}

// Small values that run over the buffer's end are split across full buffers: the printer gets
// the same bytes in the same order as the values were written, in 2048-byte writes.
TEST(XlOutputSinkTest, SmallValuesGoOutInFullBuffersWithTheSameBytes)
{
    CXlTestFrame frame;
    ASSERT_TRUE(frame.AttachPrinter());
    XlOutputSink* sink = frame.Sink();
    std::string expected;
    // Pieces of 1 to 2048 bytes, so that every buffer boundary falls inside some piece; a
    // 2048-byte piece is the largest that is still gathered.
    for (uint32_t i = 0; expected.size() < 40000; ++i) {
        const uint32_t size = i % 7 == 6 ? 2048 : 1 + (i * 37) % 29;
        std::string piece(size, static_cast<char>('A' + i % 26));
        ASSERT_EQ(WriteSinkBlock(sink, size, piece.data()), size);
        expected += piece;
    }
    const std::vector<DWORD> sizes = PrinterWriteSizes();
    ASSERT_EQ(sizes.size(), expected.size() / kSinkBufferBytes);
    for (DWORD size : sizes)
        EXPECT_EQ(size, kSinkBufferBytes);
    EXPECT_EQ(sink->length, expected.size() % kSinkBufferBytes);
    EXPECT_EQ(frame.FinishJob(), expected);
}

TEST(XlOutputSinkTest, AFailedFlushDropsTheBufferAndTheNextWriteStartsEmpty)
{
    CXlTestFrame frame;
    ASSERT_TRUE(frame.AttachPrinter());
    XlOutputSink* sink = frame.Sink();
    ASSERT_EQ(WriteSinkBlock(sink, 4, "lost"), 4);
    QvEmu::FailPrinterWrites(QvEmu::EWriteFault::Fail, 0, 1);
    EXPECT_EQ(FlushOutputSink(sink), -1);
    EXPECT_EQ(sink->length, 0u);
    ASSERT_EQ(WriteSinkBlock(sink, 4, "kept"), 4);
    EXPECT_EQ(FlushOutputSink(sink), 0);
    // A short write of a full buffer fails as well.
    ASSERT_EQ(WriteSinkBlock(sink, 5, "short"), 5);
    QvEmu::FailPrinterWrites(QvEmu::EWriteFault::Short, 0, 1, 2);
    EXPECT_EQ(FlushOutputSink(sink), -1);
    EXPECT_EQ(frame.FinishJob(), "keptsh");
    EXPECT_TRUE(QvEmu::ShownBoxes().empty()) << "printer failures show nothing";
}

TEST(XlOutputSinkTest, ModesSwitchAfterAFlushAndAClosedFileEndsInPrinterMode)
{
    CXlTestFrame frame;
    XlOutputSink* sink = frame.Sink();
    ASSERT_EQ(sink->mode, kSinkFile);
    ASSERT_EQ(WriteSinkBlock(sink, 3, "abc"), 3);
    EXPECT_EQ(SetSinkMode(sink, 7), -1) << "an unknown mode";
    EXPECT_EQ(sink->mode, kSinkFile);
    ASSERT_EQ(BeginSinkSpool(sink, 1, kSpoolSheetRecordBytes, 2), 0);
    ASSERT_EQ(SetSinkMode(sink, kSinkSpool), 0);
    EXPECT_EQ(QvTest::ReadHostFile(QvTest::kFrameFile), "abc") << "flushed in file mode";
    EXPECT_EQ(CloseSinkFile(sink), 0);
    EXPECT_EQ(sink->mode, kSinkPrinter) << "from spool mode too";
    EXPECT_EQ(sink->file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(CloseSinkFile(sink), -1) << "no file";
    EXPECT_EQ(CloseOutputSink(sink), -1) << "no printer handle";
    EXPECT_EQ(OpenSinkFile(sink, u"C:\\No\\Such\\Folder\\x.pxl"), -1);
    EXPECT_EQ(sink->mode, kSinkPrinter) << "unchanged";
    // A file whose switch cannot flush the buffer leaves the sink as it was.
    ASSERT_EQ(WriteSinkBlock(sink, 3, "abc"), 3);
    EXPECT_EQ(OpenSinkFile(sink, u"C:\\Jobs\\other.pxl"), -1) << "no printer to flush to";
    EXPECT_EQ(sink->mode, kSinkPrinter);
    EXPECT_EQ(sink->file, INVALID_HANDLE_VALUE);
}

// A full disk while a form file is written: the message of the sink's id under the file-write
// title, owned by the active window; a direct write cuts the title to 31 characters.
TEST(XlOutputSinkTest, AFullDiskInFileModeShowsTheFileWriteMessage)
{
    CXlTestFrame frame(true);
    ASSERT_NE(frame.Resources(), nullptr);
    XlOutputSink* sink = frame.Sink();
    sink->messageId = kFormFileWriteTextId;
    const HWND window = reinterpret_cast<HWND>(0x1234);
    QvEmu::SetActiveWindow(window);
    ASSERT_EQ(WriteSinkBlock(sink, 10, "0123456789"), 10);
    QvEmu::FailFileWrites(QvEmu::EWriteFault::Fail, 0, 2);
    EXPECT_EQ(FlushOutputSink(sink), -1);
    EXPECT_EQ(sink->length, 0u);
    const std::string big(4000, 'x');
    EXPECT_EQ(WriteSinkBlock(sink, 4000, big.data()), -1) << "a direct write";
    EXPECT_EQ(sink->mode, kSinkFile) << "the sink stays in file mode";
    const auto boxes = QvEmu::ShownBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    const std::u16string title = u"Printing Error: The Output File Cannot Be Written";
    EXPECT_EQ(boxes[0].caption, title);
    EXPECT_EQ(boxes[1].caption, title.substr(0, 31));
    for (const auto& box : boxes) {
        EXPECT_EQ(box.owner, window);
        EXPECT_EQ(box.style, MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
        EXPECT_TRUE(box.text.starts_with(u"The form file cannot be written."));
    }
    // Without a message id the text is empty; a short write fails the same way.
    sink->messageId = 0;
    ASSERT_EQ(WriteSinkBlock(sink, 10, "0123456789"), 10);
    QvEmu::FailFileWrites(QvEmu::EWriteFault::Short, 0, 1, 4);
    EXPECT_EQ(FlushOutputSink(sink), -1);
    ASSERT_EQ(QvEmu::ShownBoxes().size(), 3u);
    EXPECT_EQ(QvEmu::ShownBoxes()[2].text, u"");
    EXPECT_EQ(QvTest::ReadHostFile(QvTest::kFrameFile), "0123") << "what the disk took";
}

// An image the stream owes data of is ended (what it owes, then its end) before any other write
// and at the close; data beyond its length is refused, and one owing more than the padding bound
// fails every write until the close drops it.
TEST(XlOutputSinkTest, AnOpenImageIsEndedBeforeAnyOtherWrite)
{
    CXlTestFrame frame;
    ASSERT_TRUE(frame.AttachPrinter());
    XlOutputSink* sink = frame.Sink();
    auto end = [](XlOutputSink* s, uint32_t owed, uint32_t value) {
        const std::string ending = std::string(owed, '.') + "|end " + std::to_string(value) + "|";
        return WriteSinkBlock(s, static_cast<uint32_t>(ending.size()), ending.data()) > 0 ? 0 : -1;
    };
    EXPECT_EQ(WriteSinkImageData(sink, 1, "d"), -1) << "no image open";
    ASSERT_EQ(BeginSinkImage(sink, 10, end, 1), 0);
    EXPECT_EQ(WriteSinkImageData(sink, 4, "data"), 4);
    EXPECT_EQ(WriteSinkImageData(sink, 7, "toolong"), -1) << "past the image's length";
    EXPECT_EQ(WriteSinkBlock(sink, 0, nullptr), 0) << "nothing written ends nothing";
    EXPECT_TRUE(SinkImageOpen(sink));
    ASSERT_EQ(WriteSinkBlock(sink, 5, "after"), 5);
    EXPECT_FALSE(SinkImageOpen(sink));
    EXPECT_EQ(WriteSinkImageData(sink, 1, "d"), -1) << "ended";
    ASSERT_EQ(BeginSinkImage(sink, 3, end, 2), 0);
    ASSERT_EQ(BeginSinkImage(sink, 2, end, 3), 0) << "ends the one open";
    ASSERT_EQ(WriteSinkImageData(sink, 2, "ab"), 2);
    EXPECT_EQ(EndSinkImage(sink), 0);
    ASSERT_EQ(BeginSinkImage(sink, kMaxSinkImagePadBytes + 1, end, 4), 0);
    EXPECT_EQ(WriteSinkBlock(sink, 4, "lost"), -1) << "too much to pad";
    EXPECT_EQ(SetSinkMode(sink, kSinkPrinter), -1);
    EXPECT_TRUE(SinkImageOpen(sink));
    EXPECT_EQ(CloseOutputSink(sink), -1);
    EXPECT_FALSE(SinkImageOpen(sink)) << "gone with the job";
    EXPECT_EQ(frame.FinishJob(), "data......|end 1|after...|end 2|ab|end 3|");
}

} // namespace
