// Resolution of one change over the pending values of the facade, and the constraint states the
// user interface asks for.
#include "core/constraints/CCstHandler.h"

#include <new>

#include "core/config/CLog.h"

#include "core/constraints/CConstraint.h"
#include "core/constraints/CConstraintAction.h"
#include "core/constraints/CConstraintsArray.h"
#include "core/constraints/CCstDMM.h"
#include "core/constraints/CCstOptionsInfo.h"
#include "core/constraints/CFinalSolutionsInfo.h"
#include "core/constraints/CMacroSwitchMap.h"
#include "core/constraints/CTarget_Macro.h"
#include "core/constraints/EvaluateConstraintMacro.h"
#include "core/description/CDXDAccess.h"
#include "platform/WinTypes.h"

namespace Qvpf {

// Decides what a change of one option leads to under the description's rules, without writing it
// to the device model. CreateDescriptionAccess must run first, since it builds the accessor and
// facade that the rule arrays point to and then loads the arrays. ApplyChange works in two passes,
// normal arrays and then forced ones; each step has CollectWhyInfo gather the triggered rules,
// makes the option pending if they permit it and follows their solutions recursively. The pending
// values left over become the final solutions. State queries instead merge what normal and forced
// arrays report, and OnEvent keeps a snapshot for GetConstraintAction.
CCstHandler::CCstHandler(const CDeviceDescription_PlugIn* description) : m_description(description)
{}

CCstHandler::~CCstHandler() = default;

std::unique_ptr<CCstHandler> CCstHandler::Create(const CDeviceDescription_PlugIn* description,
                                                 IDeviceModelMgr* manager)
{
    try {
        auto handler = std::make_unique<CCstHandler>(description);
        handler->CreateDescriptionAccess(manager);
        return handler;
    } catch (const std::bad_alloc&) {
        // Only exhausted memory is turned into null; other exceptions reach the caller.
        return nullptr;
    }
}

// The arrays keep raw pointers to the accessor and the facade, so both are created before any
// array is loaded and have to outlive the arrays.
void CCstHandler::CreateDescriptionAccess(IDeviceModelMgr* manager)
{
    m_descriptionAccess = std::make_unique<CDXDAccess>(m_description);
    m_facade = std::make_unique<CCstDMM>(manager);
    LoadConstraintsArrays();
    LoadForcedConstraintsArrays();
}

// Appends to the list, so running a loader twice doubles its arrays. With hideOnly, arrays other
// than those made of a single feature-level HIDE rule are parsed and then dropped.
void CCstHandler::LoadArrays(const char* keyword,
                             std::vector<std::unique_ptr<CConstraintsArray>>& list, bool hideOnly)
{
    if (m_description == nullptr)
        return;
    std::vector<DxdNodeRef> entries;
    (void)m_descriptionAccess->FindNodes(nullptr, keyword, entries);
    for (const DxdNodeRef& entry : entries) {
        auto array = CConstraintsArray::Create(m_descriptionAccess.get(), m_facade.get(), entry);
        if (array != nullptr && (!hideOnly || array->IsHideOnlyArray()))
            list.push_back(std::move(array));
    }
}

void CCstHandler::LoadConstraintsArrays()
{
    LoadArrays("*ConstraintsArray:", m_normalArrays, false);
    // The feature index was built from the lists as they were, so a load has to mark it for
    // rebuilding.
    m_arraysIndexed = false;
}

void CCstHandler::LoadConstraintsArraysFor()
{
    // These arrays are not part of the feature index, so it stays valid.
    LoadArrays("*ConstraintsArray:", m_hiddenArrays, true);
}

void CCstHandler::LoadForcedConstraintsArrays()
{
    LoadArrays("*ForcedConstraintsArray:", m_forcedArrays, false);
    m_arraysIndexed = false;
}

void CCstHandler::RebindDeviceModelMgr(IDeviceModelMgr* manager)
{
    // The arrays point to the facade and not to the manager, so they need no reload.
    m_facade->SetDeviceModelMgr(manager);
}

bool CCstHandler::CheckArrays(CCstFeaturesInfo& features)
{
    for (const auto& array : m_normalArrays)
        (void)array->CollectFeatureStates(features);
    // Collected apart because Add keeps the larger level, while Merge lets a forced level replace
    // a normal one: 5 from a normal array and 2 from a forced one give 2, where a shared list
    // would keep 5.
    CCstFeaturesInfo forced;
    for (const auto& array : m_forcedArrays)
        (void)array->CollectFeatureStates(forced);
    features.Merge(forced);
    return true;
}

// Loaded on the first call and then kept, even across a rebind: a single-rule array has no other
// rule to test, so its answer does not depend on the current settings. The list handed out remains
// the handler's.
bool CCstHandler::CollectFeatures(CCstFeaturesInfo** hidden)
{
    if (!m_hiddenFeaturesLoaded) {
        LoadConstraintsArraysFor();
        for (const auto& array : m_hiddenArrays)
            (void)array->CollectFeatureStates(m_hiddenFeatures);
        m_hiddenFeaturesLoaded = true;
    }
    if (hidden != nullptr)
        *hidden = &m_hiddenFeatures;
    return true;
}

// The returned pointer refers into the index and is valid until a load leads to a rebuild. An
// array appears at most once in each list, because RestrictedFeatures and TriggerFeatures drop
// repeats.
const CCstHandler::CArraysOfFeature* CCstHandler::ArraysOf(const std::string& feature)
{
    if (!m_arraysIndexed) {
        // Asked for every feature in turn, so walking every array each time would be quadratic.
        m_arraysByFeature.clear();
        for (const bool forced : {false, true}) {
            for (const auto& array : forced ? m_forcedArrays : m_normalArrays) {
                for (const std::string& restricted : array->RestrictedFeatures()) {
                    CArrayLists& lists = m_arraysByFeature[restricted].restricting;
                    (forced ? lists.forced : lists.normal).push_back(array.get());
                }
                for (const std::string& trigger : array->TriggerFeatures()) {
                    CArrayLists& lists = m_arraysByFeature[trigger].triggered;
                    (forced ? lists.forced : lists.normal).push_back(array.get());
                }
            }
        }
        m_arraysIndexed = true;
    }
    const auto found = m_arraysByFeature.find(feature);
    return found == m_arraysByFeature.end() ? nullptr : &found->second;
}

bool CCstHandler::CheckArraysEx(const std::string& feature, CCstOptionsInfo& options)
{
    const CArraysOfFeature* arrays = ArraysOf(feature);
    // No rule names the feature, so the options stay as the caller passed them.
    if (arrays == nullptr)
        return true;
    for (CConstraintsArray* array : arrays->restricting.normal)
        (void)array->CollectOptionStates(feature, options);
    CCstOptionsInfo forced;
    for (CConstraintsArray* array : arrays->restricting.forced)
        (void)array->CollectOptionStates(feature, forced);
    options.Merge(forced);
    return true;
}

// Tries the option as a pending value, lets the triggered arrays report into why, then puts the
// former value back. Restoring writes that value instead of erasing the entry: a feature that was
// not pending and stands at A in the model ends up pending at A.
bool CCstHandler::CollectWhyInfo(const std::string& feature, const std::string& option,
                                 CWhyCstInfo& why, bool forced, bool clearPending)
{
    std::string previous;
    (void)m_facade->GetCurrentOption(feature, previous);
    (void)m_facade->SetPendingOption(feature, option);
    // Only arrays with a rule on the feature can find a conflict for its change.
    if (const CArraysOfFeature* arrays = ArraysOf(feature)) {
        for (CConstraintsArray* array :
             forced ? arrays->triggered.forced : arrays->triggered.normal)
            (void)array->CollectConflicts(feature, option, why);
    }
    (void)m_facade->SetPendingOption(feature, previous);
    // This drops all pending values, not just this feature's.
    if (clearPending)
        m_facade->ClearPendingOptions();
    // The action becomes a silent change, which NeedsFollowUp still accepts, so the solutions are
    // carried out all the same.
    if (IsNavigationDialogOpen(why.GetMaxAction(), why.GetSolutions()))
        why.SetMaxAction(kActionSilentChange);
    return true;
}

bool CCstHandler::IsNavigationDialogOpen(int32_t level,
                                         const std::vector<CWhyCstInfo::Entry>& solutions)
{
    if (level != kActionChange && level != kActionSelectionChange)
        return false;
    std::string open;
    if (m_facade->GetCurrentOption("IsOpenNaviDialog", open) != S_OK || open != "True")
        return false;
    for (const CWhyCstInfo::Entry& solution : solutions) {
        for (const char* paper : {"PaperSize", "PaperType", "BypassPaperType", "InputBin"}) {
            if (solution.first == paper)
                return false;
        }
    }
    return true;
}

bool CCstHandler::ResolveChange(const std::string& feature, const std::string& option,
                                CWhyCstInfo& why, bool clearPending)
{
    (void)CollectWhyInfo(feature, option, why, true, clearPending);
    // The normal arrays are consulted only when the forced ones asked for nothing. With
    // clearPending set, the pending values are already gone by then.
    if (why.GetMaxAction() != kActionNormal)
        return true;
    return CollectWhyInfo(feature, option, why, false, clearPending);
}

// Unlike ResolveChange, this evaluates the normal arrays whatever the forced ones reported. The
// switch record is a local, so it is detached from the facade before returning.
bool CCstHandler::EvaluateEvent(const std::string& feature, const std::string& option,
                                CWhyCstInfo& why)
{
    CMacroSwitchMap switches;
    m_facade->SetMacroSwitchMap(&switches);
    (void)CollectWhyInfo(feature, option, why, true, true);
    (void)CollectWhyInfo(feature, option, why, false, true);
    m_facade->SetMacroSwitchMap(nullptr);
    return true;
}

bool CCstHandler::IsInteractiveAction(int32_t level) const
{
    return level != kActionNotAllow && level != kActionDimout && level != kActionHide;
}

// Relies on the numeric order of the action codes; both ends are included.
bool CCstHandler::NeedsFollowUp(int32_t level) const
{
    return level >= kActionSilentChange && level <= kActionSelection;
}

bool CCstHandler::SetOptionWithPropagation(const std::string& feature, const std::string& option,
                                           bool forced, unsigned depth)
{
    // Depth 19 is the last one worked. Reaching the limit fails without setting m_overBudget, so
    // this refusal is not logged.
    if (depth >= kMaxPropagationDepth)
        return false;
    std::string current;
    // A solution asking for what is already current is done and costs no step. This ends loops: if
    // A=1 requires B=2 and B=2 requires A=1, A is already pending at 1 when it comes round. Depth
    // 0 is left out so that a change is evaluated even when it equals the current value.
    if (depth > 0 && m_facade->GetCurrentOption(feature, current) == S_OK && current == option)
        return true;
    if (m_stepsLeft == 0) {
        m_overBudget = true;
        return false;
    }
    --m_stepsLeft;
    CWhyCstInfo why;
    (void)CollectWhyInfo(feature, option, why, forced, false);
    const int32_t level = why.GetMaxAction();
    if (!IsInteractiveAction(level))
        return false;
    (void)m_facade->SetPendingOption(feature, option);
    // The option is pending by now, which the recursion below needs: the conditions of further
    // rules and the loop check above both read it.
    if (!NeedsFollowUp(level))
        return true;
    for (const CWhyCstInfo::Entry& solution : why.GetSolutions()) {
        if (!SetOptionWithPropagation(solution.first, solution.second, forced, depth + 1))
            return false;
    }
    return true;
}

void CCstHandler::CopyPending(CFinalSolutionsInfo& finals) const
{
    // The pending map is ordered by the bytes of the feature keyword.
    for (const auto& [feature, option] : m_facade->GetPendingOptions())
        finals.SetSolution(feature, option);
}

// Pending values are dropped on every way out, so the outcome is found in finals and the return
// value alone.
bool CCstHandler::ApplyChange(const std::string& feature, const std::string& option,
                              CFinalSolutionsInfo& finals)
{
    m_facade->ClearPendingOptions();
    m_stepsLeft = kMaxPropagationSteps;
    m_overBudget = false;
    if (!SetOptionWithPropagation(feature, option, false, 0)) {
        m_facade->ClearPendingOptions();
        RefuseIfOverBudget(feature, option);
        return false;
    }
    CopyPending(finals);
    // A chain of solutions may have come back to the feature with a different option, in which
    // case the request contradicts itself.
    if (!finals.Contains(feature, option)) {
        m_facade->ClearPendingOptions();
        return false;
    }
    // Reads of the feature give the model's value again until the forced pass sets it. If a forced
    // rule refuses a change from A to B, CollectWhyInfo has left A pending, the copy after the
    // pass hands A to finals, and the last check looks for B. That is how the refusal shows
    // although the loop ignores the results.
    m_facade->ErasePendingOption(feature);

    // The forced arrays react to every setting of the first pass.
    const std::vector<CFinalSolutionsInfo::Entry> firstPass = finals.GetList();
    for (const CFinalSolutionsInfo::Entry& entry : firstPass)
        (void)SetOptionWithPropagation(entry.feature, entry.option, true, 0);
    // A forced pass cut short by the budget may have left a forced rule unanswered.
    if (RefuseIfOverBudget(feature, option)) {
        finals.Clear();
        m_facade->ClearPendingOptions();
        return false;
    }
    CopyPending(finals);

    const bool result = finals.Contains(feature, option);
    m_facade->ClearPendingOptions();
    return result;
}

bool CCstHandler::RefuseIfOverBudget(const std::string& feature, const std::string& option)
{
    if (!m_overBudget)
        return false;
    CLog log;
    log << "CCstHandler: the change of " << feature << " to " << option << " needs more than "
        << kMaxPropagationSteps << " steps and is refused\n";
    return true;
}

bool CCstHandler::OnEvent()
{
    // Add keeps the larger level, so without this a level from an earlier event could not go down.
    m_constraintStates.Clear();
    return CheckArrays(m_constraintStates);
}

// Reads the snapshot of the last OnEvent, so settings changed since then are not reflected. A
// feature that is not listed counts as NORMAL.
int32_t CCstHandler::GetConstraintAction(const std::string& feature)
{
    for (const CCstFeaturesInfo::Entry& entry : m_constraintStates.GetList()) {
        if (entry.feature == feature)
            return entry.level;
    }
    return kActionNormal;
}

bool CCstHandler::EvaluateMacro(const std::string& macro, const std::string& feature,
                                std::vector<std::string>& options)
{
    return EvaluateConstraintMacro(m_descriptionAccess.get(), m_facade.get(), macro, feature,
                                   options);
}

std::unique_ptr<CConstraintAction> CCstHandler::CreateActionFor(const std::string& feature,
                                                                const std::string& option,
                                                                CWhyCstInfo& why)
{
    (void)ResolveChangeQuiet(feature, option, why);
    return CConstraintAction::Create(why.GetMaxAction());
}

// An option that no applying rule lists is allowed.
bool CCstHandler::IsOptionAllowed(const std::string& feature, const std::string& option)
{
    CCstOptionsInfo options;
    (void)CheckArraysEx(feature, options);
    for (const CCstOptionsInfo::Entry& entry : options.GetList()) {
        if (entry.key == option)
            return IsInteractiveAction(entry.level);
    }
    return true;
}

void CCstHandler::MarkUnresolvedChange(CFinalSolutionsInfo& finals,
                                       const std::vector<std::string>& features)
{
    finals.SetWarning(true);
    // If the names cannot be read, this list stays empty and just the general warning is set.
    std::vector<std::string> installable;
    (void)m_facade->GetOptionNames("InstallableOptionList", installable, 0);
    for (const std::string& feature : features) {
        for (const std::string& name : installable) {
            if (name == feature) {
                finals.SetInstallableWarning(true);
                return;
            }
        }
    }
}

} // namespace Qvpf
