// Resetting the features of one part of the user-interface layout to their defaults.
#pragma once

#include <cstdint>
#include <string>

namespace Qvpf {

class IDataMgr;

// Sets every feature below the layout node's children (not the node's own) to its
// DefaultOption, depth first. Always true; a name the layout does not know raises the layout
// handler's error. Each node is visited once, and no deeper than kMaxResetDepth levels.
inline constexpr int32_t kMaxResetDepth = 64;
bool ResetNodeFeaturesToDefault(IDataMgr& data, const std::string& node);

} // namespace Qvpf
