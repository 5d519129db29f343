// Base of constraint-handler decorators: every operation goes to the wrapped handler.
#pragma once

#include "core/interfaces/ICstHandler.h"

namespace Qvpf {

// The wrapped handler is not owned and must outlive the decorator.
class CCstHandler_Override : public ICstHandler
{
public:
    // The pointer must not be null: the forwarding methods dereference it without a test.
    explicit CCstHandler_Override(ICstHandler* wrapped) : m_wrapped(wrapped) {}

    bool CheckArrays(CCstFeaturesInfo& features) override
    {
        return m_wrapped->CheckArrays(features);
    }
    bool CollectFeatures(CCstFeaturesInfo** hidden) override
    {
        return m_wrapped->CollectFeatures(hidden);
    }
    bool CheckArraysEx(const std::string& feature, CCstOptionsInfo& options) override
    {
        return m_wrapped->CheckArraysEx(feature, options);
    }
    bool ResolveChange(const std::string& feature, const std::string& option, CWhyCstInfo& why,
                       bool clearPending) override
    {
        return m_wrapped->ResolveChange(feature, option, why, clearPending);
    }
    bool EvaluateEvent(const std::string& feature, const std::string& option,
                       CWhyCstInfo& why) override
    {
        return m_wrapped->EvaluateEvent(feature, option, why);
    }
    // A subclass that overrides this replaces the wrapped handler's result unless it forwards the
    // call itself; CCstHandler_OutputBin does not forward.
    bool ApplyChange(const std::string& feature, const std::string& option,
                     CFinalSolutionsInfo& finals) override
    {
        return m_wrapped->ApplyChange(feature, option, finals);
    }
    bool OnEvent() override { return m_wrapped->OnEvent(); }
    [[nodiscard]] int32_t GetConstraintAction(const std::string& feature) override
    {
        return m_wrapped->GetConstraintAction(feature);
    }
    // Subclasses can call this for their own lookups, as CCstHandler_OutputBin does in InMacro.
    // The success flag and the list come back exactly as the wrapped handler gives them.
    bool EvaluateMacro(const std::string& macro, const std::string& feature,
                       std::vector<std::string>& options) override
    {
        return m_wrapped->EvaluateMacro(macro, feature, options);
    }
    // Resolved through this decorator's own ResolveChangeQuiet.
    [[nodiscard]] std::unique_ptr<CConstraintAction> CreateActionFor(const std::string& feature,
                                                                     const std::string& option,
                                                                     CWhyCstInfo& why) override;
    // Passes on whatever the wrapped handler returns, so a caller should test for null before
    // using it.
    [[nodiscard]] CCstDMM* GetCstDMM() override { return m_wrapped->GetCstDMM(); }
    [[nodiscard]] bool IsInteractiveAction(int32_t level) const override
    {
        return m_wrapped->IsInteractiveAction(level);
    }
    // Gives subclasses their way to the wrapped handler, since the member is private. Ownership
    // stays where it was.
    [[nodiscard]] virtual ICstHandler* GetWrappedHandler() const { return m_wrapped; }

private:
    // Set once in the constructor and never replaced, so the decorator stays bound to one handler
    // for its whole life.
    ICstHandler* m_wrapped;
};

} // namespace Qvpf
