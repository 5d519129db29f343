// The constraint engine's evaluation of a named macro: the one evaluation behind the handler's
// macros, the features' "@CM_<keyword>" option filters and the manager's '@' description values.
#pragma once

#include <string>
#include <vector>

namespace Qvpf {

class CCstDMM;
class CDXDAccess;
class CDeviceDescription_PlugIn;
class IDeviceModelMgr;

// A switch on "$keyword" reads a description value, which the manager may itself answer through
// a macro: evaluations nest no deeper than this on one thread.
inline constexpr int kMaxNestedMacroEvaluations = 8;

// Builds a target from the macro name ("@" and the name) for the feature (may be empty); when it
// is a macro of the description, evaluates it under the facade's current settings and appends
// the options of the branch it selects: true. False, `values` unchanged, when the name denotes no
// macro, it cannot be evaluated, or evaluations nest too deep (which fails every evaluation
// around this one on the thread too: their rules then hold, CTarget::HoldsPastLimit).
[[nodiscard]] bool EvaluateConstraintMacro(const CDXDAccess* accessor, CCstDMM* facade,
                                           const std::string& macro, const std::string& feature,
                                           std::vector<std::string>& values);

// The same over a short-lived accessor of the description and facade of the manager; false when
// either is null.
[[nodiscard]] bool EvaluateConstraintMacro(const CDeviceDescription_PlugIn* description,
                                           IDeviceModelMgr* manager, const std::string& macro,
                                           const std::string& feature,
                                           std::vector<std::string>& values);

} // namespace Qvpf
