// Brush realization (DrvRealizeBrush): the engine's brush description into the device brush
// record the PCL XL brush writer reads.
#pragma once

#include "render/base/RmRealizedBrush.h"

#include "platform/WinDdi.h"

namespace Qvpf {

// 1 with the record made and the brush pointing to it; 0 for no brush, target, pattern or
// translation or no valid render device (ERROR_INVALID_PARAMETER), a pattern format other than
// 1 to 6 bits-per-pixel codes or rows the pattern does not hold (no error code), or no memory.
BOOL RealizeDeviceBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask,
                        XLATEOBJ* xlate, ULONG hatch);

} // namespace Qvpf
