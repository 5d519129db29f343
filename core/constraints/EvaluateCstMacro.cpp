// Evaluation of one named constraint macro over a short-lived facade.
#include "core/constraints/EvaluateCstMacro.h"

#include "core/constraints/CCstDMM.h"
#include "core/constraints/CTarget_Macro.h"
#include "core/description/CDXDAccess.h"

namespace Qvpf {

namespace {

// A switch on "$keyword" reads a description value, which the manager may itself answer through
// a macro: this bounds that loop.
constexpr int kMaxNestedEvaluations = 8;
thread_local int t_evaluations = 0;

} // namespace

bool EvaluateCstMacro(const CDeviceDescription_PlugIn* description, IDeviceModelMgr* manager,
                      const std::string& macro, const std::string& feature,
                      std::vector<std::string>& values)
{
    if (description == nullptr || manager == nullptr || t_evaluations >= kMaxNestedEvaluations)
        return false;
    struct Nesting
    {
        Nesting() { ++t_evaluations; }
        ~Nesting() { --t_evaluations; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;
    } nesting;

    const CDXDAccess accessor(description);
    CCstDMM facade(manager);
    const std::unique_ptr<CTarget> target = CTarget::Create(feature, macro, &accessor, &facade);
    auto* macroTarget = dynamic_cast<CTarget_Macro*>(target.get());
    if (macroTarget == nullptr)
        return false;
    std::vector<std::string> found;
    if (!macroTarget->EvaluateOptions(found))
        return false;
    values.insert(values.end(), found.begin(), found.end());
    return true;
}

} // namespace Qvpf
