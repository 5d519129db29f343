// The render device's enable, reset and disable. The device data, the render settings and the
// paper set-up that a render PDEV is built from come with the job stream; until then no record
// is made, and the shell's callers take their paths without one.
#include "render/shell/RenderDevice.h"

#include "platform/WinMemory.h"

namespace Qvpf {

RmPdev* RmEnablePdev(DEVMODEW*, ULONG, HSURF*, ULONG, GDIINFO*, ULONG, DEVINFO*, HANDLE, LPCWSTR,
                     HANDLE, COemPDEVUni*)
{
    return nullptr;
}

int RmResetPdev(RmPdev* old, RmPdev* next)
{
    if (!IsValidRmPdev(old) || !IsValidRmPdev(next)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Without an open document the reset is a plain swap of records.
    return 1;
}

void FreeRenderPdev(RmPdev* pdev)
{
    if (pdev != nullptr && pdev->heap != nullptr)
        HeapDestroy(pdev->heap);
}

int CloseRenderJob(RmPdev*)
{
    return 0;
}

void ReloadHotSettings(RmPdev* pdev)
{
    if (pdev != nullptr)
        pdev->shellFlags &= ~kShellHotSettingsCached;
}

int GetSurfaceSize(HANDLE, HANDLE, COemPDEVUni*, LONG*, LONG*, SIZEL*)
{
    return 0;
}

} // namespace Qvpf
