// The one boundary guard of the plug-ins' COM methods, exports and hooks (from the platform layer,
// whose own COM objects use it too).
#pragma once

#include "platform/base/BoundaryGuard.h"

namespace Qvpf {

using QvPlatform::GuardBool;
using QvPlatform::GuardHr;
using QvPlatform::GuardResult;

} // namespace Qvpf
