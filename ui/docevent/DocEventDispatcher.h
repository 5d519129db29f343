// The one entry of every document event: which events the plug-in wants, one document-event
// object per printer handle from CREATEDCPRE to DELETEDC, and every other event handed to it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/WinPrintCore.h"
#include "platform/WinTypes.h"

namespace Qvpf {

class CDocEvent;

// Driver kinds the plug-in object passes: 1 PostScript core, 3 Unidrv core.
inline constexpr int32_t kDocEventKindPostScript = 1;
inline constexpr int32_t kDocEventKindUnidrv = 3;

// The events in the filter table and the answer's most entries.
inline constexpr size_t kDocEventFilterMax = 9;

// 1, 0 or -1, the document-event results.
int32_t DispatchDocumentEvent(HANDLE printer, HDC dc, int event, ULONG inSize, PVOID in,
                              ULONG outSize, PVOID out, IPrintCoreHelper* coreHelper,
                              int32_t driverKind);

// The module an object's load reference holds (the plug-in's own); set at load.
void SetDocEventModule(HMODULE module);
// At unload: the map's entries go; their objects are left.
void ReleaseDocEventMap();

// Tests and host programs: the object of a printer handle (null without one) and the count.
[[nodiscard]] CDocEvent* FindDocEventObject(HANDLE printer);
[[nodiscard]] size_t DocEventObjectCount();

} // namespace Qvpf
