// Macro targets: a target whose expression names a constraint macro of the description, a
// decision tree of "*Switch:", "*Case:" and "*Return:" entries that yields an option expression.
#pragma once

#include "core/constraints/CTarget.h"
#include "core/description/DxdNodeRef.h"

namespace Qvpf {

// "*Switch:" within "*Case:" deeper than this fails the macro.
inline constexpr uint32_t kMaxSwitchNesting = 64;

// Kind 1. The macro name is the parsed expression without its '@'. Nothing is cached: the macro
// is walked at every evaluation. A macro that reaches itself fails.
class CTarget_Macro : public CTarget
{
public:
    // The result target's answer, negation applied; false (not negated) when the macro or a result
    // cannot be found.
    bool IsMatch(const std::string& option) override;
    // The subject and value of the macro's first switch.
    bool GetSwitchSubject(std::string& subject, std::string& value) override;
    // The result target applied to the list, then AddSameAsPaperSize; false, list unchanged, when
    // the macro or a result cannot be found.
    bool CollectOptions(OptionList& list) override;

    // What the "@CM_" option filters and macro solutions call.
    virtual bool EvaluateOptions(OptionList& list);
    virtual bool FindMacro(DxdNodeRef& macro);
    // The result entry reached from a macro or case entry.
    virtual bool ResolveMacro(const DxdNodeRef& node, DxdNodeRef& result, uint32_t depth = 0);
    virtual bool FindCase(const DxdNodeRef& switchNode, DxdNodeRef& caseNode);
    virtual bool EvaluateSwitch(const DxdNodeRef& switchNode, std::string& subject,
                                std::string& value);

private:
    // The result target of the macro, made from the result entry; null when none is reached.
    [[nodiscard]] std::unique_ptr<CTarget> ResolveResult();
    [[nodiscard]] bool ReachesItself() const;
};

} // namespace Qvpf
