// The render device as the shell enables, resets, measures and frees it.
#pragma once

#include "render/module/RmPdev.h"
#include "platform/WinDdi.h"
#include "platform/WinGdi.h"
#include "platform/WinTypes.h"

namespace Qvpf {

class COemPDEVUni;

// The render PDEV of a device, or null when it cannot be made; the shell goes on without one
// and every render entry point then finds none.
[[nodiscard]] RmPdev* RmEnablePdev(DEVMODEW* devmode, ULONG patternCount, HSURF* patterns,
                                   ULONG gdiInfoSize, GDIINFO* gdiInfo, ULONG devInfoSize,
                                   DEVINFO* devInfo, HANDLE engine, LPCWSTR printerName,
                                   HANDLE printer, COemPDEVUni* oemPdev);
// Hands a running job from the old record to the new one: 1; 0 with ERROR_INVALID_PARAMETER
// when either is not a valid record.
[[nodiscard]] int RmResetPdev(RmPdev* old, RmPdev* next);
// Frees the record and its private heap.
void FreeRenderPdev(RmPdev* pdev);
// Closes the job output of the record's document: 0.
int CloseRenderJob(RmPdev* pdev);
// The hot settings refilled from their template at the next use.
void ReloadHotSettings(RmPdev* pdev);

// The printable and paper sizes of the OEM PDEV's settings in device pixels: 1; 0 when they
// cannot be computed.
[[nodiscard]] int GetSurfaceSize(HANDLE engine, HANDLE printer, COemPDEVUni* oemPdev,
                                 LONG* printableWidth, LONG* printableHeight, SIZEL* paper);

} // namespace Qvpf
