// The escapes of applications that know the driver (0x1071 to 0x1086).
#pragma once

#include "platform/WinDdi.h"

namespace Qvpf {

struct RmPdev;

// With query set, whether the escape is available now. Results: 1 success, 0 not available,
// 0xFFFFFFFF to 0xFFFFFFFA the application escapes' errors.
ULONG RmPescEscape(RmPdev* pdev, ULONG code, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut,
                   bool query);

} // namespace Qvpf
