// The core driver's own private part of a DEVMODE, the first of its driver-extra bytes.
#pragma once

#include <cstdint>
#include <span>

#include "platform/WinTypes.h"

namespace Qvpf {

// The core driver's private part's size as its size word gives it: the 16-bit value at offset 114
// of the driver-extra bytes for the PostScript core (when there are at least 117), at offset 8 for
// Unidrv (at least 11); 0 otherwise. The size itself is not checked against the bytes.
[[nodiscard]] uint32_t CoreDriverPartSize(std::span<const BYTE> driverExtra, bool postScript);

} // namespace Qvpf
