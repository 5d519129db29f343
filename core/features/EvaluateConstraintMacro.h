// The constraint engine's macro evaluation as the features call it ("@CM_<keyword>" option
// filters).
#pragma once

#include <string>
#include <vector>

namespace Qvpf {

class CDeviceDescription_PlugIn;
class IDeviceModelMgr;

// True with the values of the branch the macro selects under the manager's current settings
// appended to `values`; false, `values` unchanged, when the name denotes no macro of the
// description or it cannot be evaluated. `feature` may be empty.
[[nodiscard]] bool EvaluateConstraintMacro(const CDeviceDescription_PlugIn* description,
                                           IDeviceModelMgr* manager, const std::string& macro,
                                           const std::string& feature,
                                           std::vector<std::string>& values);

// Tests may wrap the engine to observe its evaluations; null restores the engine itself.
using ConstraintMacroEvaluator = bool (*)(const CDeviceDescription_PlugIn* description,
                                          IDeviceModelMgr* manager, const std::string& macro,
                                          const std::string& feature,
                                          std::vector<std::string>& values);
void SetConstraintMacroEvaluator(ConstraintMacroEvaluator evaluator);

} // namespace Qvpf
