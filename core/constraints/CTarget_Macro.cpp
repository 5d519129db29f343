// Macro targets: walking a constraint macro's switch tree to its result.
#include "core/constraints/CTarget_Macro.h"

#include "core/constraints/CCstDMM.h"
#include "core/constraints/CMacroSwitchMap.h"
#include "core/constraints/internal/CstText.h"
#include "core/description/CDXDAccess.h"
#include "platform/WinTypes.h"

namespace Qvpf {

// Decides a macro target by walking the macro's switches down to a return entry, then building a
// child target from that entry's text and passing the question on to it. IsMatch and
// CollectOptions both go through ResolveResult, which finds the macro and lets ResolveMacro and
// FindCase recurse through the tree. GetSwitchSubject stops at the first switch and picks no case.
// Each of the three calls BeginEvaluation before creating children and checks EvaluationFailed
// before its answer counts.
bool CTarget_Macro::IsMatch(const std::string& option)
{
    BeginEvaluation();
    const std::unique_ptr<CTarget> result = ResolveResult();
    // Without a result the answer is false and negation is not applied, unless a limit was met,
    // which makes a top-level match hold.
    if (!result)
        return EvaluationFailed() && HoldsPastLimit();
    const bool matches = result->IsMatch(option);
    if (EvaluationFailed())
        return HoldsPastLimit();
    return matches != m_negated;
}

bool CTarget_Macro::GetSwitchSubject(std::string& subject, std::string& value)
{
    BeginEvaluation();
    DxdNodeRef macro;
    DxdNodeRef first;
    if (m_accessor == nullptr || ReachesItself() || !FindMacro(macro) ||
        !m_accessor->FindNthNode(&macro, "*Switch:", 0, first))
        return false;
    return EvaluateSwitch(first, subject, value) && !EvaluationFailed();
}

bool CTarget_Macro::CollectOptions(OptionList& list)
{
    BeginEvaluation();
    const std::unique_ptr<CTarget> result = ResolveResult();
    if (!result)
        return false;
    // Works on a copy, since a limit may show only after the result target has changed the list;
    // the caller's list then stays as it was.
    OptionList merged = list;
    result->ApplyToList(merged);
    if (EvaluationFailed())
        return false;
    list = std::move(merged);
    AddSameAsPaperSize(list);
    return true;
}

bool CTarget_Macro::EvaluateOptions(OptionList& list)
{
    return CollectOptions(list);
}

bool CTarget_Macro::FindMacro(DxdNodeRef& macro)
{
    // Also guards substr(1), which throws on an empty string.
    if (m_accessor == nullptr || m_expression.empty())
        return false;
    const std::string name = m_expression.substr(1);
    return m_accessor->FindNode(nullptr, "*ConstraintMacro:", name, macro) ||
           m_accessor->FindNode(nullptr, "*Macro:", name, macro);
}

bool CTarget_Macro::ResolveMacro(const DxdNodeRef& node, DxdNodeRef& result, uint32_t depth)
{
    if (depth > kMaxSwitchNesting) {
        MarkLimitHit();
        return false;
    }
    CMacroSwitchMap* const record = m_facade != nullptr ? m_facade->GetMacroSwitchMap() : nullptr;
    DxdNodeRef switchNode;
    for (uint32_t i = 0; m_accessor->FindNthNode(&node, "*Switch:", i, switchNode); ++i) {
        // The recorder gets each switch reached, matched or not, with an empty value when it
        // cannot be evaluated. FindCase evaluates the switch again for itself.
        if (record != nullptr) {
            std::string subject;
            std::string value;
            if (!EvaluateSwitch(switchNode, subject, value))
                value.clear();
            (void)record->Set(subject, value);
        }
        // A matching case whose subtree yields no return does not end the walk: the next switch at
        // this level is tried, then the return beside them.
        DxdNodeRef caseNode;
        if (FindCase(switchNode, caseNode) && ResolveMacro(caseNode, result, depth + 1))
            return true;
    }
    // A return beside the switches is the default.
    return m_accessor->FindNthNode(&node, "*Return:", 0, result);
}

bool CTarget_Macro::EvaluateSwitch(const DxdNodeRef& switchNode, std::string& subject,
                                   std::string& value)
{
    subject.clear();
    value.clear();
    if (!m_accessor->GetNodeValue(switchNode, subject))
        return false;
    if (m_facade == nullptr)
        return false;
    if (m_facade->GetCurrentOption(subject, value) == S_OK)
        return true;
    value.clear();
    if (subject.empty() || subject[0] != '$') {
        // Lets a case catch a feature the model does not have.
        value = "E_FAIL";
        return true;
    }
    // A '$' subject falls back to a description entry: "$Foo" reads "*Foo:".
    if (m_facade->GetDescriptionValue("*" + subject.substr(1) + ":", value) == S_OK)
        return true;
    value.clear();
    return false;
}

bool CTarget_Macro::FindCase(const DxdNodeRef& switchNode, DxdNodeRef& caseNode)
{
    std::string subject;
    std::string value;
    if (!EvaluateSwitch(switchNode, subject, value))
        return false;
    std::vector<DxdNodeRef> cases;
    (void)m_accessor->FindNodes(&switchNode, "*Case:", cases);
    for (const DxdNodeRef& candidate : cases) {
        std::string expression;
        if (!m_accessor->GetNodeValue(candidate, expression))
            continue;
        // The case text is parsed as an option expression of the switch's subject, so a case can
        // use any target form, including another macro.
        const std::unique_ptr<CTarget> caseTarget = CreateChild(subject, expression);
        // Creation fails only past a limit, so later cases are not tried in its place.
        if (!caseTarget)
            return false;
        OptionList work;
        caseTarget->ApplyToList(work);
        // The first case in description order whose options hold the value wins.
        if (CstText::ListHas(work, value)) {
            caseNode = candidate;
            return true;
        }
    }
    return false;
}

std::unique_ptr<CTarget> CTarget_Macro::ResolveResult()
{
    DxdNodeRef macro;
    DxdNodeRef result;
    std::string text;
    if (m_accessor == nullptr || ReachesItself() || !FindMacro(macro) ||
        !ResolveMacro(macro, result) || !m_accessor->GetNodeValue(result, text))
        return nullptr;
    return CreateChild(m_feature, text);
}

bool CTarget_Macro::ReachesItself() const
{
    // Starts at the parent, so the target does not find itself. If "@A" returns "@A", the child
    // meets its parent's equal expression here and stops before walking the macro again.
    for (const CTarget* up = GetParent(); up != nullptr; up = up->GetParent()) {
        const auto* macro = dynamic_cast<const CTarget_Macro*>(up);
        if (macro != nullptr && macro->GetExpression() == m_expression) {
            MarkLimitHit();
            return true;
        }
    }
    return false;
}

} // namespace Qvpf
