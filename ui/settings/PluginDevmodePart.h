// Where the core driver's private part of a DEVMODE ends and the plug-in's part begins, read only
// from inside the DEVMODE's own bytes.
#pragma once

#include <cstdint>
#include <span>

#include "platform/WinTypes.h"

namespace Qvpf {

// The core driver's private part's size as its size word gives it: the 16-bit value at offset 114
// of the driver-extra bytes for the PostScript core (when there are at least 117), at offset 8 for
// Unidrv (at least 11); 0 otherwise, or when the DEVMODE's sizes do not fit its bytes.
[[nodiscard]] uint32_t CoreDevmodePartSize(std::span<const BYTE> devmode, bool postScript);

// The plug-in's part behind a core part of `coreSize` bytes: its size word and signature lie
// inside the driver-extra bytes and so does the size it gives. Empty otherwise.
[[nodiscard]] std::span<BYTE> LocatePluginDevmodePart(std::span<BYTE> devmode, uint32_t coreSize);

} // namespace Qvpf
