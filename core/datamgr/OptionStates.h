// What the constraints and the option lists make of an option now, asked through the data
// manager.
#pragma once

#include <string>

namespace Qvpf {

class IDataMgr;

// True when a constraint currently marks the option (action 5, MARKED); false when the check
// fails or marks it otherwise.
[[nodiscard]] bool IsOptionMarked(IDataMgr& data, const std::string& feature,
                                  const std::string& option);
// IsOptionMarked of the current option; false when it cannot be read.
[[nodiscard]] bool IsCurrentOptionMarked(IDataMgr& data, const std::string& feature);
// True when the feature's current option is one of its plain option list.
[[nodiscard]] bool IsCurrentOptionSelectable(IDataMgr& data, const std::string& feature);

} // namespace Qvpf
