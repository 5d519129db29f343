// Rule arrays: loading, the mutual conditions and the states and conflicts they report.
#include "core/constraints/CConstraintsArray.h"

#include <algorithm>

#include "core/constraints/CCstDMM.h"
#include "core/constraints/CCstFeaturesInfo.h"
#include "core/constraints/CCstOptionsInfo.h"
#include "core/constraints/CMacroSwitchMap.h"
#include "core/constraints/CTarget.h"
#include "core/constraints/CWhyCstInfo.h"
#include "core/description/CDXDAccess.h"
#include "platform/WinTypes.h"

namespace Qvpf {

namespace {

// Evaluates one group of rules in which a rule applies only while the group's other conditional
// rules hold. Load and AddRuleText fill the rule list, and the Collect methods walk it in that
// order, asking ConditionsHold which rules apply and passing the results to the caller's info
// objects. Current values come through the facade, so a value the caller has made pending is
// tested before the model's. RestrictedFeatures and TriggerFeatures read no settings and tell a
// caller which features the group can matter for.
bool IsCondition(const CConstraint& rule)
{
    return rule.GetTargetKind() != kTargetFeatureLevel && rule.GetTargetKind() != kTargetEvent;
}

} // namespace

CConstraintsArray::CConstraintsArray(const CDXDAccess* accessor, CCstDMM* facade)
    : m_accessor(accessor), m_facade(facade)
{}

CConstraintsArray::~CConstraintsArray() = default;

std::unique_ptr<CConstraintsArray>
CConstraintsArray::Create(const CDXDAccess* accessor, CCstDMM* facade, const DxdNodeRef& entry)
{
    // The result of Load is dropped below, so an entry without constraint children yields an empty
    // array, not null.
    auto array = std::make_unique<CConstraintsArray>(accessor, facade);
    (void)array->Load(entry);
    return array;
}

bool CConstraintsArray::Load(const DxdNodeRef& entry)
{
    if (m_accessor == nullptr)
        return true;
    std::vector<DxdNodeRef> nodes;
    (void)m_accessor->FindNodes(&entry, "*Constraint:", nodes);
    // Rules are appended, so a second Load adds to the list instead of replacing it.
    for (const DxdNodeRef& node : nodes) {
        auto rule = std::make_unique<CConstraint>(m_accessor, m_facade);
        rule->Load(node);
        m_rules.push_back(std::move(rule));
    }
    return true;
}

void CConstraintsArray::AddRuleText(const std::string& text)
{
    auto rule = std::make_unique<CConstraint>(m_accessor, m_facade);
    rule->LoadText(text);
    m_rules.push_back(std::move(rule));
}

// Stops at the first other conditional rule whose target does not match the current value. The
// rule asked about is skipped, so an array with a single rule holds whatever the settings are.
// Without a facade nothing can be read, and one other conditional rule is then enough for false.
bool CConstraintsArray::ConditionsHold(const CConstraint& rule)
{
    for (const auto& other : m_rules) {
        if (other.get() == &rule || !IsCondition(*other))
            continue;
        const std::string& feature = other->GetTargetFeature();
        bool read = false;
        bool holds = false;
        if (other->GetTargetKind() == kTargetString) {
            std::u16string text;
            read = m_facade != nullptr && m_facade->GetCurrentOptionW(feature, text) == S_OK;
            holds = read && other->MatchText(feature, text);
        } else {
            std::string option;
            read = m_facade != nullptr && m_facade->GetCurrentOption(feature, option) == S_OK;
            holds = read && other->IsMatch(feature, option);
        }
        // A feature this model does not have is no condition at all.
        if (!read && m_facade != nullptr && !m_facade->HasFeature(feature))
            continue;
        // A feature that exists but could not be read also ends here as not holding.
        if (!holds)
            return false;
    }
    return true;
}

bool CConstraintsArray::CollectFeatureStates(CCstFeaturesInfo& features)
{
    for (const auto& rule : m_rules) {
        if (rule->GetTargetKind() == kTargetFeatureLevel && ConditionsHold(*rule))
            features.Add(rule->GetTargetFeature(), rule->GetAction());
    }
    return true;
}

// A rule's own target is not compared with the current setting, only the other rules' targets are,
// so options are reported as restricted before one of them is selected.
bool CConstraintsArray::CollectOptionStates(const std::string& feature, CCstOptionsInfo& options)
{
    for (const auto& rule : m_rules) {
        if (rule->GetAction() == kActionNormal || !IsCondition(*rule) ||
            rule->GetTargetFeature() != feature || !ConditionsHold(*rule) ||
            IsNavigationDialogOpen(rule->GetAction(), rule->GetSolutions()))
            continue;
        (void)rule->CollectTargetOptions(options);
    }
    return true;
}

// The linear search drops repeats and keeps first-seen order: targets A, B, A give A, B.
std::vector<std::string> CConstraintsArray::FeaturesOf(bool conditionsOnly) const
{
    std::vector<std::string> features;
    for (const auto& rule : m_rules) {
        const std::string& feature = rule->GetTargetFeature();
        if (rule->GetAction() != kActionNormal && (!conditionsOnly || IsCondition(*rule)) &&
            std::find(features.begin(), features.end(), feature) == features.end())
            features.push_back(feature);
    }
    return features;
}

std::vector<std::string> CConstraintsArray::RestrictedFeatures() const
{
    return FeaturesOf(true);
}

std::vector<std::string> CConstraintsArray::TriggerFeatures() const
{
    return FeaturesOf(false);
}

bool CConstraintsArray::CollectConflicts(const std::string& feature, const std::string& option,
                                         CWhyCstInfo& why)
{
    CMacroSwitchMap* const record = m_facade != nullptr ? m_facade->GetMacroSwitchMap() : nullptr;
    for (const auto& rule : m_rules) {
        // Cleared for each rule, including those skipped below, so that CollectMacroSwitches does
        // not pick up switches recorded while an earlier rule was evaluated. There is a record
        // only while a caller such as EvaluateEvent has one attached.
        if (record != nullptr)
            record->Clear();
        if (rule->GetAction() == kActionNormal || !rule->IsMatch(feature, option) ||
            !ConditionsHold(*rule))
            continue;
        for (const auto& other : m_rules) {
            if (other != rule && IsCondition(*other))
                other->RecordConditionSetting(why);
        }
        rule->CollectWhy(why);
        if (record != nullptr)
            (void)CollectMacroSwitches(why);
    }
    return true;
}

// With no other rule to test, such an array reports its feature as hidden under every setting;
// CCstHandler relies on this when it caches the result.
bool CConstraintsArray::IsHideOnlyArray() const
{
    return m_rules.size() == 1 && m_rules.front()->GetAction() == kActionHide &&
           m_rules.front()->GetTargetKind() == kTargetFeatureLevel;
}

// Covers every rule except event ones, feature-level and NORMAL rules included, not just the rule
// that matched.
bool CConstraintsArray::CollectMacroSwitches(CWhyCstInfo& why)
{
    for (const auto& rule : m_rules) {
        if (rule->GetTargetKind() != kTargetEvent)
            (void)rule->RecordMacroSwitches(why);
    }
    return true;
}

bool CConstraintsArray::IsNavigationDialogOpen(int32_t action,
                                               const std::vector<CConstraint::Solution>& solutions)
{
    std::string open;
    if (m_facade == nullptr || m_facade->GetCurrentOption("IsOpenNaviDialog", open) != S_OK ||
        open != "True")
        return false;
    if (action != kActionChange && action != kActionSelectionChange)
        return false;
    // One paper feature among the solutions is enough to keep the rule: solutions with InputBin
    // give false, while an empty list gives true.
    for (const CConstraint::Solution& solution : solutions) {
        for (const char* paperFeature : {"PaperSize", "PaperType", "BypassPaperType", "InputBin"}) {
            if (solution.feature == paperFeature)
                return false;
        }
    }
    return true;
}

} // namespace Qvpf
