// The constraint engine's evaluation of a named macro, as the features' "@CM_<keyword>" option
// filters and the manager's '@' description values ask for it.
#pragma once

#include <string>
#include <vector>

namespace Qvpf {

class CDeviceDescription_PlugIn;
class IDeviceModelMgr;

// Builds a target from the macro name ("@" and the name) for the feature (may be empty); when it
// is a macro of the description, evaluates it under the manager's current settings and appends
// the options of the branch it selects: true. False, `values` unchanged, when the name denotes no
// macro, it cannot be evaluated, or evaluations nest (through '@' description values) too deep.
[[nodiscard]] bool EvaluateCstMacro(const CDeviceDescription_PlugIn* description,
                                    IDeviceModelMgr* manager, const std::string& macro,
                                    const std::string& feature, std::vector<std::string>& values);

} // namespace Qvpf
