// EnablePDEV's and GetPDEVAdjustment's builders of the OEM PDEV: the one parked on the thread
// between them, the model set up and the render PDEV enabled.
#pragma once

#include <cstdint>

#include "platform/WinDdi.h"
#include "platform/WinOemUni.h"
#include "platform/WinTypes.h"

namespace Qvpf {

class COemPDEVUni;

// The last surface sizes computed for GetPDEVAdjustment, in device pixels; cleared at the end
// of every EnablePDEV.
struct SurfaceAdjustCache
{
    uint32_t valid = 0;
    int32_t printableWidth = 0;
    int32_t printableHeight = 0;
    int32_t paperWidth = 0;
    int32_t paperHeight = 0;
};

// EnablePDEV's builder: the OEM PDEV parked by GetPDEVAdjustment on this thread, else a new one,
// set up and with its render PDEV (null when the render enable failed, which does not fail the
// call). Null for a null device object or when no OEM PDEV can be made.
[[nodiscard]] COemPDEVUni* EnableOemPdev(PDEVOBJ devobj, PWSTR printerName, ULONG patternCount,
                                         HSURF* patterns, ULONG gdiInfoSize, GDIINFO* gdiInfo,
                                         ULONG devInfoSize, DEVINFO* devInfo,
                                         IPrintCoreHelperUni* coreHelper,
                                         SurfaceAdjustCache& cache);

// The surface sizes for GetPDEVAdjustment: 1 with the printable size and the paper size in
// device pixels, else 0. An OEM PDEV made here is parked on this thread for EnablePDEV.
[[nodiscard]] int GetSurfaceAdjustment(PDEVOBJ devobj, HANDLE engine, HANDLE printer,
                                       IPrintCoreHelperUni* coreHelper, LONG* printableWidth,
                                       LONG* printableHeight, SIZEL* paper,
                                       SurfaceAdjustCache& cache);

// Deletes an OEM PDEV parked on this thread and clears the slot.
void DropParkedOemPdev();

} // namespace Qvpf
