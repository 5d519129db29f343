// The call-trace log's settings dumps at device and document events; the log itself, its
// switches and its lines are in render/base/RmTraceLog.h.
#pragma once

#include <cstdint>

#include "render/base/RmTraceLog.h"

namespace Qvpf {

struct RmPdev;

// A settings dump under its title, when the flags ask for one and, with any category bit set,
// `category` is among them.
void TraceSettingsDump(uint32_t category, const char* title, RmPdev* pdev);
} // namespace Qvpf
