// The features' way to the constraint engine's macro evaluation.
#include "core/features/EvaluateConstraintMacro.h"

#include <atomic>

#include "core/constraints/EvaluateCstMacro.h"

namespace Qvpf {

namespace {

// Forwards macro evaluation to the constraint engine unless a replacement function has been set
// here. The pointer is shared by the whole process, so a replacement serves all callers until null
// is stored.
std::atomic<ConstraintMacroEvaluator> g_evaluator{nullptr};

} // namespace

bool EvaluateConstraintMacro(const CDeviceDescription_PlugIn* description, IDeviceModelMgr* manager,
                             const std::string& macro, const std::string& feature,
                             std::vector<std::string>& values)
{
    // Loaded once, so the pointer tested is the pointer called even if another thread changes it
    // in between.
    const ConstraintMacroEvaluator evaluator = g_evaluator.load();
    if (evaluator != nullptr)
        return evaluator(description, manager, macro, feature, values);
    return EvaluateCstMacro(description, manager, macro, feature, values);
}

void SetConstraintMacroEvaluator(ConstraintMacroEvaluator evaluator)
{
    g_evaluator.store(evaluator);
}

} // namespace Qvpf
