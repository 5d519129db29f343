// A constraint handler that refuses everything but macros; a test says what its macros answer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/constraints/CConstraintAction.h"
#include "core/interfaces/ICstHandler.h"

namespace QvTest {

// Each override gives a fixed answer, false, zero or null, and touches none of its arguments, so
// whatever the caller passes in comes back unchanged. The class keeps no state, which leaves the
// calls free to come in any order and lets one handler serve several callers.
class CMacroOnlyCstHandler : public Qvpf::ICstHandler
{
public:
    bool CheckArrays(Qvpf::CCstFeaturesInfo&) override { return false; }
    // The caller's pointer is not written here, so it has to hold a defined value before the call.
    bool CollectFeatures(Qvpf::CCstFeaturesInfo**) override { return false; }
    bool CheckArraysEx(const std::string&, Qvpf::CCstOptionsInfo&) override { return false; }
    bool ResolveChange(const std::string&, const std::string&, Qvpf::CWhyCstInfo&, bool) override
    {
        return false;
    }
    bool EvaluateEvent(const std::string&, const std::string&, Qvpf::CWhyCstInfo&) override
    {
        return false;
    }
    bool ApplyChange(const std::string&, const std::string&, Qvpf::CFinalSolutionsInfo&) override
    {
        return false;
    }
    bool OnEvent() override { return false; }
    int32_t GetConstraintAction(const std::string&) override { return 0; }
    // The empty pointer stands for no action, whichever pair is asked about; test it before use.
    std::unique_ptr<Qvpf::CConstraintAction> CreateActionFor(const std::string&, const std::string&,
                                                             Qvpf::CWhyCstInfo&) override
    {
        return nullptr;
    }
    Qvpf::CCstDMM* GetCstDMM() override { return nullptr; }
    bool IsInteractiveAction(int32_t) const override { return false; }
};

} // namespace QvTest
