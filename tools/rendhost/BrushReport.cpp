// rendhost's brush report.
#include "tools/rendhost/BrushReport.h"

#include <cstdio>
#include <string>

#include "render/base/RmPdev.h"
#include "render/color/ColorEngine.h"
#include "render/graphics/RmBrush.h"
#include "render/settings/RmSettings.h"
#include "render/xl/XlGeometry.h"
#include "render/xl/XlOutputSink.h"
#include "render/xl/XlStateCache.h"
#include "tests/render/CoreAnswers.h"
#include "platform/WinFile.h"
#include "tools/rendhost/ReportFiles.h"
#include "tools/testkit/XlReader.h"

namespace QvRendhost {
namespace {

using namespace Qvpf;

// Builds a bare device structure, realizes a two-colour hatch by hand and sends one box through
// the same brush, pen and rectangle calls that write PCL XL. The result goes to a file, which is
// closed, read back and printed as decoded operators. Set-up order matters: the settings are
// cached from the device model first, then the colour engine, the state cache and the output sink
// are made, and the brush comes last.
constexpr char16_t kFillFile[] = u"C:\\Jobs\\hatch-fill.pxl";

} // namespace

bool ShowHatchFill()
{
    std::printf(
        "\nA cross-hatched box (blue lines on white, opaque) through SetupBrush, decoded:\n");
    RmPdev pdev;
    // Both marks take the same value, one of them the closing mark.
    pdev.magic = pdev.closingMagic = kRmPdevMagic;
    QvTest::CCoreAnswers core;
    // 600 dpi with patterns at 300 dpi: a hatch lands one to one on the page.
    core.ints = {{20, 600}, {348, 300}, {386, 0}};
    pdev.deviceModel = &core;
    CacheRmSettings(&pdev, false);
    RmColorEngine* engine = nullptr;
    if (CreateColorEngine(&engine, &pdev, &core, nullptr, nullptr) != 0)
        return false;
    // From here pdev owns the engine, so the later returns need no clean-up of their own.
    pdev.colorEngine.reset(engine);
    (void)ResetXlStateCache(&pdev);
    (void)CreateDirectoryW(u"C:\\Jobs", nullptr);
    pdev.outputSink.reset(CreateXlOutputSink(nullptr));
    if (pdev.outputSink == nullptr || OpenSinkFile(pdev.outputSink.get(), kFillFile) != 0)
        return false;

    // The engine's record of a cross hatch: entry 0 the background, entry 1 the lines.
    struct
    {
        RmRealizedBrush header{0, 0, 0, 0, 2, sizeof(RmRealizedBrush), 4, {}};
        // The table follows the header, whose fields carry the entry count 2 and the header's
        // size. The lines are blue with 0x0000FF, so blue is the low byte here, unlike in a
        // COLORREF.
        uint32_t table[2] = {0xFFFFFF, 0x0000FF};
    } record;
    // The brush points at `record`, which must live until SetupBrush is done.
    BRUSHOBJ brush{kBrushNotSolid, &record, 0};
    // Both bytes are 0xF0, the raster operation that copies the pattern and ignores what lies
    // beneath.
    const uint32_t rop = 0xF0F0;
    // The && chain keeps the order, brush and pen before the shape, and stops at the first
    // failure.
    const bool ok = SetupBrush(&pdev, kBrushRoleBrush, nullptr, &brush, &rop) == 1 &&
                    WriteXlNullPen(&pdev) == 0 &&
                    WriteXlRectangle(&pdev, 600, 600, 1800, 1200) == 0 &&
                    CloseSinkFile(pdev.outputSink.get()) == 0;
    // The sink is released before the file is read back, and on failure too.
    pdev.outputSink.reset();
    if (!ok) {
        std::printf("  the fill could not be written\n");
        return false;
    }
    const QvTest::XlStream stream = QvTest::ReadXlStream(ReadWholeFile(kFillFile));
    // Rows advance by 4 bytes, so a line of eight spans 32: it opens at offsets 0, 32 and so on
    // and ends at 28, 60 or the last row.
    for (const QvTest::XlOperator& op : stream.operators) {
        std::printf("  %s\n", QvTest::FormatXlOperator(op).c_str());
        // The pattern's rows, eight to a line: the first two bytes of each 4-byte row.
        if (QvTest::XlOperatorName(op.op) == "ReadRastPattern")
            for (size_t row = 0; row + 1 < op.data.size(); row += 4)
                std::printf("%s%02X%02X%s", row % 32 == 0 ? "    rows " : "", op.data[row],
                            op.data[row + 1],
                            row % 32 == 28 || row + 4 >= op.data.size() ? "\n" : " ");
    }
    // Operators decoded before the error have already been printed, which shows how far the stream
    // could be read.
    if (!stream.error.empty())
        std::printf("  the stream cannot be read: %s\n", stream.error.c_str());
    return stream.error.empty();
}

} // namespace QvRendhost
