// The page around the writers' operators.
#include "tests/render/XlFramePage.h"

#include "render/module/RmPdev.h"
#include "render/xl/XlEncoders.h"
#include "render/xl/XlOutputSink.h"
#include "render/xl/XlStateCache.h"

namespace QvTest {

using namespace Qvpf;

// Writes the PCL XL operators that open a session and a page, and those that close them again, to
// the device's output sink. The drawing operators go between the two calls. Both return 0 when
// every write succeeded and -1 otherwise.
int BeginXlFramePage(RmPdev* p, uint16_t dpi)
{
    static constexpr char kHeader[] = ") HP-PCL XL;2;1;Qvpf test frame\r\n";
    if (p == nullptr)
        return -1;
    // The chain keeps the stream in order, with attributes ahead of the operator that uses them,
    // and stops at the first write that fails. The header goes out without its closing zero.
    const bool ok =
        WriteSinkBlock(p->outputSink, sizeof(kHeader) - 1, kHeader) == sizeof(kHeader) - 1 &&
        WriteXlUByteAttr(p, 0, 134) == 0 &&                                // Measure eInch
        WriteXlUInt16Xy(p, dpi, dpi) == 0 && WriteXlAttrId(p, 137) == 0 && // UnitsPerMeasure
        WriteXlUByteAttr(p, 0, 143) == 0 && // ErrorReport eNoReporting
        WriteXlByte(p, 0x41) == 0 &&        // BeginSession
        WriteXlUByteAttr(p, 0, 136) == 0 && // SourceType eDefaultDataSource
        WriteXlUByteAttr(p, 1, 130) == 0 && // DataOrg eBinaryLowByteFirst
        WriteXlByte(p, 0x48) == 0 &&        // OpenDataSource
        WriteXlUByteAttr(p, 0, 40) == 0 &&  // Orientation ePortraitOrientation
        WriteXlUByteAttr(p, 2, 37) == 0 &&  // MediaSize eA4Paper
        WriteXlByte(p, 0x43) == 0;          // BeginPage
    p->layout.resolutionX = dpi;
    p->layout.resolutionY = dpi;
    // The division rounds down: at 600 dpi, 2100 * 600 / 254 gives 4960 and 2970 * 600 / 254 gives
    // 7015.
    p->layout.sheetWidth = static_cast<int32_t>(2100LL * dpi / 254);
    p->layout.sheetHeight = static_cast<int32_t>(2970LL * dpi / 254);
    (void)ResetXlStateCache(p);
    return ok ? 0 : -1;
}

int EndXlFramePage(RmPdev* p)
{
    // EndPage, CloseDataSource, EndSession.
    return WriteXlByte(p, 0x44) == 0 && WriteXlByte(p, 0x49) == 0 && WriteXlByte(p, 0x42) == 0 ? 0
                                                                                               : -1;
}

} // namespace QvTest
