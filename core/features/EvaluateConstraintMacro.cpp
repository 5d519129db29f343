// The macro evaluation seam: no macro until the constraint engine answers.
#include "core/features/EvaluateConstraintMacro.h"

#include <atomic>

namespace Qvpf {

namespace {

std::atomic<ConstraintMacroEvaluator> g_evaluator{nullptr};

} // namespace

bool EvaluateConstraintMacro(const CDeviceDescription_PlugIn* description, IDeviceModelMgr* manager,
                             const std::string& macro, const std::string& feature,
                             std::vector<std::string>& values)
{
    const ConstraintMacroEvaluator evaluator = g_evaluator.load();
    return evaluator != nullptr && evaluator(description, manager, macro, feature, values);
}

void SetConstraintMacroEvaluator(ConstraintMacroEvaluator evaluator)
{
    g_evaluator.store(evaluator);
}

} // namespace Qvpf
