// The page around the writers' operators.
#include "tools/testkit/XlFramePage.h"

#include "render/base/RmPdev.h"
#include "render/xl/XlEncoders.h"
#include "render/xl/XlOutputSink.h"
#include "render/xl/XlStateCache.h"

namespace QvTest {

using namespace Qvpf;

// Opens an A4 page in a PCL XL stream, for operators that other writers produce, and closes it
// again in reverse order: page, data source, session. Each attribute goes out before the operator
// that consumes it, and the && chains stop at the first failed write, returning -1. Drawing
// belongs between the two calls, on the same device.
int BeginXlFramePage(RmPdev* p, uint16_t dpi)
{
    // The size less 1 keeps the terminating NUL out of the stream.
    static constexpr char kHeader[] = ") HP-PCL XL;2;1;Qvpf test frame\r\n";
    if (p == nullptr)
        return -1;
    const bool ok =
        WriteSinkBlock(p->outputSink.get(), sizeof(kHeader) - 1, kHeader) == sizeof(kHeader) - 1 &&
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
    // Runs even after a failed write and replaces whatever layout the device held, so a caller
    // wanting four cells must assign that layout after this call.
    p->layout = FrameLayout(dpi, 1);
    (void)ResetXlStateCache(p);
    return ok ? 0 : -1;
}

RmLayoutState FrameLayout(uint16_t dpi, uint16_t cells)
{
    RmLayoutState l;
    PageGeometry a4;
    a4.paperSizeId = 9;
    // Tenths of a millimetre: 210 by 297 mm, with no margins.
    a4.paperWidth = a4.printableWidth = 2100;
    a4.paperHeight = a4.printableHeight = 2970;
    l.logicalPage = l.physicalPage = a4;
    l.resolutionX = l.resolutionY = dpi;
    l.zoomPercent = 100;
    l.scaleX = l.scaleY = 10000;
    l.nupCells = cells;
    l.nupColumns = l.nupRows = cells == 4 ? 2 : 1;
    l.nupOrder = 3; // across, then down, from the top left
    return l;
}

int EndXlFramePage(RmPdev* p)
{
    // EndPage, CloseDataSource, EndSession.
    return WriteXlByte(p, 0x44) == 0 && WriteXlByte(p, 0x49) == 0 && WriteXlByte(p, 0x42) == 0 ? 0
                                                                                               : -1;
}

} // namespace QvTest
