// rendhost's path report.
#include "tools/rendhost/PathReport.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tools/sample/SampleDocument.h"
#include "tools/sample/SamplePrinter.h"
#include "platform/WinFile.h"
#include "tools/rendhost/ReportFiles.h"
#include "tools/testkit/XlReader.h"
#include "platform/WinGdi.h"
#include "platform/emu/EmuRender.h"

namespace QvRendhost {
namespace {

// The sample's pages of lines and curves, and of fills and clipping.
constexpr int kVectorPages[] = {0, 1};

std::string Box(const QvTest::XlOperator& op)
{
    const QvTest::XlValue* box = op.Find(66);
    // A box without exactly four numbers is shown as "[?]", so an odd operator does not stop the
    // report.
    if (box == nullptr || box->numbers.size() != 4)
        return "[?]";
    char text[80];
    std::snprintf(text, sizeof(text), "[%.0f %.0f %.0f %.0f]", box->numbers[0], box->numbers[1],
                  box->numbers[2], box->numbers[3]);
    return text;
}

// What one paint operator drew and under which clip, read off the stream in order.
struct CPaint
{
    std::string shape;
    std::string clip;
};

// Walks the operators once, carrying the current clip, brush, pen and path counts along, and adds
// an entry at each paint operator from what holds at that point.
std::vector<CPaint> ReadPaints(const QvTest::XlStream& stream)
{
    std::vector<CPaint> paints;
    std::string clip = "none";
    // True from a clip operator until the next paint. That paint is marked "(written)", and later
    // ones under the same clip "(kept)".
    bool clipWritten = false;
    bool brush = true, pen = true;
    int subPaths = 0, lines = 0, curves = 0;
    for (const QvTest::XlOperator& op : stream.operators) {
        const std::string name = QvTest::XlOperatorName(op.op);
        if (name == "BeginPage") {
            clip = "none";
        } else if (name == "SetBrushSource") {
            // Attribute 4 on this operator counts as having no brush, and attribute 5 on
            // SetPenSource as having no pen.
            brush = op.Find(4) == nullptr;
        } else if (name == "SetPenSource") {
            pen = op.Find(5) == nullptr;
        } else if (name == "NewPath") {
            // The counts restart at NewPath and not after a paint, so a path that is used more
            // than once is described in full each time.
            subPaths = lines = curves = 0;
        } else if (name == "SetCursor") {
            ++subPaths;
        } else if (name == "LinePath" || name == "LineRelPath") {
            lines += static_cast<int>(op.Number(77, 1));
        } else if (name == "BezierPath" || name == "BezierRelPath") {
            // A Bézier curve takes three points, so 9 points count as 3 curves.
            curves += static_cast<int>(op.Number(77, 3)) / 3;
        } else if (name == "SetClipToPage") {
            clip = "none";
            clipWritten = true;
        } else if (name == "SetClipRectangle") {
            clip = "rectangle " + Box(op);
            clipWritten = true;
        } else if (name == "SetClipReplace") {
            // The clip is described by the path built so far, so the text must be made here,
            // before the next NewPath clears the counts.
            clip = "even-odd path of " + std::to_string(subPaths) + " sub-paths";
            clipWritten = true;
        } else if (name == "Rectangle" || name == "Ellipse" || name == "PaintPath") {
            std::string shape = name == "PaintPath"
                                    ? "path of " + std::to_string(subPaths) + " sub-paths, " +
                                          std::to_string(lines) + " lines, " +
                                          std::to_string(curves) + " curves"
                                    : name + " " + Box(op);
            shape += brush && pen ? ", filled and stroked" : brush ? ", filled" : ", stroked";
            paints.push_back({shape, clip + (clipWritten ? " (written)" : " (kept)")});
            clipWritten = false;
        }
    }
    return paints;
}

} // namespace

bool ShowPathReport(const std::filesystem::path& out, int width)
{
    std::printf("\nThe sample's vector art (pages 1 and 2) through rendplug.dll, per path call:\n");
    const CKeptJob kept{out, "vector-art-job.prn", "vector art of the sample"};
    const std::optional<QvTest::XlStream> job = PrintSampleJob(u"Vector art", kept, [](HDC dc) {
        bool ok = true;
        for (int page : kVectorPages) {
            // Once a page call fails, `ok` keeps the later ones from running, and the callback's
            // false tells PrintSampleJob that the drawing failed.
            ok = ok && StartPage(dc) > 0;
            if (ok)
                (void)QvSample::DrawSamplePage(dc, page);
            ok = ok && EndPage(dc) > 0;
        }
        return ok;
    });
    if (!job)
        return false;
    const QvTest::XlStream& stream = *job;
    // What this reader does not know (the other writers' operators) ends the report early.
    if (!stream.error.empty())
        std::printf("  (the stream is read up to %s)\n", stream.error.c_str());
    const std::vector<CPaint> paints = ReadPaints(stream);
    // Index of the next paint not yet matched. Calls and paints are paired purely by order, which
    // holds as long as a path call answered TRUE writes one paint operator.
    size_t next = 0;
    int page = 0;
    for (const QvEmu::CPluginCall& call : QvEmu::PluginCalls()) {
        if (call.name == "DrvStartPage")
            std::printf("Page %d\n", ++page);
        if (call.name != "DrvStrokePath" && call.name != "DrvFillPath" &&
            call.name != "DrvStrokeAndFillPath")
            continue;
        // Drops the "Drv" in front, so DrvFillPath shows as FillPath.
        std::string line = "  " + call.name.substr(3) + " -> ";
        // A call not answered TRUE shows its result and uses up no paint, which keeps the later
        // pairs in step. A TRUE call left without a paint shows its plain result as well.
        if (call.result != "TRUE" || next >= paints.size()) {
            line += call.result;
        } else {
            line += paints[next].shape + "; clip " + paints[next].clip;
            ++next;
        }
        // At a width of 80 a longer line keeps 77 characters and gets three dots. The width must
        // be at least 3, or the subtraction goes below zero.
        if (line.size() > static_cast<size_t>(width))
            line = line.substr(0, static_cast<size_t>(width - 3)) + "...";
        std::printf("%s\n", line.c_str());
    }
    // The two counts show whether the pairing can be relied on: if they differ, some call wrote
    // more than one operator or none, and the lines above may be shifted.
    std::printf("%zu paint operators for %zu path calls answered TRUE\n", paints.size(), next);
    return true;
}

} // namespace QvRendhost
