// The customisation locks the constraint engine respects: a feature whose "*CustomizeFlag:" is
// NotChange keeps its DefaultOption.
#pragma once

#include <string>

namespace Qvpf {

class IDeviceModelMgr;

[[nodiscard]] bool IsNotChangeable(IDeviceModelMgr& manager, const std::string& feature);
// Locked, and the option is the customised default.
[[nodiscard]] bool IsLockedToOption(IDeviceModelMgr& manager, const std::string& feature,
                                    const std::string& option);

} // namespace Qvpf
