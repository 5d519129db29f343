// The process-wide kind of core driver the shared code runs under.
#pragma once

#include <cstdint>

namespace Qvpf {

// Values of IsPostScriptCore.
inline constexpr int32_t kUnidrvCore = 0;
inline constexpr int32_t kPostScriptCore = 1;
inline constexpr int32_t kCoreNotKnown = 2; // no plug-in shell has published a core helper yet

// kCoreNotKnown at start; a plug-in shell sets it when it obtains the core driver's helper
// interface. Safe to read and set from any thread.
[[nodiscard]] int32_t IsPostScriptCore();
void SetIsPostScriptCore(int32_t kind);

} // namespace Qvpf
