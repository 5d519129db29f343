// The sink, state cache and drawing operators at work on one sheet.
#include "tools/rendhost/XlOutputReport.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "render/base/RmPdev.h"
#include "render/xl/XlEncoders.h"
#include "render/xl/XlGeometry.h"
#include "render/xl/XlOperators.h"
#include "render/xl/XlOutputSink.h"
#include "render/xl/XlPageFrames.h"
#include "render/xl/XlStateCache.h"
#include "platform/WinFile.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuSpooler.h"
#include "tools/sample/SamplePrinter.h"
#include "tools/testkit/XlFramePage.h"
#include "tools/testkit/XlReader.h"

namespace QvRendhost {

namespace {

using namespace Qvpf;

// Writes a PCL XL sheet straight through the render code's writers, with no device context, and
// reports what reached the spooler. ShowXlOutput opens a spooler job, fills an RmPdev by hand and
// gives its sink the printer handle; DrawCell then draws in each of the four cells. State setters
// run through one CStateCalls, which compares the byte count before and after a call to see
// whether anything was written. Once the job is ended, its file is read back and decoded for the
// listing.
constexpr char16_t kXlJobFile[] = u"C:\\Jobs\\QVVantorC7-xl.prn";
constexpr uint16_t kDpi = 600;

// Bytes that left the sink or wait in its buffer.
uint64_t BytesOut(const XlOutputSink* sink)
{
    // Both parts are needed: when 100 buffered bytes go to the spooler, the sum stays 100, so a
    // flush alone does not look like new output.
    uint64_t total = sink->length;
    for (const auto& w : QvEmu::PrinterWrites())
        total += w.written;
    return total;
}

// Counts the state writers' calls and those that wrote nothing.
struct CStateCalls
{
    // Borrowed from the pdev's outputSink. Once that is reset, only the two counts may still be
    // read, as the closing summary does.
    XlOutputSink* sink;
    int calls = 0;
    int skipped = 0;
    int operator()(const std::function<int()>& write)
    {
        const uint64_t before = BytesOut(sink);
        const int result = write();
        ++calls;
        // A failed write may also leave the byte count unchanged, so it counts as a call but not
        // as skipped.
        if (result == 0 && BytesOut(sink) == before)
            ++skipped;
        return result;
    }
};

// What each cell shows: a filled box, an outlined ellipse, a curve and a zigzag line, each
// drawn twice with the same state, so that only the first sets it.
bool DrawCell(RmPdev* p, CStateCalls& state, const RmCellRect& cell, uint8_t red, uint8_t blue)
{
    const int32_t x = cell.left + 200, y = cell.top + 200;
    bool ok = true;
    for (int copy = 0; copy < 2; ++copy) {
        // The first copy's largest y is the curve's control point at y + 1300, so a step of 1500
        // keeps the second copy clear of it.
        const int32_t dy = copy * 1500;
        // Rectangle and Ellipse paint at once with the brush and pen in force.
        ok = ok && state([&] { return WriteXlSetColorSpace(p, kXlRgb); }) == 0;
        ok = ok && state([&] { return WriteXlSetRop(p, 0xF0); }) == 0;
        // The second copy arrives here with the black pen of the first ellipse in force, so this
        // call and the pen colour below change the pen again, while colour space, ROP and brush
        // ask for the values already set.
        ok = ok && state([&] { return WriteXlNullPen(p); }) == 0;
        ok = ok && state([&] { return WriteXlBrushRgb(p, red, 64, blue); }) == 0;
        ok = ok && WriteXlRectangle(p, x, y + dy, x + 800, y + dy + 500) == 0;
        ok = ok && state([&] { return WriteXlPenRgb(p, 0, 0, 0); }) == 0;
        ok = ok && state([&] { return WriteXlSetPenWidth(p, 8); }) == 0;
        ok = ok && state([&] { return WriteXlSetLineJoin(p, 1); }) == 0;
        ok = ok && WriteXlEllipse(p, x + 1000, y + dy, x + 1900, y + dy + 600) == 0;
        // The same point sets the cursor and goes by address to both point writers, so they start
        // from where the path starts.
        XlPoint current{x, y + dy + 1000};
        const XlPoint curve[3] = {
            {x + 300, y + dy + 700}, {x + 600, y + dy + 1300}, {x + 900, y + dy + 1000}};
        std::vector<XlPoint> zigzag;
        // Odd points lie 120 further along y than even ones: i = 1 gives x + 1000, y + dy + 1120,
        // and i = 10 gives x + 1900, y + dy + 1000. The line carries on from the curve's end at x
        // + 900.
        for (int i = 1; i <= 10; ++i)
            zigzag.push_back({x + 900 + i * 100, y + dy + 1000 + (i % 2) * 120});
        // Unlike the two shapes above, the segments only build a path, so NewPath must come first
        // and nothing shows until WriteXlPaintPath strokes it with the ellipse's pen.
        ok = ok && WriteXlByte(p, XlOp::NewPath) == 0 &&
             WriteXlSetCursor(p, current.x, current.y) == 0 &&
             WriteXlBezierPoints(p, 3, curve, &current) == 0 &&
             WriteXlLinePoints(p, static_cast<uint32_t>(zigzag.size()), zigzag.data(), &current) ==
                 0 &&
             WriteXlPaintPath(p, kXlStroke) == 0;
    }
    return ok;
}

} // namespace

bool ShowXlOutput(size_t width)
{
    std::printf("\nPCL XL output: a 4-up frame sheet and shapes through the output sink\n");
    std::u16string name(QvSample::kPrinterName);
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.data(), &printer, nullptr)) {
        std::printf("  the sample printer cannot be opened\n");
        return false;
    }
    // DOC_INFO_1W takes writable pointers, hence the local strings. Naming an output file sends
    // the job there, and RAW has the spooler pass the bytes on unchanged.
    std::u16string document = u"PCL XL sheet", output = kXlJobFile, raw = u"RAW";
    DOC_INFO_1W info{document.data(), output.data(), raw.data()};
    if (StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&info)) == 0) {
        ClosePrinter(printer);
        std::printf("  the job cannot start\n");
        return false;
    }
    RmPdev pdev;
    pdev.magic = pdev.closingMagic = kRmPdevMagic;
    // The page state points back at this very object, so pdev must not be copied or moved from
    // here on.
    pdev.pageState.pdev = &pdev;
    pdev.outputSink.reset(CreateXlOutputSink(nullptr));
    bool ok = pdev.outputSink != nullptr && SetSinkMode(pdev.outputSink.get(), kSinkPrinter) == 0;
    if (ok) {
        // Both branches reset the sink before ClosePrinter, so it does not outlive the handle.
        pdev.outputSink->printer = printer;
        // Emptied before the first write, so that the sizes reported at the end are those of this
        // job alone.
        QvEmu::ClearPrinterWrites();
        CStateCalls state{pdev.outputSink.get()};
        ok = QvTest::BeginXlFramePage(&pdev, kDpi) == 0;
        pdev.layout = QvTest::FrameLayout(kDpi, 4);
        ok = ok && DrawNupFrames(&pdev, 4) == 0;
        // Red and blue of each cell's box; DrawCell fixes green at 64, so the first box is 220,
        // 64, 40.
        const uint8_t colours[4][2] = {{220, 40}, {40, 220}, {200, 200}, {30, 30}};
        for (uint32_t i = 0; ok && i < 4; ++i) {
            RmCellRect cell;
            ok = GetNupCellRect(&cell, 0, &pdev.layout, static_cast<int>(i), 0) == 0 &&
                 DrawCell(&pdev, state, cell, colours[i][0], colours[i][1]);
        }
        // After a failure the page end and the close are skipped, but the rest of this branch
        // still runs and lists whatever reached the job file.
        ok = ok && QvTest::EndXlFramePage(&pdev) == 0 && CloseOutputSink(pdev.outputSink.get()) == 0;
        // Copied after the sink is closed, so that writes made on closing are counted too.
        const auto writes = QvEmu::PrinterWrites();
        (void)EndDocPrinter(printer);
        pdev.outputSink.reset();

        std::string bytes;
        HANDLE file = CreateFileW(kXlJobFile, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            char chunk[4096];
            DWORD read = 0;
            while (ReadFile(file, chunk, sizeof(chunk), &read, nullptr) && read > 0)
                bytes.append(chunk, read);
            CloseHandle(file);
        }
        const QvTest::XlStream stream = QvTest::ReadXlStream(bytes);
        for (const QvTest::XlOperator& op : stream.operators) {
            std::string line = "  " + std::to_string(op.offset) + "  " + FormatXlOperator(op);
            // width must be at least 3, or the unsigned subtraction wraps; main passes 40 or more.
            // At 160, a longer line keeps 157 characters and the dots.
            if (line.size() > width)
                line = line.substr(0, width - 3) + "...";
            std::printf("%s\n", line.c_str());
        }
        if (!stream.error.empty())
            std::printf("  the stream cannot be read: %s\n", stream.error.c_str());
        // Each size brings a leading space, and substr(1) drops the first: writes of 4096 and 512
        // bytes print as "4096 512". These are the sizes requested, not those written.
        std::string sizes;
        for (const auto& w : writes)
            sizes += " " + std::to_string(w.requested);
        std::printf("Job file %s: %zu bytes, %zu operators, %zu WritePrinter calls (%s bytes); "
                    "%d of %d state operators skipped as unchanged\n",
                    "C:\\Jobs\\QVVantorC7-xl.prn", bytes.size(), stream.operators.size(),
                    writes.size(), sizes.empty() ? "none" : sizes.substr(1).c_str(), state.skipped,
                    state.calls);
    } else {
        (void)EndDocPrinter(printer);
        pdev.outputSink.reset();
    }
    ClosePrinter(printer);
    if (!ok)
        std::printf("  the sheet could not be written\n");
    return ok;
}

} // namespace QvRendhost
