// The one form of a process-wide object that outlives exit handlers (from the platform layer,
// whose machine state is built the same way).
#pragma once

#include "platform/base/NoDestructor.h"

namespace Qvpf {

using QvPlatform::kSetUp;
using QvPlatform::NoDestructor;

} // namespace Qvpf
