// The output sink against the job file and the spooler's record (buffering, direct blocks,
// failed flushes, file mode and a full disk), and the encoders' golden bytes at each boundary.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "render/xl/XlEncoders.h"
#include "render/xl/XlOutputSink.h"
#include "tests/render/XlReader.h"
#include "tests/render/xl/XlTestFrame.h"
#include "tests/support/TestFiles.h"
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

TEST(XlEncodersTest, GoldenBytesAtEachBoundary)
{
    CXlTestFrame frame;
    RmPdev* p = frame.Pdev();
    const std::vector<uint8_t> bytes256(256, 7);
    const uint16_t words[2] = {0x0102, 0xFFFF};
    const int16_t signedWords[1] = {-2};
    const struct
    {
        const char* what;
        std::function<int()> write;
        std::string expected;
    } cases[] = {
        {"byte", [&] { return WriteXlByte(p, 0x41); }, XlBytes({0x41})},
        {"ubyte", [&] { return WriteXlUByte(p, 200); }, XlBytes({0xC0, 200})},
        {"ubyte_xy", [&] { return WriteXlUByteXy(p, 1, 2); }, XlBytes({0xD0, 1, 2})},
        {"ubyte_box", [&] { return WriteXlUByteBox(p, 1, 2, 3, 4); }, XlBytes({0xE0, 1, 2, 3, 4})},
        {"uint16", [&] { return WriteXlUInt16(p, 0x1234); }, XlBytes({0xC1, 0x34, 0x12})},
        {"uint16_xy", [&] { return WriteXlUInt16Xy(p, 1, 0x100); }, XlBytes({0xD1, 1, 0, 0, 1})},
        {"sint16", [&] { return WriteXlSInt16(p, -1); }, XlBytes({0xC3, 0xFF, 0xFF})},
        {"sint16_xy", [&] { return WriteXlSInt16Xy(p, -2, 3); }, XlBytes({0xD3, 0xFE, 0xFF, 3, 0})},
        {"real32 1.0", [&] { return WriteXlReal32(p, 1.0f); },
         XlBytes({0xC5, 0x00, 0x00, 0x80, 0x3F})},
        {"real32_xy", [&] { return WriteXlReal32Xy(p, 2.0f, -0.5f); },
         XlBytes({0xD5, 0, 0, 0, 0x40, 0, 0, 0, 0xBF})},
        {"box small", [&] { return WriteXlBox(p, 10, 20, 30, 40); },
         XlBytes({0xE0, 0x0A, 0x14, 0x1E, 0x28})},
        {"box 300", [&] { return WriteXlBox(p, 10, 20, 300, 40); },
         XlBytes({0xE3, 10, 0, 20, 0, 0x2C, 0x01, 40, 0})},
        {"box negative", [&] { return WriteXlBox(p, -1, 0, 5, 5); },
         XlBytes({0xE3, 0xFF, 0xFF, 0, 0, 5, 0, 5, 0})},
        {"attribute 255", [&] { return WriteXlAttrId(p, 255); }, XlBytes({0xF8, 0xFF})},
        {"attribute 256", [&] { return WriteXlAttrId(p, 256); }, XlBytes({0xF9, 0x00, 0x01})},
        {"length 255", [&] { return WriteXlDataLength(p, 255); }, XlBytes({0xFB, 0xFF})},
        {"length 256", [&] { return WriteXlDataLength(p, 256); },
         XlBytes({0xFA, 0x00, 0x01, 0x00, 0x00})},
        {"ubyte array 255", [&] { return WriteXlUByteArray(p, 255, bytes256.data()); },
         XlBytes({0xC8, 0xC0, 0xFF}) + std::string(255, 7)},
        {"ubyte array 256", [&] { return WriteXlUByteArray(p, 256, bytes256.data()); },
         XlBytes({0xC8, 0xC1, 0x00, 0x01}) + std::string(256, 7)},
        {"uint16 array", [&] { return WriteXlUInt16Array(p, 2, words); },
         XlBytes({0xC9, 0xC0, 2, 0x02, 0x01, 0xFF, 0xFF})},
        {"sint16 array", [&] { return WriteXlSInt16Array(p, 1, signedWords); },
         XlBytes({0xCB, 0xC0, 1, 0xFE, 0xFF})},
        {"embedded", [&] { return WriteXlEmbeddedData(p, 3, "abc"); },
         XlBytes({0xFB, 3, 'a', 'b', 'c'})},
        {"raw uint32", [&] { return WriteXlUInt32(p, 0x01020304); }, XlBytes({4, 3, 2, 1})},
        {"raw uint16", [&] { return WriteXlRawUInt16(p, 0x0102); }, XlBytes({2, 1})},
        {"raw real32", [&] { return WriteXlRawReal32(p, 1.0f); }, XlBytes({0, 0, 0x80, 0x3F})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t mark = frame.Mark();
        ASSERT_EQ(c.write(), 0);
        EXPECT_EQ(frame.Since(mark), c.expected);
    }
    const size_t mark = frame.Mark();
    EXPECT_EQ(WriteXlUByteArray(p, 65536, nullptr), -1) << "counts are 16 bits wide";
    EXPECT_EQ(frame.Since(mark), "") << "nothing written";
}

TEST(XlOutputSinkTest, GathersWholeBuffersAndSendsLargerBlocksDirectly)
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
    EXPECT_EQ(PrinterWriteSizes(), (std::vector<DWORD>{2048})) << "flush, then the byte waits";
    EXPECT_EQ(sink->length, 1u);
    ASSERT_EQ(WriteSinkBlock(sink, 3000, big.data()), 3000);
    EXPECT_EQ(PrinterWriteSizes(), (std::vector<DWORD>{2048, 1, 3000})) << "flush, then direct";
    // A piece that does not fit fills the buffer and starts the next one.
    ASSERT_EQ(WriteSinkBlock(sink, 2000, a.data()), 2000);
    ASSERT_EQ(WriteSinkBlock(sink, 100, big.data()), 100);
    EXPECT_EQ(PrinterWriteSizes(), (std::vector<DWORD>{2048, 1, 3000, 2048}));
    EXPECT_EQ(sink->length, 52u);
    EXPECT_EQ(WriteSinkBlock(sink, 0, nullptr), 0);
    EXPECT_EQ(WriteSinkBlock(sink, 5, nullptr), -1);
    EXPECT_EQ(frame.FinishJob(), a + "b" + "d" + big + a.substr(0, 2000) + big.substr(0, 100))
        << "order kept";
    EXPECT_EQ(sink->mode, kSinkClosed);
    EXPECT_EQ(sink->printer, nullptr);
    EXPECT_EQ(WriteSinkBlock(sink, 1, "x"), -1) << "closed";
    EXPECT_EQ(FlushOutputSink(sink), -1);
    EXPECT_EQ(WriteXlByte(frame.Pdev(), 0x41), -1);
}

// Pieces of every size class around the buffer's edges, gathered to the printer and to a file:
// the destination takes the same bytes in the same order, and every printer write but the last
// is a whole buffer unless a larger block follows it or is it.
TEST(XlOutputSinkTest, GatheredPiecesReachTheDestinationUnchanged)
{
    const uint32_t sizes[] = {1, 2, 4, 7, 28, 511, 512, 2047, 2048, 2049, 3, 5000, 9, 1, 2048, 13};
    std::vector<uint32_t> pieces;
    std::string all;
    uint32_t seed = 7;
    for (int round = 0; round < 40; ++round) {
        for (uint32_t size : sizes) {
            seed = seed * 1103515245u + 12345u;
            pieces.push_back(round == 0 ? size : 1 + (seed >> 8) % (size + 1));
            for (uint32_t i = 0; i < pieces.back(); ++i)
                all.push_back(static_cast<char>('A' + (all.size() * 31 + pieces.size()) % 61));
        }
    }
    for (const bool printer : {true, false}) {
        SCOPED_TRACE(printer ? "printer" : "file");
        CXlTestFrame frame;
        if (printer)
            ASSERT_TRUE(frame.AttachPrinter());
        XlOutputSink* sink = frame.Sink();
        size_t at = 0;
        for (uint32_t n : pieces) {
            ASSERT_EQ(WriteSinkBlock(sink, n, all.data() + at), n);
            at += n;
        }
        if (!printer) {
            EXPECT_EQ(frame.Output(), all);
            continue;
        }
        // Each write is a whole buffer, the buffer before a larger block, or that block.
        const auto writes = PrinterWriteSizes();
        size_t direct = 0;
        for (size_t i = 0; i + 1 < writes.size(); ++i) {
            SCOPED_TRACE(i);
            if (writes[i] > kSinkBufferBytes)
                ++direct;
            else if (writes[i] != kSinkBufferBytes)
                EXPECT_GT(writes[i + 1], kSinkBufferBytes) << "a part buffer only before a block";
        }
        EXPECT_EQ(direct + (writes.back() > kSinkBufferBytes),
                  static_cast<size_t>(std::count_if(pieces.begin(), pieces.end(), [](uint32_t n) {
                      return n > kSinkBufferBytes;
                  })));
        EXPECT_EQ(frame.FinishJob(), all);
    }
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
    // A piece whose flush fails is dropped whole: its head with the buffer, its tail unbuffered.
    const std::string fill(2040, 'f');
    ASSERT_EQ(WriteSinkBlock(sink, 2040, fill.data()), 2040);
    QvEmu::FailPrinterWrites(QvEmu::EWriteFault::Fail, 0, 1);
    EXPECT_EQ(WriteSinkBlock(sink, 16, "0123456789abcdef"), -1);
    EXPECT_EQ(sink->length, 0u);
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

} // namespace
