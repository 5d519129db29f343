// Evaluation of one named constraint macro, bounded in its nesting.
#include "core/constraints/EvaluateConstraintMacro.h"

#include <string>

#include "core/constraints/CCstDMM.h"
#include "core/constraints/CTarget_Macro.h"
#include "core/description/CDXDAccess.h"

namespace Qvpf {

namespace {

// In the module's static TLS (see CDriverInfo.cpp).
[[gnu::tls_model("initial-exec")]] thread_local int t_evaluations = 0;

} // namespace

bool EvaluateConstraintMacro(const CDXDAccess* accessor, CCstDMM* facade, const std::string& macro,
                             const std::string& feature, std::vector<std::string>& values)
{
    // Refused past the nesting bound: the evaluations around this one fail with it, so that a
    // rule among them holds rather than being lifted.
    if (t_evaluations >= kMaxNestedMacroEvaluations) {
        NoteEvaluationLimitHit();
        LogEvaluationLimitOnce("macro evaluations nest deeper than " +
                               std::to_string(kMaxNestedMacroEvaluations) + " at " + macro);
        return false;
    }
    struct Nesting
    {
        Nesting() { ++t_evaluations; }
        ~Nesting() { --t_evaluations; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;
    } nesting;

    const std::unique_ptr<CTarget> target = CTarget::Create(feature, macro, accessor, facade);
    auto* macroTarget = dynamic_cast<CTarget_Macro*>(target.get());
    if (macroTarget == nullptr)
        return false;
    std::vector<std::string> found;
    if (!macroTarget->EvaluateOptions(found))
        return false;
    values.insert(values.end(), found.begin(), found.end());
    return true;
}

bool EvaluateConstraintMacro(const CDeviceDescription_PlugIn* description, IDeviceModelMgr* manager,
                             const std::string& macro, const std::string& feature,
                             std::vector<std::string>& values)
{
    if (description == nullptr || manager == nullptr)
        return false;
    const CDXDAccess accessor(description);
    CCstDMM facade(manager);
    return EvaluateConstraintMacro(&accessor, &facade, macro, feature, values);
}

} // namespace Qvpf
