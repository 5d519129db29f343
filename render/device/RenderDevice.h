// The render device as the shell enables, resets, measures and frees it.
#pragma once

#include "render/base/RmPdev.h"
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
// Hands a running job from the old record to the new one: 1. 0 with ERROR_INVALID_PARAMETER
// when either is not a valid record; 0 without moving anything when the old record's job was
// aborted or has a logical page open.
[[nodiscard]] int RmResetPdev(RmPdev* old, RmPdev* next);
// Frees the record, what it owns and its private heap.
void FreeRenderPdev(RmPdev* pdev);
// DisablePDEV's end of a record: the record with all it owns, and its hold on the resource DLL.
void ReleaseRenderPdev(RmPdev* pdev);
// The settings-driven part of enable: magic words, colour kind, hot settings, work buffer,
// paper, copies, font substitution table, resolution and the direct-fax flag. 1 or 0.
[[nodiscard]] int InitRenderPdev(RmPdev* pdev);
// The device-information block: capabilities, default fonts, font count and palette; at most
// `size` bytes are copied. 1 or 0.
[[nodiscard]] int FillDevInfo(RmPdev* pdev, ULONG size, DEVINFO* devInfo);
// Closes the job output of the record's document: 0.
int CloseRenderJob(RmPdev* pdev);
// The hot settings refilled from their template at the next use.
void ReloadHotSettings(RmPdev* pdev);

// The printable and paper sizes of the OEM PDEV's settings in device pixels: 1; 0 when they
// cannot be computed. Worked out on a short-lived record that holds no resource DLL and no
// fonts.
[[nodiscard]] int GetSurfaceSize(HANDLE engine, HANDLE printer, COemPDEVUni* oemPdev,
                                 LONG* printableWidth, LONG* printableHeight, SIZEL* paper);

} // namespace Qvpf
